/*
 * Connects the task table's view to the task list: clicks, keys, drops and row buttons come in
 * here and become changes to the list, to the selection, or signals for the rest of the program.
 * Tasks are known by id and rows only by their present number, so marks that must outlive a
 * reorder are turned into ids and back. The context row and the anchor row are row numbers shared
 * by the mouse, keyboard and removal code, and have to be adjusted or cleared whenever rows shift.
 * A change to the list is followed by refresh_table, which resets the model, shows the table or
 * the empty label, and puts the selection back. Status figures follow the model's own signals.
 */
#include "table/table_controller.h"

#include "table/log_category.h"
#include "table/sortable_header.h"
#include "table/task_model.h"
#include "table/task_table.h"
#include "table/user_activity.h"

#include <QApplication>
#include <QFutureWatcher>
#include <QItemSelection>
#include <QLabel>
#include <QShortcut>
#include <QTimer>
#include <algorithm>
#include <exception>

namespace torvix {

TableController::TableController(TaskList& tasks, const BatchOptions& options, RunState& run,
                                 TaskTable* table, QLabel* empty_label, QObject* parent)
    : QObject(parent),
      tasks_(tasks),
      options_(options),
      run_(run),
      table_(table),
      empty_label_(empty_label) {
    // The order matters: a view's selection model belongs to the model it has been given, so it is
    // read only after setup_task_table, here and for selectionChanged below. Giving the table
    // another model later would leave these connections on the old selection model.
    model_ = new TaskTableModel(tasks_, options_, run_, disp_, this);
    header_ = setup_task_table(table_, model_);
    model_->set_selection(table_->selectionModel());
    activity_ = new UserActivity(table_);

    connect(table_, &QWidget::customContextMenuRequested, this, &TableController::on_table_menu);
    connect(table_, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        on_cell_double_clicked(index.row(), index.column());
    });
    connect(table_, &QAbstractItemView::clicked, this,
            [this](const QModelIndex& index) { on_cell_clicked(index.row(), index.column()); });
    connect(table_, &QAbstractItemView::pressed, this, &TableController::on_table_pressed);
    connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TableController::on_selection_changed);
    connect(header_, &QHeaderView::sectionClicked, this, &TableController::on_header_clicked);
    connect(table_, &TaskTable::row_button_clicked, this, &TableController::on_row_button);
    connect(table_, &TaskTable::jump_clicked, this, &TableController::jump_requested);
    table_->set_blank_click([this](int row, Qt::KeyboardModifiers mods) { select_row(row, mods); });
    table_->set_drop_handler(
        [this](const QList<int>& sources, int target) { return handle_drop(sources, target); });

    // The table's own keys; they work whether or not a batch runs.
    const auto shortcut = [this](const QKeySequence& keys, auto slot) {
        auto* s = new QShortcut(keys, table_);
        // The keys act only while the table or a child of it has the focus, so Delete typed in a
        // text field elsewhere in the window removes no task.
        s->setContext(Qt::WidgetWithChildrenShortcut);
        connect(s, &QShortcut::activated, this, slot);
    };
    shortcut(QKeySequence(Qt::Key_Delete), &TableController::remove_selected);
    shortcut(QKeySequence(QStringLiteral("Ctrl+A")), &TableController::select_all);
    shortcut(QKeySequence(QStringLiteral("Ctrl+I")), &TableController::invert_selection);
    shortcut(QKeySequence(Qt::Key_Return), &TableController::show_current_task_info);

    // The status bar's figures follow the rows the model reports, as the view does.
    connect(model_, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& from, const QModelIndex& to) {
                tally_rows(from.row(), to.row());
            });
    connect(model_, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) { tally_rows(first, last, true); });
    // After these signals single rows can no longer be patched by number, so only a flag is set;
    // status_tally recounts when the figures are next read, once for several changes in a row.
    connect(model_, &QAbstractItemModel::modelReset, this, [this] { tally_stale_ = true; });
    connect(model_, &QAbstractItemModel::layoutChanged, this, [this] { tally_stale_ = true; });
    connect(model_, &QAbstractItemModel::rowsRemoved, this, [this] { tally_stale_ = true; });
    connect(model_, &QAbstractItemModel::rowsMoved, this, [this] { tally_stale_ = true; });

    smooth_timer_ = new QTimer(this);
    smooth_timer_->setInterval(SMOOTH_MS);
    connect(smooth_timer_, &QTimer::timeout, this, &TableController::smooth_tick);

    // With one thread, jobs given to this pool run one after another. The watcher reports the end
    // through the event loop of this object's thread, so name_sort_done may touch the table.
    sort_pool_.setMaxThreadCount(1);
    sort_watcher_ = new QFutureWatcher<std::vector<int>>(this);
    connect(sort_watcher_, &QFutureWatcherBase::finished, this, &TableController::name_sort_done);
}

