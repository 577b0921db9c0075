#pragma once

#include "platform/write_lock.h"

#include <QHash>
#include <QString>
#include <functional>

namespace torvix {

// Milliseconds from a steady clock; tests hand in a clock they move themselves.
using WatchClock = std::function<qint64()>;
WatchClock steady_clock_ms();

// What one look at a file saw.
struct FileLook {
    qint64 size = 0;
    qint64 mtime_ms = 0;
};

// Tells when a file that is being copied or recorded into a folder has been finished: its size
// and modification time have not changed for `settle_ms`, and no process holds it open for
// writing where the system can tell (see platform::writer_state).
class SettleDetector {
public:
    using WriterCheck = std::function<platform::WriterState(const QString& path)>;

    explicit SettleDetector(WatchClock clock, qint64 settle_ms = 3000,
                            WriterCheck writer = &platform::writer_state);

    // One look at `path`: true once it has been seen unchanged for the settle time and no
    // writer holds it. A change starts the wait again.
    bool settled(const QString& path, const FileLook& look);
    // Forgets a file (gone, or taken).
    void forget(const QString& path);
    void clear();
    // Files looked at and not yet forgotten.
    qsizetype watching() const { return seen_.size(); }

private:
    struct Seen {
        FileLook look;
        qint64 since_ms = 0;  // when this look was first seen
    };
    WatchClock clock_;
    qint64 settle_ms_;
    WriterCheck writer_;
    QHash<QString, Seen> seen_;
};

}  // namespace torvix
