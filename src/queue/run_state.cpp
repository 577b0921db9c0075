/*
 * Keeps pauses out of elapsed time by moving the start times forward on resume.
 */
#include "queue/run_state.h"

#include <algorithm>

namespace torvix {

double run_clock(const RunState& run, double now) {
    return run.paused && run._paused_at > 0.0 ? run._paused_at : now;
}

void pause_clock(RunState& run, double now) {
    if (run.paused) {
        return;
    }
    run.paused = true;
    run._paused_at = now;
}

void resume_clock(RunState& run, double now) {
    if (!run.paused) {
        return;
    }
    const double gap = std::max(0.0, now - run._paused_at);
    for (double* t0 : {&run._run_t0, &run._job_t0}) {
        // Zero means not started and stays zero; paused at 100 and resumed at 130, a start of 90
        // becomes 120.
        if (*t0 > 0.0) {
            *t0 += gap;
        }
    }
    run.paused = false;
    run._paused_at = 0.0;
}

}  // namespace torvix
