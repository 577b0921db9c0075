/*
 * Hands out, checks and clears the run numbers of waiting tasks, walking the whole list for each
 * change.
 */
#include "queue/run_members.h"

namespace torvix {

bool is_run_member(const Task& t, const RunState& run) {
    return run.run_scope && t.run_index.value_or(0) != 0 && is_pending(t.status) &&
           run.run_ids.contains(t.id);
}

void number_run(TaskList& tasks, const RunState& run) {
    int n = 0;
    for (Task& t : tasks) {
        // A task passed over uses up no number: waiting, completed, waiting gives 1, 0, 2.
        t.run_index = is_pending(t.status) && in_run(t, run) ? ++n : 0;
    }
}

void clear_run_numbers(TaskList& tasks) {
    for (Task& t : tasks) {
        t.run_index = 0;
    }
}

}  // namespace torvix
