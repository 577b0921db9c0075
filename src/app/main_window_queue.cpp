// The window's side of the queue kept between runs: the list restored at start, and every
// change of it saved to queue.json in the background.
#include "app/log_category.h"
#include "app/main_window.h"
#include "core/app_paths.h"
#include "queue/prober.h"
#include "queue/queue_file.h"
#include "queue/queue_saver.h"
#include "table/table_controller.h"
#include "table/task_model.h"

namespace torvix {

void MainWindow::restore_queue() {
    RestoredQueue restored = torvix::restore_queue(queue_path());
    if (restored.damaged) {
        queue_notice_ = tr("任务列表文件已损坏，已从空列表开始；原文件已另存为 queue.json.bad");
    }
    if (restored.tasks.empty()) {
        return;
    }
    qCInfo(log_app) << "restored" << restored.tasks.size() << "tasks from the last run;"
                    << restored.partials_removed
                    << "temporary outputs of interrupted encodes deleted";
    for (const Task& t : restored.tasks) {
        // The probe of these was cut short, or never ran.
        if (!t.media && is_pending(t.status)) {
            restored_to_probe_.push_back(t.id);
        }
    }
    tasks_.restore(std::move(restored.tasks), restored.seq);
}

void MainWindow::start_queue_keeping() {
    queue_saver_ = new QueueSaver(tasks_, queue_path(), this);
    QueueSaver* saver = queue_saver_;
    const auto all = [saver] { saver->mark_dirty(); };
    const auto membership = [saver] { saver->mark_membership(); };
    // Every change the table shows goes through its model, so the model says which rows
    // changed; a progress bar moving alone does not count (an encode restarts from zero).
    TaskTableModel* model = table_ctl_->model();
    connect(model, &QAbstractItemModel::modelReset, saver, membership);
    connect(model, &QAbstractItemModel::layoutChanged, saver, membership);
    connect(model, &QAbstractItemModel::rowsInserted, saver, membership);
    connect(model, &QAbstractItemModel::rowsRemoved, saver, membership);
    connect(model, &QAbstractItemModel::rowsMoved, saver, membership);
    connect(model, &QAbstractItemModel::dataChanged, saver,
            [saver](const QModelIndex& from, const QModelIndex& to) {
                // One column repainted on many rows shows what they derive from the options,
                // the estimates or the run (a change of the records themselves comes per row
                // or from the scheduler below).
                const bool column_repaint =
                    from.column() == to.column() && to.row() - from.row() >= 1;
                if (from.column() == COL_PROGRESS && to.column() == COL_PROGRESS) {
                    return;
                }
                if (!column_repaint) {
                    saver->mark_rows(from.row(), to.row());
                }
            });
    // A result recorded while no row shows it still counts.
    connect(scheduler_, &Scheduler::task_changed, saver, &QueueSaver::mark_task);
    connect(scheduler_, &Scheduler::tasks_changed, saver, all);
    connect(scheduler_, &Scheduler::encode_started, saver,
            [saver](const QString& id) { saver->mark_task(id); });
    connect(scheduler_, &Scheduler::list_cleared, saver, membership);
    if (!restored_to_probe_.empty()) {
        prober_->queue_probes(std::exchange(restored_to_probe_, {}));
    }
}

}  // namespace torvix
