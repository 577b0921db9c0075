#pragma once

#include <atomic>
#include <cstddef>
#include <functional>

namespace torvix {

// How many ffmpeg children the detection runs at once by default: half of the processor's
// threads, at least one and at most four (each decode is one thread of its own; more would take
// the machine from the user for little gain, the files' reading being shared).
int default_detect_workers();

// Runs job(i) for every i below `count` on up to `workers` threads at once. `done(i)` is called
// on the calling thread after each job, in the order the jobs end. The first job runs alone and
// the others fan out after it: a folder whose first file cannot be read, or a cancel straight
// away, costs one child and not `workers` of them. Once `cancel` is set no further job begins;
// returns when every job begun has returned (their children are killed by the jobs themselves).
void run_jobs(std::size_t count, int workers, const std::atomic<bool>& cancel,
              const std::function<void(std::size_t)>& job,
              const std::function<void(std::size_t)>& done);

}  // namespace torvix
