#pragma once

#include "app/boot_sequence.h"
#include "core/settings_store.h"
#include "queue/run_state.h"
#include "queue/scheduler.h"
#include "queue/size_measurer.h"
#include "queue/task_list.h"
#include "table/table_controller.h"
#include "update/update_client.h"
#include "update_ui/update_flow.h"

#include <QDialog>
#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QDialog;
class QLabel;
class QPushButton;
class QFrame;
class QThread;

namespace torvix {

class FloatToast;
class Intake;
class Prober;
class QueueSaver;
class SegmentDetector;
class SegmentReviewDialog;
struct SegmentFinding;
class ResourceSampler;
class SettingsPanel;
class ShutdownCountdown;
class SortableHeader;
class StatusBar;
class TaskTable;

// The program's one window and the composition root: it builds the toolbar, the task table, the
// settings column and the status bar, owns the shared run-time state and runs the boot sequence.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int MIN_W = 1120;
    static constexpr int MIN_H = 620;
    static constexpr int UPDATE_CHECK_DELAY_MS = 200;

    // What the start-up update check runs on its thread: the version request for an address.
    using UpdateChecker = std::function<UpdateInfo(const QString& url, const QString& version)>;
    static_assert(std::is_same_v<UpdateChecker, UpdateFlow::UpdateChecker>);

    struct Options {
        BootSequence::Times boot_times;
        UpdateChecker update_checker;  // empty: the real service client
        bool start_resource_sampler = true;
        WorkerFactory worker_factory;  // empty: real encode workers
        // Whether listed files are measured in the background at all, and what measures them
        // (empty: measure_output_size).
        bool measure_sizes = true;
        SizeMeasure size_measure;
        // The measuring thread's priority (tests that wait for measurements may raise it).
        QThread::Priority measure_priority = QThread::IdlePriority;
        // The update flow's replaceable parts (a test key, the installer start, ...).
        std::function<void(UpdateFlow&)> configure_update_flow;
    };

    MainWindow();
    explicit MainWindow(Options options);
    ~MainWindow() override;

    // The start-up: the splash, the update check, then the window.
    void start_boot();
    // Changes the batch options from outside the settings column: stored, saved, shown in the
    // column and in the table's estimates.
    void set_batch_options(const BatchOptions& options);
    // Brings the whole window, frame included, inside the screen's free area (smaller and
    // moved as needed, never below the minimum size); nothing while maximized or hidden.
    void fit_to_screen();

    // Short feedback: the status bar's state field and the floating label, or the label only.
    void toast(const QString& msg);
    void float_toast(const QString& msg, int msecs = 1200);

    // Intake: the toolbar's dialogs, and files or folders handed over by a drop or the command
    // line (directories go to the folder walk, everything else that exists to the files).
    void on_add_files();
    void on_add_folder();
    void add_files(const QStringList& paths);
    void add_folder(const QString& dir);
    void add_dropped_paths(const QStringList& paths);
    // Paths given on the command line; they arrive as one drop once the window is shown.
    void open_when_shown(const QStringList& paths);
    // A later start of the program handed its paths over: the window comes to the front and
    // takes them like a drop (once it is shown, while the start-up cover is still up).
    void open_from_other_start(const QStringList& paths);
    // The info dialog of one task; probes the file first when the background probe has not.
    void show_task_path(const QString& id);

    // Batch runs, as the toolbar and the footer offer them. A start stores what the settings
    // column shows (a trim being typed too), then the run starts with it.
    void start_queue();
    void requeue_tasks();
    // The toolbar's "清空": asks first while encodes are going.
    void clear_queue();
    // The toolbar's "打开目录" and the menu's "打开所在位置": the file behind the row in focus,
    // else the output folder.
    void on_open_dir();
    // "自动检测片头片尾": looks for each unfinished file's opening and ending in the background
    // (never during a run), then lists the results for the user to apply.
    void detect_segments();
    // A close the user did not ask for (an update's restart, the session ending, the program
    // quitting): running encodes are ended without a question.
    void close_without_asking();

