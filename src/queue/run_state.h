#pragma once

#include "queue/task_status.h"

#include <QDateTime>
#include <QSet>
#include <QString>
#include <atomic>
#include <optional>

namespace torvix {

// The figures of the batch in progress that the scheduler writes and the status bar reads.
// Everything but `running` belongs to the GUI thread; `running` is also read by the resource
// sampler's thread.
struct RunState {
    std::atomic<bool> running{false};
    bool paused = false;              // the run holds still: encodes suspended, nothing starts
    double paused_at = 0.0;          // when the pause began, epoch seconds
    QSet<QString> run_ids;           // the tasks this run may encode
    bool run_scope = false;          // the run is limited to run_ids
    std::optional<QString> cur_tid;  // the task in focus
    double cur_duration = 0.0;       // seconds of media in the focus encode
    double speed = 0.0;              // media seconds encoded per wall-clock second
    double job_t0 = 0.0;             // start of the focus encode, epoch seconds
    double run_t0 = 0.0;             // start of the run, epoch seconds
};

// The clock of `job_t0` and `run_t0`: seconds since the epoch.
inline double now_secs() {
    return static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
}

// The run's clock: the time now, or while paused the moment the pause began, so elapsed times,
// speeds and remaining times stand still during a pause.
double run_clock(const RunState& run, double now);
// A pause begins at `now`; at its end the run's and the focus encode's start times move on by
// its length, so the paused time never counts as elapsed and never lowers the measured speed.
void pause_clock(RunState& run, double now);
void resume_clock(RunState& run, double now);

// What the status bar needs to know of one task, in list order.
struct StatusTask {
    QString id;
    TaskStatus status = TaskStatus::Queued;
    double row_progress = 0.0;  // 1.0 for a completed task, else its displayed progress
    double duration = 0.0;      // media duration in seconds, 0 while unknown
    bool stalled = false;       // its encode makes no progress
    bool in_run = false;        // one of the files the run in progress may encode
};

}  // namespace torvix
