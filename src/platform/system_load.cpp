/*
 * Measures processor and memory use of the whole machine in percent, with one implementation for
 * Windows and one for Linux. Both versions of CpuLoad::sample read running idle and total counters
 * and leave the arithmetic to busy_percent, which keeps the previous reading in the object. A
 * reading that cannot be obtained gives nullopt, and a failed sample leaves the stored counters as
 * they were.
 */
#include "platform/system_load.h"

// Defines Q_OS_WIN; system_load.h includes no Qt header that would.
#include <QtGlobal>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <QByteArray>
#include <QFile>
#include <QList>
#endif

namespace torvix::platform {

// Example: idle 800 then 860, total 1000 then 1100 gives differences of 60 and 100, so 40 percent
// busy.
double CpuLoad::busy_percent(unsigned long long idle, unsigned long long total) {
    const bool first = !has_previous_;
    const unsigned long long d_idle = idle - prev_idle_;
    const unsigned long long d_total = total - prev_total_;
    has_previous_ = true;
    prev_idle_ = idle;
    prev_total_ = total;
    // No time passed would divide by zero. An idle counter that went backwards wraps to a huge
    // unsigned difference and is caught by the last test.
    if (first || d_total == 0 || d_idle > d_total) {
        return 0.0;
    }
    return 100.0 * static_cast<double>(d_total - d_idle) / static_cast<double>(d_total);
}

#ifdef Q_OS_WIN

namespace {
unsigned long long to_u64(const FILETIME& ft) {
    return (static_cast<unsigned long long>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}
}  // namespace

std::optional<double> CpuLoad::sample() {
    FILETIME idle, kernel, user;
    if (!GetSystemTimes(&idle, &kernel, &user)) {
        return std::nullopt;
    }
    const unsigned long long idle_now = to_u64(idle);
    const unsigned long long total_now = to_u64(kernel) + to_u64(user);  // kernel includes idle
    return busy_percent(idle_now, total_now);
}

std::optional<double> memory_load_percent() {
    MEMORYSTATUSEX status{};
    // GlobalMemoryStatusEx fails unless the structure's size is filled in first.
    status.dwLength = sizeof status;
    if (!GlobalMemoryStatusEx(&status) || status.ullTotalPhys == 0) {
        return std::nullopt;
    }
    return 100.0 * static_cast<double>(status.ullTotalPhys - status.ullAvailPhys) /
           static_cast<double>(status.ullTotalPhys);
}

#else

std::optional<double> CpuLoad::sample() {
    QFile file(QStringLiteral("/proc/stat"));
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    // The first line sums up all processors; the lines for single ones start with cpu0, cpu1 and
    // so on.
    const QByteArray line = file.readLine();
    if (!line.startsWith("cpu ")) {
        return std::nullopt;
    }
    // simplified() folds the double space after "cpu", which would otherwise give an empty field
    // and shift the indexes.
    const QList<QByteArray> fields = line.simplified().split(' ');
    if (fields.size() < 5) {
        return std::nullopt;
    }
    unsigned long long total = 0;
    // For "cpu 10 0 5 80 5" the total is 100 and idle 85.
    for (qsizetype i = 1; i < fields.size() && i <= 8; ++i) {  // up to steal; guests are in user
        total += fields[i].toULongLong();
    }
    // idle + iowait count as not busy.
    const unsigned long long idle =
        fields[4].toULongLong() + (fields.size() > 5 ? fields[5].toULongLong() : 0ULL);
    return busy_percent(idle, total);
}

std::optional<double> memory_load_percent() {
    QFile file(QStringLiteral("/proc/meminfo"));
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    unsigned long long total = 0;
    unsigned long long available = 0;
    bool have_available = false;
    // /proc files report a size of 0, so read until the end instead of asking atEnd().
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QList<QByteArray> parts = line.simplified().split(' ');
        if (parts.size() < 2) {
            continue;
        }
        if (parts[0] == "MemTotal:") {
            total = parts[1].toULongLong();
        } else if (parts[0] == "MemAvailable:") {
            available = parts[1].toULongLong();
            have_available = true;
        }
    }
    if (total == 0 || !have_available || available > total) {
        return std::nullopt;
    }
    // Both values are in kB, so the unit cancels out: 16000 total with 4000 available gives 75.
    return 100.0 * static_cast<double>(total - available) / static_cast<double>(total);
}

#endif

}  // namespace torvix::platform
