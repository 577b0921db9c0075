#pragma once

#include <optional>

namespace torvix::platform {

// System-wide processor utilisation in percent since the previous call of this object (the
// first call reports 0). Windows: GetSystemTimes; Linux: /proc/stat.
class CpuLoad {
public:
    std::optional<double> sample();

private:
    // The busy share of the time since the previous reading of the two counters.
    double busy_percent(unsigned long long idle, unsigned long long total);

    bool has_previous_ = false;
    unsigned long long prev_idle_ = 0;
    unsigned long long prev_total_ = 0;
};

// Physical memory in use, in percent. Windows: GlobalMemoryStatusEx; Linux: /proc/meminfo
// (MemTotal against MemAvailable).
std::optional<double> memory_load_percent();

}  // namespace torvix::platform
