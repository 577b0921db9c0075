/*
 * Spreads numbered jobs over a pool of threads that lives for one call, while the calling thread
 * passes finished indices to `done`. One mutex guards what both sides share: the next index, the
 * queue of finished ones, the first exception and the count of working threads. The condition
 * variable wakes the caller when an index is queued or the last worker leaves. An exception from a
 * worker is kept until the pool is joined.
 */
#include "core/parallel_jobs.h"

#include <QThread>
#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace torvix {

int default_child_workers() {
    // One thread halves to 0 and is raised to 1; 6 give 3, and 8 or more give 4.
    return std::clamp(QThread::idealThreadCount() / 2, 1, 4);
}

void run_jobs(std::size_t count, int workers, const std::atomic<bool>& cancel,
              const std::function<void(std::size_t)>& job,
              const std::function<void(std::size_t)>& done, JobStart start) {
    if (count == 0 || cancel.load()) {
        return;
    }
    std::size_t next = 0;
    if (start == JobStart::FirstAlone) {
        // This runs on the calling thread before any other exists, so an exception leaves run_jobs
        // directly and `done` is not called.
        job(0);
        if (done) {
            done(0);
        }
        if (count == 1) {
            return;
        }
        next = 1;
    }
    std::mutex lock;
    std::condition_variable changed;
    std::deque<std::size_t> finished;
    std::exception_ptr failure;
    // Raising `workers` to 1 before the cast keeps a negative value from becoming a huge unsigned
    // one.
    const std::size_t threads =
        std::min<std::size_t>(count - next, static_cast<std::size_t>(std::max(1, workers)));
    std::size_t left = 0;  // threads still taking jobs
    const auto work = [&] {
        for (;;) {
            std::size_t i = 0;
            {
                std::lock_guard<std::mutex> g(lock);
                if (next >= count || cancel.load() || failure) {
                    // A cancel between two jobs wakes nobody else: the last thread out does.
                    if (--left == 0) {
                        changed.notify_all();
                    }
                    return;
                }
                i = next++;
            }
            std::exception_ptr thrown;
            try {
                job(i);
            } catch (...) {
                // An exception leaving a thread's function would end the program.
                thrown = std::current_exception();
            }
            {
                std::lock_guard<std::mutex> g(lock);
                if (thrown && !failure) {
                    failure = thrown;
                }
                finished.push_back(i);
            }
            changed.notify_all();
        }
    };
    std::vector<std::thread> pool;
    pool.reserve(threads);
    // Set before the first thread starts, since a worker may finish and count itself out at once.
    left = threads;
    for (std::size_t t = 0; t < threads; ++t) {
        pool.emplace_back(work);
    }
    std::unique_lock<std::mutex> g(lock);
    for (;;) {
        changed.wait(g, [&] { return !finished.empty() || left == 0; });
        while (!finished.empty()) {
            const std::size_t i = finished.front();
            finished.pop_front();
            if (done && !failure) {
                // Released so that workers can queue results and take jobs while `done` runs.
                g.unlock();
                done(i);
                g.lock();
            }
        }
        // The lock has been held since the queue was seen empty, and a worker queues its last
        // index before leaving, so no result is lost.
        if (left == 0) {
            break;
        }
    }
    g.unlock();
    for (std::thread& t : pool) {
        t.join();
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

}  // namespace torvix