TableController::~TableController() = default;

// The values are matched to the members of TestSeam by position, so the order here must follow its
// declaration.
TableController::TestSeam TableController::test_seam() {
    return {disp_,
            target_,
            [this](const QString& id, double fraction) { set_target(id, fraction); },
            last_tick_rows_,
            ctx_row_,
            anchor_row_,
            sort_col_,
            smooth_timer_,
            jump_timer_,
            background_sort_rows_,
            sort_busy_};
}

void TableController::set_encodes_alive_probe(std::function<bool()> probe) {
    encodes_alive_ = std::move(probe);
}

void TableController::toast(const QString& msg) {
    emit message(msg);
}

// An empty mark counts as invalid, so a caller may dereference the optional once this returns
// true.
bool TableController::valid_row(std::optional<int> row) const {
    return row && tasks_.valid_row(*row);
}

// ---- rows and cells -------------------------------------------------------------------------

void TableController::refresh_table(std::optional<QSet<QString>> keep_ids) {
    if (table_ == nullptr) {
        return;
    }
    // Has to be read before the reset, which clears the view's selection. An absent argument means
    // keep the present selection; an empty set means select nothing, as the removal methods ask
    // for.
    const QSet<QString> keep = keep_ids ? *keep_ids : selected_ids();
    model_->reset();
    const bool has_tasks = !tasks_.empty();
    table_->setVisible(has_tasks);
    empty_label_->setVisible(!has_tasks);
    emit list_shown(has_tasks);
    // A rebuild in the middle of an encode keeps the bar where it was.
    for (const Task& t : tasks_) {
        // Only missing ids are filled in, from the task's stored progress; a value already there
        // may be in the middle of its glide.
        if (!disp_.contains(t.id)) {
            disp_.insert(t.id, t.progress);
        }
        if (!target_.contains(t.id)) {
            target_.insert(t.id, t.progress);
        }
    }
    sync_all_row_buttons();
    apply_row_styles(true);
    if (!keep.isEmpty()) {
        reselect(keep);
    }
    emit rows_or_selection_changed();
}

void TableController::rows_appended() {
    if (table_ == nullptr) {
        return;
    }
    // When the model cannot simply add the rows, the full rebuild takes over. It sets the
    // visibility and sends the signals itself, hence the early return. The short way leaves the
    // selection untouched.
    if (!model_->rows_appended()) {
        refresh_table();
        return;
    }
    const bool has_tasks = !tasks_.empty();
    table_->setVisible(has_tasks);
    empty_label_->setVisible(!has_tasks);
    emit list_shown(has_tasks);
    emit rows_or_selection_changed();
}

void TableController::update_row(const QString& tid) {
    const int row = tasks_.index_of(tid);
    model_->row_changed(row);
    if (row >= 0) {
        // A finished or re-queued task's bar settles on the next tick.
        moving_.insert(tid);
        start_smooth();
    }
}

void TableController::refresh_estimates() {
    model_->column_changed(COL_OUTPUT);
    emit estimates_refreshed();
}

void TableController::options_changed() {
    refresh_estimates();
    refresh_trim_badges();
}

void TableController::refresh_trim_badges() {
    model_->column_changed(COL_NAME);
}

void TableController::apply_row_styles(bool force) {
    // Selection, re-queued and jump looks are painted from the row's state, so a restyle is a
    // repaint of what is on screen.
    Q_UNUSED(force);
    table_->viewport()->update();
}

