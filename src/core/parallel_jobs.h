#pragma once

#include <atomic>
#include <cstddef>
#include <functional>

namespace torvix {

// How many ffmpeg children a measurement beside the encodes runs at once by default: half of the
// processor's threads, at least one and at most four (more would take the machine from the user
// for little gain, the files' reading being shared).
int default_child_workers();

// Whether run_jobs() runs its first job alone before the others fan out.
enum class JobStart {
    // A first job that fails, or a cancel straight away, costs one child and not `workers`.
    FirstAlone,
    // Every worker starts at once: for jobs of one measurement that are all needed anyway.
    AllAtOnce,
};

// Runs job(i) for every i below `count` on up to `workers` threads at once. `done(i)` is called
// on the calling thread after each job, in the order the jobs end. Once `cancel` is set no
// further job begins; returns when every job begun has returned (their children are killed by
// the jobs themselves). The first exception a job throws is thrown again once they have all
// returned, and no job begins after it.
void run_jobs(std::size_t count, int workers, const std::atomic<bool>& cancel,
              const std::function<void(std::size_t)>& job,
              const std::function<void(std::size_t)>& done, JobStart start = JobStart::FirstAlone);

}  // namespace torvix
