#pragma once

#include "core/batch_options.h"
#include "queue/run_state.h"
#include "queue/task_list.h"
#include "table/cell_values.h"

#include <QAbstractTableModel>
#include <QItemSelectionModel>
#include <functional>
#include <vector>

namespace torvix {

// Column numbers of the task table.
enum TaskColumn : int {
    COL_NAME = 0,
    COL_STATUS = 1,
    COL_SOURCE = 2,
    COL_OUTPUT = 3,
    COL_RATIO = 4,
    COL_PROGRESS = 5,
    COL_ACTIONS = 6,
    COLUMN_COUNT = 7,
};

// The task list as a table: one row per task, in list order. Every value is computed from the
// task record when asked, so a changed record needs only a dataChanged for its row; what the
// delegate paints is what DisplayRole answers.
class TaskTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Role {
        TaskIdRole = Qt::UserRole,  // the task id, on every column
        ProgressRole,               // the row progress, 0.0 to 1.0
        RequeuedRole,               // the task was re-queued
        FolderRole,                 // the source's folder, as the name cell shows it under the name
    };

    TaskTableModel(const TaskList& tasks, const BatchOptions& options, const RunState& run,
                   const ProgressMap& disp, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Rows are moved, never copied.
    Qt::DropActions supportedDragActions() const override { return Qt::MoveAction; }
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }

    const Task* task(int row) const;
    // The row of a task, -1 when it is not in the list.
    int row_of(const QString& id) const { return tasks_.index_of(id); }
    const BatchOptions& options() const { return options_; }
    const RunState& run() const { return run_; }
    const ProgressMap& disp() const { return disp_; }
    // The view's selection: a selected row waiting in the running batch shows the jump button in
    // its status cell, and DisplayRole answers that button's text there.
    void set_selection(const QItemSelectionModel* selection) { selection_ = selection; }
    // The measured estimates the output column shows where it has them (none: the formula's).
    void set_estimates(const SizeEstimates* est) { estimates_ = est; }
    const SizeEstimates* estimates() const { return estimates_; }

    // A full rebuild: the list's membership or order changed.
    void reset();
    // The same rows in a new order, without a rebuild: `reorder` puts the list in `order`
    // (position k gets the row that was at order[k]) between the view's notices, and what the
    // view holds on to (selection, current row) moves with its rows.
    void reorder_rows(const std::vector<int>& order, const std::function<void()>& reorder);
    // Rows were appended to the list since the view last heard of its rows: they join it without
    // a rebuild. False (and nothing told) when the list is not the rows shown plus new ones at
    // its end; a reset() is due then.
    bool rows_appended();
    int shown_rows() const { return shown_rows_; }
    // One row's values changed (all columns, or one).
    void row_changed(int row, int column = -1);
    // One column changed on every row (estimates, badges, trim warnings).
    void column_changed(int column);

    // The row button reads "取消" for an encoding task, "移除" otherwise.
    static QString row_button_text(const Task& t);
    static QString row_button_tip(const Task& t);

private:
    bool shows_jump(int row, const Task& t) const;

    const TaskList& tasks_;
    const BatchOptions& options_;
    const RunState& run_;
    const ProgressMap& disp_;
    const SizeEstimates* estimates_ = nullptr;
    const QItemSelectionModel* selection_ = nullptr;
    // The rows the view was last told of, and the id of the last of them (a cheap sign that they
    // are still the rows at the top of the list).
    int shown_rows_ = 0;
    QString last_shown_id_;
};

}  // namespace torvix