    // What is open: the info dialog, the shutdown countdown, the detection's result list.
    QDialog* info_dialog() const { return info_dialog_; }
    ShutdownCountdown* countdown() const;
    SegmentReviewDialog* review_dialog() const;

    // Test seam: the state the parts share (not QObjects, so not found in the object tree),
    // for tests that set a case up or read it directly. The program itself never uses it.
    struct TestSeam {
        SettingsStore& store;
        RunState& run;
        TaskList& tasks;
        std::atomic<bool>& force_pending;
        ResourceSampler* sampler;
    };
    TestSeam test_seam();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // The parts, built before anything is wired, so no connection meets a part not yet made.
    void build_ui();
    QWidget* build_main_area();
    QWidget* build_settings_panel();
    void build_measurer();
    void build_update_flow();
    // The parts' signals to the parts that act on them, in one place.
    void connect_parts();
    void connect_scheduler();
    // The background size measurement: what starts, pauses and cancels it, and where its
    // figures and the run's correction show.
    void connect_measurer();
    void restore_window();
    void on_main_shown();
    void stop_background_work();
    // The list the last run left (queue.json), before the table is built.
    void restore_queue();
    // After the table: probes for restored rows never probed, and the saves from now on.
    void start_queue_keeping();
    // Keeps the folder the user added from, where the next add dialog opens.
    void remember_add_dir(const QString& dir);
    bool save_settings();
    // The status bar's figures, then the start and stop buttons.
    void update_status();
    // Badges, row buttons, row styles, the start button and the status bar, all afresh.
    void refresh_run_view();
    void start_shutdown_countdown();
    // Whether a clear or a close may end the encodes now going: nothing to end, or the user
    // said yes to `question` (the close's when empty).
    bool confirm_stop(const QString& question = {});
    // Stops a detection still looking, saying `why` when not empty.
    void cancel_detection(const QString& why);
    void show_detected(const QStringList& ids, const std::vector<SegmentFinding>& findings,
                       const QString& ffmpeg);
    void reveal(const QString& path);

    Options options_;
    // settings.json and the typed options read from it; the run's state; the list.
    SettingsStore store_;
    RunState run_;
    TaskList tasks_;
    std::atomic<bool> force_pending_{false};

    std::unique_ptr<ResourceSampler> sampler_;
    QPushButton* add_button_ = nullptr;
    QPushButton* add_folder_button_ = nullptr;
    QPushButton* open_folder_button_ = nullptr;
    QPushButton* requeue_button_ = nullptr;
    QPushButton* clear_button_ = nullptr;
    TaskTable* table_ = nullptr;
    QLabel* empty_label_ = nullptr;
    SettingsPanel* panel_ = nullptr;
    StatusBar* status_ = nullptr;
    QTimer* status_timer_ = nullptr;
    FloatToast* float_ = nullptr;
    TableController* table_ctl_ = nullptr;
    Intake* intake_ = nullptr;
    Prober* prober_ = nullptr;
    Scheduler* scheduler_ = nullptr;
    // Measures the output sizes of the listed files while no run encodes.
    SizeMeasurer* measurer_ = nullptr;
    BootSequence* boot_ = nullptr;
    UpdateFlow* update_flow_ = nullptr;
    // Keeps queue.json in step with the list.
    QueueSaver* queue_saver_ = nullptr;
    SegmentDetector* detector_ = nullptr;

    QStringList open_on_show_;
    QPointer<QDialog> review_dialog_;
    bool load_notice_shown_ = false;
    std::optional<QString> queue_notice_;
    std::vector<QString> restored_to_probe_;
    QPointer<QDialog> info_dialog_;
    QPointer<ShutdownCountdown> countdown_;
    bool fitted_once_ = false;
    bool close_without_asking_ = false;
    // The table's marks while a queue jump reorders the list.
    std::optional<TableController::ViewMarks> jump_marks_;
};

}  // namespace torvix

Q_DECLARE_METATYPE(torvix::UpdateInfo)
