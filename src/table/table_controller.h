#pragma once

#include "core/batch_options.h"
#include "queue/own_cuts.h"
#include "queue/run_state.h"
#include "queue/status_tally.h"
#include "queue/task_list.h"
#include "table/cell_values.h"
#include "table/ordering.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QMenu;
class QModelIndex;
class QTimer;
template <typename T>
class QFutureWatcher;

namespace torvix {

class SortableHeader;
class TaskTable;
class UserActivity;
class TaskTableModel;

// The task table's behaviour over the window's task list: rebuilds and row updates, the cell
// values, selection, the context menu, every ordering command, drops of dragged rows and the
// progress smoothing. Run-level commands and dialogs are reached through the hooks.
class TableController : public QObject {
    Q_OBJECT
public:
    static constexpr int SMOOTH_MS = 60;
    static constexpr double SMOOTH_STEP = 0.22;
    static constexpr double SMOOTH_SNAP = 0.0004;

    TableController(TaskList& tasks, const BatchOptions& options, RunState& run, TaskTable* table,
                    QLabel* empty_label, QObject* parent = nullptr);
    ~TableController() override;

    TaskTable* table() const { return table_; }
    TaskTableModel* model() const { return model_; }
    SortableHeader* header() const { return header_; }
    // Whether encode threads are still alive (a stopped run winds down): the table stays locked
    // as during the run. None: only the run flag counts.
    void set_encodes_alive_probe(std::function<bool()> probe);

    // Rows and cells.
    void refresh_table(std::optional<QSet<QString>> keep_ids = std::nullopt);
    // Rows were appended at the end of the list (a large add, pass by pass): they join the
    // table without a rebuild; anything else rebuilds it.
    void rows_appended();
    void update_row(const QString& tid);
    void refresh_estimates();
    // The batch options changed: the expected outputs and the trim marks, repainted once.
    void options_changed();
    void refresh_trim_badges();
    void apply_row_styles(bool force = false);
    void sync_all_row_buttons();
    void on_row_button(const QString& tid);
    void remove_task(const QString& tid);
    // A probe result arrived: the output estimate and the trim warning of that row.
    void media_changed(const QString& tid);

    // Selection.
    QList<int> selected_rows() const;
    QSet<QString> selected_ids() const;
    void reselect(const QSet<QString>& ids);
    void select_row(int row, Qt::KeyboardModifiers mods = Qt::NoModifier);
    void select_all();
    void invert_selection();
    void on_table_pressed(const QModelIndex& index);
    void on_selection_changed();
    void on_cell_clicked(int row, int col);
    void on_cell_double_clicked(int row, int col);
    const Task* ctx_task() const;

    // What the user has picked in the table, by task id, so that it survives a reorder that the
    // user did not make (a queue jump): the selection, the current row, the context row and the
    // anchor of a shift-click.
    struct ViewMarks {
        QSet<QString> selected;
        QString current;
        QString ctx;
        QString anchor;
    };
    ViewMarks view_marks() const;
    // Rebuilds the rows and puts every mark back on its task (a mark whose task is gone is
    // dropped).
    void restore_view_marks(const ViewMarks& marks);
    // A running batch shows the row it works on: scrolled into view when it is out of sight, and
    // only while the user is not working in the table. Never changes the selection or the
    // current row.
    void follow_row(int row);
    UserActivity* activity() const { return activity_; }
    void show_current_task_info();
    void remove_selected();
    // Files' own cuts, as the result list of the opening and ending detection chose them or the
    // menu drops them: refused while a batch runs, finished rows left as they are; the rows
    // show the change and the user is told what happened.
    void apply_file_cuts(const std::vector<CutsChoice>& choices);
    void clear_selected_cuts();

    // Context menu: built for the current selection; `on_table_menu` shows it.
    std::unique_ptr<QMenu> build_menu();
    void on_table_menu(const QPoint& pos);
    bool busy() const;

    // Ordering.
    void move_selected(MoveWhere where);
    void sort_tasks(const QString& key);
    void on_header_clicked(int col);
    void apply_header_sort(bool quiet = false);
    // The name order an add asks for. A long list is sorted on a worker thread and the result
    // applied in one step once it is ready: rows added or removed meanwhile make it sort again
    // (the new rows take their place too); an ordering command of the user meanwhile wins and
    // the pending sort is dropped, as it is when a batch has started (a running batch keeps
    // its order).
    void default_sort_by_name();
    void reorder_by_indices(const std::vector<int>& order);
    // A drop of dragged rows before `target`; false when nothing changed.
    bool handle_drop(const QList<int>& sources, int target);
    std::optional<QStringList> reorder(const QList<int>& sources, int target);
    void clear_sort_state();

    // How a run shows: a row's progress at once or a target to glide to, an encode that
    // started (the row followed when it is the only one), badges, buttons and looks afresh,
    // and the rows' marks forgotten when the list is emptied.
    void show_progress(const QString& id, double fraction);
    void glide_progress(const QString& id, double fraction);
    void encode_started(const QString& id, bool first);
    void refresh_run_view();
    void forget_rows();

