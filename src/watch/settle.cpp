/*
 * Judges whether a file has stopped changing by comparing each look with the one stored under its
 * normalised path. The writer check is asked only after the wait has passed.
 */
#include "watch/settle.h"

#include "core/normal_path.h"

#include <QElapsedTimer>
#include <memory>

namespace torvix {

// Copies of the returned function share one timer and so one starting point.
WatchClock steady_clock_ms() {
    auto timer = std::make_shared<QElapsedTimer>();
    timer->start();
    return [timer] { return timer->elapsed(); };
}

SettleDetector::SettleDetector(WatchClock clock, qint64 settle_ms, WriterCheck writer)
    : clock_(std::move(clock)), settle_ms_(settle_ms), writer_(std::move(writer)) {}

bool SettleDetector::settled(const QString& path, const FileLook& look) {
    const QString key = normal_path(path);
    const qint64 now = clock_();
    auto it = seen_.find(key);
    if (it == seen_.end() || it->look.size != look.size || it->look.mtime_ms != look.mtime_ms) {
        seen_.insert(key, Seen{look, now});
        return false;
    }
    if (now - it->since_ms < settle_ms_) {
        return false;
    }
    // Still held open for writing: a copy that paused, or a recorder that writes in bursts.
    if (writer_ && writer_(path) == platform::WriterState::Writing) {
        // With a 3000 ms wait, a file found open at 3000 is not asked about again before 6000.
        it->since_ms = now;
        return false;
    }
    return true;
}

void SettleDetector::forget(const QString& path) {
    seen_.remove(normal_path(path));
}

void SettleDetector::clear() {
    seen_.clear();
}

}  // namespace torvix
