/*
 * Keeps the last outcome of each file by task id and adds the outcomes up on demand, so a repeated
 * file replaces its entry instead of being counted twice.
 */
#include "queue/run_summary.h"

namespace torvix {

void RunOutcomes::record(const Task& t) {
    Outcome o;
    o.status = t.status;
    switch (t.status) {
        case TaskStatus::Completed:
            o.larger_dropped = t.larger_dropped;
            if (!t.larger_dropped && t.output_size && t.source_size > 0) {
                // A source of 1000 bytes and an output of 1200 save -200. Without an output size
                // or a known source size the file adds 0.
                o.saved = t.source_size - *t.output_size;
            }
            break;
        case TaskStatus::Failed:
        case TaskStatus::Cancelled:
            break;
        default:
            // A task without an outcome leaves the entry of an earlier one in place; forget() is
            // what removes it.
            return;
    }
    outcomes_.insert(t.id, o);
}

RunSummary RunOutcomes::summary() const {
    RunSummary s;
    for (const Outcome& o : outcomes_) {
        switch (o.status) {
            case TaskStatus::Completed:
                ++(o.larger_dropped ? s.skipped : s.done);
                s.saved += o.saved;
                break;
            case TaskStatus::Failed:
                ++s.failed;
                break;
            default:
                // Only Cancelled gets here, since record() stores no other status besides the two
                // above.
                ++s.cancelled;
                break;
        }
    }
    return s;
}

}  // namespace torvix
