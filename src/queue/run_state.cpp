/*
 * Freezes a run's clock during a pause and shifts the start times when it ends.
 */
#include "queue/run_state.h"

#include <algorithm>

namespace torvix {

double run_clock(const RunState& run, double now) {
    return run.paused && run.paused_at > 0.0 ? run.paused_at : now;
}

void pause_clock(RunState& run, double now) {
    // A second pause must not move paused_at, or the time since the first would count as elapsed.
    if (run.paused) {
        return;
    }
    run.paused = true;
    run.paused_at = now;
}

void resume_clock(RunState& run, double now) {
    if (!run.paused) {
        return;
    }
    // With run_t0 100, a pause at 130 and a resume at 150, run_t0 becomes 120 and the elapsed time
    // stays 30. A clock set back meanwhile gives a gap of 0.
    const double gap = std::max(0.0, now - run.paused_at);
    for (double* t0 : {&run.run_t0, &run.job_t0}) {
        if (*t0 > 0.0) {
            *t0 += gap;
        }
    }
    run.paused = false;
    run.paused_at = 0.0;
}

}  // namespace torvix
