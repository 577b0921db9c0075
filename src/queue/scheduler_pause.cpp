// The scheduler's pause: a run held still and let go again, and what a silent encode shows.
#include "queue/encode_worker.h"
#include "queue/scheduler.h"

#include <algorithm>

namespace torvix {

void Scheduler::pause_queue() {
    if (!run_.running.load()) {
        emit notice(notice_of(NoticeKind::NotRunning));
        return;
    }
    if (run_.paused || stop_requested_ || closing_) {
        return;
    }
    pause_clock(run_, now_secs());
    for (const QPointer<EncodeWorker>& w : workers_) {
        if (w != nullptr) {
            w->set_paused(true);
        }
    }
    // A held encode is not silent; its worker says so too, a moment later.
    for (Task& t : tasks_) {
        if (t.stalled) {
            t.stalled = false;
            emit task_changed(t.id);
        }
    }
    // The toast first: the status bar's state field then ends on the paused state.
    emit notice(notice_of(NoticeKind::Paused));
    emit pause_changed(true);
}

void Scheduler::resume_queue() {
    if (!run_.paused) {
        return;
    }
    shift_job_clocks(now_secs());
    for (const QPointer<EncodeWorker>& w : workers_) {
        if (w != nullptr) {
            w->set_paused(false);
        }
    }
    emit notice(notice_of(NoticeKind::Resumed));
    emit pause_changed(false);
    emit current_changed();
    // Results that came in during the pause may have freed slots or ended the run.
    process_next();
}

void Scheduler::toggle_pause() {
    if (run_.paused) {
        resume_queue();
    } else {
        pause_queue();
    }
}

void Scheduler::shift_job_clocks(double now) {
    // The paused time counts for no encode, the ones out of focus included.
    const double gap = std::max(0.0, now - run_.paused_at);
    resume_clock(run_, now);
    for (JobClock& c : job_clocks_) {
        c.t0 += gap;
    }
}

void Scheduler::end_pause() {
    if (!run_.paused) {
        return;
    }
    shift_job_clocks(now_secs());
    emit pause_changed(false);
}

void Scheduler::on_stalled(const QString& tid, bool stalled) {
    Task* t = tasks_.find(tid);
    // A report on its way when the pause began is out of date.
    const bool on = stalled && !run_.paused;
    if (t == nullptr || !is_encoding(t->status) || t->stalled == on) {
        return;
    }
    t->stalled = on;
    emit task_changed(tid);
    emit tasks_changed();
}

}  // namespace torvix
