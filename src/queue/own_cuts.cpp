/*
 * Puts per-file cut choices into the task list, taking none during a run and counting those it
 * passes over.
 */
#include "queue/own_cuts.h"

namespace torvix {

bool cuts_changeable(const Task& t) {
    return t.status != TaskStatus::Completed && !is_encoding(t.status);
}

CutsApplied apply_cuts(TaskList& tasks, const std::vector<CutsChoice>& choices, bool running) {
    CutsApplied out;
    if (running) {
        out.skipped = static_cast<int>(choices.size());
        return out;
    }
    for (const CutsChoice& c : choices) {
        Task* t = tasks.find(c.task_id);
        if (t == nullptr || !cuts_changeable(*t)) {
            ++out.skipped;
            continue;
        }
        std::optional<FileCuts> cuts = c.cuts ? sane_cuts(*c.cuts) : std::nullopt;
        // Equal cuts count as neither changed nor skipped, so `changed` names only tasks whose
        // cuts differ now.
        if (t->cuts != cuts) {
            t->cuts = cuts;
            out.changed << t->id;
        }
    }
    return out;
}

}  // namespace torvix
