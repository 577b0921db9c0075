#pragma once

// The figures every benchmark takes of its own process.
#include <sys/resource.h>
#include <algorithm>
#include <vector>

namespace torvix::bench {

// The middle value (the upper one of an even count); `v` must not be empty.
inline double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// User plus system CPU time in seconds of `who` (RUSAGE_SELF, RUSAGE_CHILDREN).
inline double cpu_seconds(int who) {
    rusage u{};
    getrusage(who, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// This process so far (child processes not included).
inline double self_cpu_seconds() {
    return cpu_seconds(RUSAGE_SELF);
}

// The child processes that ended so far (every ffmpeg run): what they cost whatever else the
// machine runs.
inline double children_cpu_seconds() {
    return cpu_seconds(RUSAGE_CHILDREN);
}

// The largest resident set this process has had, in KiB.
inline long peak_rss_kib() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

}  // namespace torvix::bench
