#pragma once

#include "app/boot_sequence.h"
#include "core/settings_store.h"
#include "queue/run_state.h"
#include "queue/scheduler.h"
#include "queue/size_measurer.h"
#include "queue/task_list.h"
#include "table/table_controller.h"
#include "update/update_client.h"
#include "update/update_flow.h"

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

    void start_boot();
    // Saves the settings document.
    bool save_settings();
    // Changes the batch options from outside the panel: stored, saved, shown in the panel and in
    // the table's estimates.
    void set_batch_options(const BatchOptions& options);
    // Brings the whole window, frame included, inside the screen's free area (smaller and
    // moved as needed, never below the minimum size); nothing while maximized or hidden.
    void fit_to_screen();

    // Short feedback: the status bar's state field and the floating label.
    void toast(const QString& msg);
    void float_toast(const QString& msg, int msecs = 1200);

    // The status bar's figures, then the start and stop buttons.
    void update_status();

    // Intake: the toolbar's dialogs, and files or folders handed over by a drop or the command
    // line (directories go to the folder walk, everything else that exists to the files).
    void on_add_files();
    void on_add_folder();
    // Keeps the folder the user added from, where the next add dialog opens.
    void remember_add_dir(const QString& dir);
    void add_files(const QStringList& paths);
    void add_folder(const QString& dir);
    void add_dropped_paths(const QStringList& paths);
    // Paths given on the command line; they arrive as one drop once the window is shown.
    void open_when_shown(const QStringList& paths);
    // A later start of the program handed its paths over: the window comes to the front and
    // takes them like a drop (once it is shown, while the start-up cover is still up).
    void open_from_other_start(const QStringList& paths);
    void refresh_table(std::optional<QSet<QString>> keep_ids = std::nullopt);
    // The info dialog of one task; probes the file first when the background probe has not.
    void show_task_path(const QString& id);

    // The start-up update check (and later ones): throttled by the stored interval unless forced.
    void _start_update_check(bool force_check);
    long long _get_check_interval() const;

    // Batch runs: the commands of the toolbar, the footer and the rows.
    // The footer's start: what the settings column shows (a trim being typed too) is stored,
    // then the run starts with it.
    void start_queue();
    void stop_queue() { scheduler->stop_queue(); }
    void toggle_pause() { scheduler->toggle_pause(); }
    void cancel_task(const QString& id) { scheduler->cancel_task(id); }
    void requeue_tasks();
    // The toolbar's "清空": asks first while encodes are going.
    void clear_queue();
    void jump_queue(const QString& id) { scheduler->jump_queue(id); }
    // The toolbar's "打开目录" and the menu's "打开所在位置": the file behind the row in focus,
    // else the output folder.
    void on_open_dir();
    void _reveal(const QString& path);

    // The footer buttons and the run lock over the settings card.
    void _sync_start_button();
    void _set_params_enabled(bool enabled);
    void _refresh_copy_mode_ui();
    void _sync_switch_states();

    // How a run shows: the scheduler's events land on these.
    void run_started();
    void focus_changed();
    void update_row(const QString& id);
    void sync_row_buttons();
    void apply_row_styles();
    void sync_run_badges(bool renumber);
    // Badges, row buttons, row styles, the start button and the status bar, all afresh.
    void refresh_run_view();
    QSet<QString> selected_ids() const;
    // Shows the row a run works on, leaving the user's selection and current row alone.
    void follow_row(const QString& id);
    void play_jump_animation(int row);
    void paint_progress(const QString& id, double value);
    void set_target(const QString& id, double value);
    void start_smooth();
    void forget_rows();
    void start_shutdown_countdown();
    // Whether a clear or a close may end the encodes now going: nothing to end, or the user
    // said yes to `question` (the close's when empty).
    bool confirm_stop(const QString& question = {});
    // A close the user did not ask for (an update's restart, the session ending, the program
    // quitting): running encodes are ended without a question.
    void close_without_asking();

    // settings.json and the typed options read from it.
    SettingsStore store;
    RunState run;
    TaskList tasks;
    std::atomic<bool> _force_pending{false};

    QPushButton* btn_add = nullptr;
    QPushButton* btn_add_folder = nullptr;
    QPushButton* btn_open_out = nullptr;
    QPushButton* btn_requeue = nullptr;
    QPushButton* btn_clear = nullptr;
    TaskTable* table = nullptr;
    SortableHeader* _hdr = nullptr;
    QLabel* empty_label = nullptr;
    SettingsPanel* panel = nullptr;
    // The panel's card and footer buttons, as the window's own.
    QFrame* _param_panel = nullptr;
    QPushButton* btn_start = nullptr;
    QPushButton* btn_pause = nullptr;
    QPushButton* btn_stop = nullptr;
    StatusBar* status = nullptr;
    QTimer* _sb_timer = nullptr;
    TableController* tablectl = nullptr;
    Intake* intake = nullptr;
    Prober* prober = nullptr;
    Scheduler* scheduler = nullptr;
    UpdateFlow* update_flow = nullptr;
    // Keeps queue.json in step with the list.
    QueueSaver* queue_saver = nullptr;
    // Measures the output sizes of the listed files while no run encodes.
    SizeMeasurer* measurer = nullptr;

    // "自动检测片头片尾": looks for each unfinished file's opening and ending in the background
    // (never during a run), then lists the results for the user to apply.
    void detect_segments();
    // Stops a detection still looking, saying `why` when not empty.
    void cancel_detection(const QString& why);
    SegmentDetector* detector() const { return detector_; }
    // The latest result list, while it is open.
    SegmentReviewDialog* review_dialog() const;

    BootSequence* boot() const { return boot_; }
    FloatToast* float_toaster() const { return float_; }
    ResourceSampler* sampler() const { return sampler_.get(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void _init_ui();
    void _apply_style();
    QWidget* _build_main_area();
    void _connect_scheduler();
    // The background size measurement: what starts, pauses and cancels it, and where its
    // figures and the run's correction show.
    void _connect_measurer();
    QWidget* _build_settings_panel();
    // The parts' signals to the parts that act on them, in one place.
    void _connect_parts();
    void _restore_window();
    void _on_boot_update_done();
    void _on_main_shown();
    void stop_background_work();
    // The list the last run left (queue.json), before the table is built.
    void _restore_queue();
    // After the table: probes for restored rows never probed, and the saves from now on.
    void _start_queue_keeping();

    Options options_;

    std::unique_ptr<ResourceSampler> sampler_;
    FloatToast* float_ = nullptr;
    BootSequence* boot_ = nullptr;
    QStringList open_on_show_;
    SegmentDetector* detector_ = nullptr;
    QPointer<QDialog> review_dialog_;
    void _show_detected(const QStringList& ids, const std::vector<SegmentFinding>& findings,
                        const QString& ffmpeg);
    bool load_notice_shown_ = false;
    std::optional<QString> queue_notice_;
    std::vector<QString> restored_to_probe_;
    QPointer<QDialog> info_dialog_;
    QPointer<ShutdownCountdown> countdown_;
    bool fitted_once_ = false;
    bool close_without_asking_ = false;
    // The table's marks while a queue jump reorders the list.
    std::optional<TableController::ViewMarks> jump_marks_;

public:
    // The info dialog while it is open (tests drive it from a timer).
    QDialog* info_dialog() const { return info_dialog_; }
    // The shutdown countdown while it is shown.
    ShutdownCountdown* countdown() const;
};

}  // namespace torvix

Q_DECLARE_METATYPE(torvix::UpdateInfo)
