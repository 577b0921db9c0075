#pragma once

#include "queue/run_state.h"
#include "queue/task.h"
#include "queue/task_list.h"

namespace torvix {

// Whether a task belongs to the batch: every task outside a run, only the run's own during one.
inline bool in_run(const Task& t, const RunState& run) {
    return !run.run_scope || run.run_ids.contains(t.id);
}
// A task waits in the running batch under a run number.
bool is_run_member(const Task& t, const RunState& run);
// Numbers the waiting members of the run from the top: 1, 2, 3, ...; every other task 0.
void number_run(TaskList& tasks, const RunState& run);
void clear_run_numbers(TaskList& tasks);

}  // namespace torvix
