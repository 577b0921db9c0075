// The scheduler's run-level commands: stop, cancel one file, re-queue, clear, and queue jump.
#include "queue/encode_worker.h"
#include "queue/run_members.h"
#include "queue/scheduler.h"

#include <algorithm>

namespace torvix {

// ---- resets and stops -----------------------------------------------------------------------

void Scheduler::requeue_one(Task& t, TaskStatus status, bool mark) {
    t.status = status;
    t.progress = 0.0;
    t.output_size.reset();
    t.output_path.reset();
    t.larger_dropped = false;
    t.taken_path.reset();
    t.quality.reset();
    t.failure.reset();
    t.requeued = mark;
    emit progress_set(t.id, 0.0);
    emit task_changed(t.id);
}

void Scheduler::unlock_panel() {
    emit run_lock_changed(false);
}

void Scheduler::restore_after_stop() {
    stop_requested_ = false;
    unlock_panel();
}

void Scheduler::leave_run() {
    end_pause();
    run_.run_ids.clear();
    run_.run_scope = false;
    clear_run_numbers(tasks_);
    emit tasks_changed();
}

void Scheduler::complete_stop() {
    // The run's own files that wait again, before the run set goes; a file cancelled during the
    // run or waiting outside it did not go back to the queue through this stop.
    const auto left = std::count_if(tasks_.begin(), tasks_.end(), [this](const Task& t) {
        return is_pending(t.status) && in_run(t, run_);
    });
    stop_requested_ = false;
    run_.running.store(false);
    leave_run();
    remove_empty_folders();
    restore_after_stop();
    Notice n = notice_of(NoticeKind::Stopped);
    n.summary = outcomes_.summary();
    n.count = static_cast<int>(left);
    emit notice(n);
}

void Scheduler::stop_queue() {
    if (!run_.running.load()) {
        emit notice(notice_of(NoticeKind::NotRunning));
        return;
    }
    stop_requested_ = true;
    // A stop ends a pause at once; the held encodes are ended, not let go.
    end_pause();
    if (workers_alive()) {
        cancel_all();
        // The panel does not wait for the encodes to wind down.
        unlock_panel();
        emit notice(notice_of(NoticeKind::Stopping));
        return;
    }
    stop_requested_ = false;
    run_.running.store(false);
    leave_run();
    remove_empty_folders();
    unlock_panel();
    emit notice(notice_of(NoticeKind::StoppedIdle));
}

void Scheduler::cancel_task(const QString& tid) {
    Task* t = tasks_.find(tid);
    if (t == nullptr) {
        return;
    }
    // During a stop the cancel joins it: the file goes back to the queue with the others.
    if (EncodeWorker* w = worker_of(tid); w != nullptr && w->isRunning()) {
        w->cancel();
        emit notice(notice_of(NoticeKind::CancellingFile));
        return;
    }
    if (!is_encoding(t->status)) {
        return;
    }
    // Marked as encoding but its worker has ended: its result is on the way and, when it
    // arrives, is recorded over this.
    run_.run_ids.remove(tid);
    requeue_one(*t, TaskStatus::Cancelled, false);
    outcomes_.record(*t);
    emit tasks_changed();
    emit notice(notice_of(NoticeKind::FileCancelled, t->input_name));
    process_next();
}

void Scheduler::requeue_tasks(const QSet<QString>& selected) {
    if (tasks_.empty()) {
        emit notice(notice_of(NoticeKind::ListEmpty));
        return;
    }
    const bool scoped = !selected.isEmpty();
    QList<Task*> targets;
    for (Task& t : tasks_) {
        if ((!scoped || selected.contains(t.id)) && !is_encoding(t.status)) {
            targets << &t;
        }
    }
    if (targets.isEmpty()) {
        emit notice(notice_of(NoticeKind::RequeueAllEncoding));
        return;
    }
    const bool was_running = run_.running.load();
    for (Task* t : targets) {
        t->log.clear();
        requeue_one(*t, TaskStatus::Queued, true);
        outcomes_.forget(t->id);
        if (run_.run_scope) {
            run_.run_ids.insert(t->id);
        }
    }
    if (run_.run_scope) {
        // A file re-queued into the running batch waits under its number like the others.
        number_run(tasks_, run_);
    }
    emit tasks_changed();
    Notice n = notice_of(NoticeKind::Requeued);
    n.count = scoped ? static_cast<int>(targets.size()) : 0;
    n.running = was_running;
    emit notice(n);
}

void Scheduler::clear_queue() {
    const bool was_running = run_.running.load();
    if (workers_alive()) {
        end_encodes();
    }
    remove_empty_folders();
    // A worker still winding down deletes itself when its thread ends; its late result finds
    // no task.
    workers_.clear();
    end_pause();
    run_.running.store(false);
    stop_requested_ = false;
    tasks_.clear();
    outcomes_.clear();
    run_.run_ids.clear();
    run_.run_scope = false;
    run_.cur_tid.reset();
    job_clocks_.clear();
    planned_.clear();
    swept_.clear();
    emit list_cleared();
    if (was_running) {
        // The run is over: the panel is usable again at once, not only when a late result comes.
        unlock_panel();
    }
    emit notice(notice_of(NoticeKind::ListCleared));
}

// ---- queue jump -----------------------------------------------------------------------------

void Scheduler::jump_queue(const QString& tid) {
    if (!run_.running.load()) {
        emit notice(notice_of(NoticeKind::JumpNotRunning));
        return;
    }
    const auto encoding = std::find_if(tasks_.begin(), tasks_.end(),
                                       [](const Task& t) { return is_encoding(t.status); });
    if (encoding == tasks_.end()) {
        emit notice(notice_of(NoticeKind::JumpNothingEncoding));
        return;
    }
    const int enc_row = static_cast<int>(encoding - tasks_.begin());
    if (encoding->id == tid) {
        return;
    }
    const int row = tasks_.index_of(tid);
    if (row < 0) {
        return;
    }
    const Task& t = tasks_.at(row);
    if (!is_pending(t.status) || !run_.run_ids.contains(tid)) {
        emit notice(notice_of(NoticeKind::JumpNotQueued));
        return;
    }
    const QString name = t.input_name;
    if (row == enc_row + 1) {
        emit notice(notice_of(NoticeKind::JumpAlreadyNext, name));
        return;
    }
    // Take the task out, then put it directly under the encoding row; the rest keep their order.
    std::vector<int> order;
    order.reserve(static_cast<size_t>(tasks_.size()));
    for (int i = 0; i < tasks_.size(); ++i) {
        if (i != row) {
            order.push_back(i);
        }
    }
    const auto at = std::find(order.begin(), order.end(), enc_row);
    order.insert(at + 1, row);
    emit queue_about_to_jump(tid);
    tasks_.reorder_by_indices(order);

    number_run(tasks_, run_);
    emit queue_jumped(tid);
    emit notice(notice_of(NoticeKind::Jumped, name));
}

}  // namespace torvix