void TableController::sync_all_row_buttons() {
    model_->column_changed(COL_ACTIONS);
}

void TableController::on_row_button(const QString& tid) {
    const Task* t = tasks_.find(tid);
    if (t == nullptr) {
        return;
    }
    // The status is read at the click, not when the button was painted, so a task that has begun
    // encoding in the meantime is asked to cancel and is not removed.
    if (t->status == TaskStatus::Encoding) {
        emit cancel_requested(tid);
    } else {
        remove_task(tid);
    }
}

void TableController::remove_task(const QString& tid) {
    const int row = tasks_.index_of(tid);
    if (row < 0) {
        return;
    }
    // on_row_button has already sent encoding tasks the other way; this check holds the rule for
    // other callers.
    if (tasks_.at(row).status == TaskStatus::Encoding) {
        toast(tr("该任务正在压缩中，请点行内的「取消」"));
        return;
    }
    tasks_.remove_if([&tid](const Task& t) { return t.id == tid; });
    disp_.remove(tid);
    target_.remove(tid);
    // Rows below the removed one move up by one. With row 3 removed, a context row of 5 becomes 4,
    // one of 3 is cleared and one of 1 stays.
    if (ctx_row_ == row) {
        ctx_row_.reset();
    } else if (ctx_row_ && *ctx_row_ > row) {
        ctx_row_ = *ctx_row_ - 1;
    }
    // The anchor is given up instead of shifted, since the refresh below also leaves nothing
    // selected; the next plain click sets a new one.
    anchor_row_.reset();
    refresh_table(QSet<QString>{});
    emit rows_removed();
}

void TableController::media_changed(const QString& tid) {
    const int row = tasks_.index_of(tid);
    if (row < 0) {
        return;
    }
    const Task& t = tasks_.at(row);
    // Encoding and completed rows keep their output cell; the name's trim warning always follows.
    if (is_pending(t.status) || t.status == TaskStatus::Failed) {
        model_->row_changed(row, COL_OUTPUT);
    }
    model_->row_changed(row, COL_NAME);
}

// ---- selection ------------------------------------------------------------------------------

QList<int> TableController::selected_rows() const {
    QList<int> rows;
    try {
        for (int row : selected_rows_of(table_->selectionModel())) {
            // The selection can briefly name rows the list no longer has, between a change to the
            // list and the model's reset. Passing over them lets callers use tasks_.at() on every
            // row returned.
            if (tasks_.valid_row(row)) {
                rows << row;
            }
        }
    } catch (const std::exception& e) {
        qCWarning(log_table) << "selection not read:" << e.what();
        // Rows gathered before the exception are thrown away: with an empty selection the callers
        // do nothing, with half of one they would act on the wrong set.
        rows.clear();
    } catch (...) {
        // Qt's selection model fails only on allocation (above); no action runs on a half-read
        // selection whatever else comes.
        qCWarning(log_table) << "selection not read: unknown exception";
        rows.clear();
    }
    return rows;
}

// Ids stay right when rows are sorted or removed; row numbers do not.
QSet<QString> TableController::selected_ids() const {
    QSet<QString> ids;
    for (int row : selected_rows()) {
        ids.insert(tasks_.at(row).id);
    }
    return ids;
}

// Replaces the selection with the given rows, which must be ascending. Rows 2, 3, 4 and 7 become
// the ranges 2–4 and 7–7, each over all columns. An empty list clears the selection.
void TableController::select_rows(const QList<int>& rows) {
    // Runs of neighbouring rows become one range each, so selecting thousands stays cheap.
    QItemSelection sel;
    int start = -1;
    // With -2 the first row always opens a new range, row 0 included, because prev + 1 is -1. The
    // flush before it does nothing while start is -1.
    int prev = -2;
    const auto flush = [&] {
        if (start >= 0) {
            sel.select(model_->index(start, 0), model_->index(prev, COLUMN_COUNT - 1));
        }
    };
    for (int row : rows) {
        if (row != prev + 1) {
            flush();
            start = row;
        }
        prev = row;
    }
    // The loop closes a range only when the next one begins, so the last is still open here.
    flush();
    table_->selectionModel()->select(sel, QItemSelectionModel::ClearAndSelect);
}