    // Badges and progress.
    void sync_run_badges(bool renumber = true);
    void sync_status_badges();
    void start_smooth();
    // Walks the rows whose bar still glides to its target (or that changed), no other.
    void smooth_tick();
    void paint_row(const QString& tid, double disp);
    std::vector<StatusTask> status_tasks() const;
    // The status bar's figures, kept up to date from the rows the model reports changed (a
    // progress tick costs one row, not the list); counted afresh after a rebuild, a change of
    // many rows or of the run.
    const StatusTally& status_tally();

    // The amber pulse that confirms a queue jump: two breaths over 1.2 s, then a restyle.
    static constexpr int JUMP_STEPS = 8;
    static constexpr int JUMP_PULSE_MS = 1200;
    void play_jump_animation(int row);
    void jump_tick();
    void set_row_flash(int row, double alpha);
    void drop_jump_timer();  // stops and releases the pulse's timer, if any

    // Test seam: the progress each row shows and glides to, the rows the user's marks point at
    // (the context row, the anchor of a shift-click), the sorted column and the two timers, for
    // tests that set a case up or read it. The program itself never uses it.
    // `set_target` gives a row a target to glide to, as a progress report does; `tick_rows`:
    // how many rows the last smoothing tick looked at. `background_sort_rows`: from how many rows
    // on the name sort of an add runs on the worker thread; `sort_pending`: such a sort's result
    // has not come back yet.
    struct TestSeam {
        ProgressMap& disp;
        const ProgressMap& target;
        std::function<void(const QString&, double)> set_target;
        int tick_rows;
        std::optional<int>& ctx_row;
        std::optional<int>& anchor_row;
        int sort_col;
        QTimer* smooth_timer;
        QTimer* jump_timer;
        int& background_sort_rows;
        bool sort_pending;
    };
    TestSeam test_seam();

signals:
    // Files' own cuts were set or dropped: what they keep, and so their estimates, changed.
    void cuts_changed();
    // Short feedback for the user.
    void message(const QString& text);
    // The user removed rows: the list's counts changed.
    void rows_removed();
    // The smoothed progress moved: the run's figures follow.
    void progress_moved();
    // The rows were rebuilt or the selection changed: what the run buttons offer may differ.
    void rows_or_selection_changed();
    // The rows were rebuilt; `has_tasks`: the list holds any.
    void list_shown(bool has_tasks);
    // The user asked, from a row or the menu, for a task's info dialog, for the folder of the
    // row in focus, for a queue jump, for the cancel of an encode.
    void info_requested(const QString& id);
    void open_folder_requested();
    void jump_requested(const QString& id);
    void cancel_requested(const QString& id);
    // The output column was repainted for new estimates (once per change of what they depend on).
    void estimates_refreshed();

private:
    void toast(const QString& msg);
    StatusTask status_task_of(const Task& t) const;
    void tally_rows(int first, int last, bool inserted = false);
    bool valid_row(std::optional<int> row) const;
    void select_rows(const QList<int>& rows);
    void set_target(const QString& id, double fraction);
    void start_name_sort();
    void name_sort_done();

    TaskList& tasks_;
    const BatchOptions& options_;
    RunState& run_;
    TaskTable* table_;
    QLabel* empty_label_;
    std::function<bool()> encodes_alive_;
    TaskTableModel* model_;
    SortableHeader* header_;
    int jump_row_ = -1;
    int jump_step_ = 0;
    int jump_steps_ = JUMP_STEPS;
    QTimer* jump_timer_ = nullptr;
    ProgressMap disp_;
    ProgressMap target_;
    // The rows the smoothing tick walks: a bar gliding, a row changed; settled ones leave.
    QSet<QString> moving_;
    int last_tick_rows_ = 0;
    QTimer* smooth_timer_ = nullptr;
    std::optional<int> anchor_row_;
    std::optional<int> ctx_row_;
    int sort_col_ = -1;
    bool sort_desc_ = false;
    UserActivity* activity_;
    StatusTally tally_;
    bool tally_stale_ = true;
    // The run state the tally was counted with: the rows' `in_run` follow it.
    bool tally_running_ = false;
    bool tally_scope_ = false;
    qsizetype tally_run_ids_ = 0;
    // The background name sort: every ordering request counts `sort_gen_` up, so a result
    // finished for an older one is dropped; `sort_revision_` is the list's revision it sorted.
    static constexpr int BACKGROUND_SORT_ROWS = 5000;
    int background_sort_rows_ = BACKGROUND_SORT_ROWS;
    quint64 sort_gen_ = 0;
    quint64 sort_job_gen_ = 0;
    quint64 sort_revision_ = 0;
    bool sort_busy_ = false;  // a job handed out whose result has not come back
    QFutureWatcher<std::vector<int>>* sort_watcher_ = nullptr;
    QThreadPool sort_pool_;  // last: its jobs are waited for before anything else goes
};

}  // namespace torvix