// Goes through the list and not the set, which gives select_rows the ascending rows it needs and
// passes over ids that are gone. An empty set leaves the selection as it is.
void TableController::reselect(const QSet<QString>& ids) {
    if (ids.isEmpty()) {
        return;
    }
    QList<int> rows;
    for (int i = 0; i < tasks_.size(); ++i) {
        if (ids.contains(tasks_.at(i).id)) {
            rows << i;
        }
    }
    select_rows(rows);
}

// Ctrl toggles the row, Shift selects from the anchor to the row, and a plain click selects the
// row alone and makes it the anchor. With the anchor at 7, Shift on row 3 selects 3 to 7; the
// anchor stays, so the next Shift click measures from 7 again. Shift without a valid anchor acts
// as a plain click.
void TableController::select_row(int row, Qt::KeyboardModifiers mods) {
    if (!tasks_.valid_row(row)) {
        return;
    }
    QItemSelectionModel* sm = table_->selectionModel();
    const QModelIndex index = model_->index(row, 0);
    if (mods.testFlag(Qt::ControlModifier)) {
        sm->select(index, QItemSelectionModel::Toggle | QItemSelectionModel::Rows);
    } else if (mods.testFlag(Qt::ShiftModifier) && valid_row(anchor_row_)) {
        const int a = std::min(*anchor_row_, row);
        const int b = std::max(*anchor_row_, row);
        sm->select(QItemSelection(model_->index(a, 0), model_->index(b, COLUMN_COUNT - 1)),
                   QItemSelectionModel::ClearAndSelect);
    } else {
        sm->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        anchor_row_ = row;
    }
    // NoUpdate moves the current cell without touching the selection just made.
    sm->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
}

void TableController::select_all() {
    table_->selectAll();
}

void TableController::invert_selection() {
    if (tasks_.empty()) {
        return;
    }
    const QList<int> selected = selected_rows();
    QList<int> rows;
    int k = 0;
    for (int i = 0; i < tasks_.size(); ++i) {
        // Steps through the ascending selection alongside the list, so one pass is enough: with 1
        // and 3 selected out of five rows, 0, 2 and 4 come out.
        if (k < selected.size() && selected[k] == i) {
            ++k;
        } else {
            rows << i;
        }
    }
    if (rows.isEmpty()) {
        table_->clearSelection();
    } else {
        select_rows(rows);
    }
}

void TableController::on_table_pressed(const QModelIndex& index) {
    const Qt::KeyboardModifiers mods = QApplication::keyboardModifiers();
    // Only a plain press moves the anchor; a Shift press has to keep the old one as the start of
    // its range.
    if (index.isValid() && !mods.testFlag(Qt::ShiftModifier) &&
        !mods.testFlag(Qt::ControlModifier)) {
        anchor_row_ = index.row();
    }
}

void TableController::on_selection_changed() {
    apply_row_styles(false);
    if (run_.run_scope) {
        // A selected waiting row's status reads as its jump button.
        model_->column_changed(COL_STATUS);
    }
    emit rows_or_selection_changed();
}

void TableController::on_cell_clicked(int row, int col) {
    Q_UNUSED(col);
    if (tasks_.valid_row(row)) {
        ctx_row_ = row;
    }
}

void TableController::on_cell_double_clicked(int row, int col) {
    // A quick second click on the action buttons must not open the info dialog.
    if (col == COL_ACTIONS || !tasks_.valid_row(row)) {
        return;
    }
    ctx_row_ = row;
    emit info_requested(tasks_.at(row).id);
}

// Picks the task an action refers to: the context row while it is still selected or current, then
// the current row, then the last selected one, and at last a context row that is neither. The
// result is null when none of these exists. The pointer leads into the task list, so use it before
// the list changes.
const Task* TableController::ctx_task() const {
    const QList<int> selected = selected_rows();
    const int current = table_->currentIndex().isValid() ? table_->currentIndex().row() : -1;
    if (valid_row(ctx_row_) && (selected.contains(*ctx_row_) || *ctx_row_ == current)) {
        return &tasks_.at(*ctx_row_);
    }
    if (tasks_.valid_row(current)) {
        return &tasks_.at(current);
    }
    if (!selected.isEmpty()) {
        return &tasks_.at(selected.back());
    }
    if (valid_row(ctx_row_)) {
        return &tasks_.at(*ctx_row_);
    }
    return nullptr;
}

// Stores the marks as ids so that they survive a reorder; a mark without a valid row becomes an
// empty string.
TableController::ViewMarks TableController::view_marks() const {
    const auto id_at = [this](std::optional<int> row) {
        return valid_row(row) ? tasks_.at(*row).id : QString();
    };
    const QModelIndex current = table_->currentIndex();
    return {selected_ids(),
            id_at(current.isValid() ? std::optional<int>(current.row()) : std::nullopt),
            id_at(ctx_row_), id_at(anchor_row_)};
}

void TableController::restore_view_marks(const ViewMarks& marks) {
    const auto row_of = [this](const QString& id) -> std::optional<int> {
        const int row = id.isEmpty() ? -1 : tasks_.index_of(id);
        return row >= 0 ? std::optional<int>(row) : std::nullopt;
    };
    // The refresh comes first because its reset drops the current cell and restores only the
    // selection. The rows are then looked up in the new order, and a task that is gone leaves its
    // mark empty.
    refresh_table(marks.selected);
    if (const auto current = row_of(marks.current)) {
        table_->selectionModel()->setCurrentIndex(model_->index(*current, 0),
                                                  QItemSelectionModel::NoUpdate);
    }
    ctx_row_ = row_of(marks.ctx);
    anchor_row_ = row_of(marks.anchor);
}

void TableController::follow_row(int row) {
    // An id not in the list arrives here as a negative row and is ignored; the view is also left
    // alone while the user is busy in the table.
    if (!tasks_.valid_row(row) || activity_->busy()) {
        return;
    }
    const QRect cell = table_->visualRect(model_->index(row, COL_NAME));
    if (table_->viewport()->rect().contains(cell)) {
        return;  // in sight already: the view stays where the user left it
    }
    table_->scrollTo(model_->index(row, COL_NAME), QAbstractItemView::PositionAtCenter);
}

void TableController::show_current_task_info() {
    // Takes the current row, or the first selected one if there is no valid current row, and makes
    // it the context row so that later actions mean the same task.
    int row = table_->currentIndex().isValid() ? table_->currentIndex().row() : -1;
    if (!tasks_.valid_row(row)) {
        const QList<int> selected = selected_rows();
        row = selected.isEmpty() ? -1 : selected.front();
    }
    if (!tasks_.valid_row(row)) {
        return;
    }
    ctx_row_ = row;
    emit info_requested(tasks_.at(row).id);
}

void TableController::remove_selected() {
    const QSet<QString> ids = selected_ids();
    if (ids.isEmpty()) {
        toast(tr("请先选中要删除的文件"));
        return;
    }
    int kept = 0;
    // The test also does the bookkeeping: it counts the encoding tasks it spares and drops the
    // progress values of those it removes. Of five selected with one encoding, removed is 4 and
    // kept is 1, and the message names both.
    const int removed = tasks_.remove_if([&](const Task& t) {
        if (!ids.contains(t.id)) {
            return false;
        }
        if (t.status == TaskStatus::Encoding) {
            ++kept;
            return false;
        }
        disp_.remove(t.id);
        target_.remove(t.id);
        return true;
    });
    // Several rows may have gone at once, so both row marks are cleared instead of being worked
    // out anew.
    ctx_row_.reset();
    anchor_row_.reset();
    refresh_table(QSet<QString>{});
    emit rows_removed();
    QStringList parts;
    if (removed > 0) {
        parts << tr("已从列表移除 %n 个（未删除磁盘文件）", nullptr, removed);
    }
    if (kept > 0) {
        parts << tr("%n 个正在压缩，已保留", nullptr, kept);
    }
    toast(parts.isEmpty() ? tr("没有可移除的文件") : parts.join(tr("、")));
}

}  // namespace torvix
