#pragma once

#include <QHash>
#include <QString>

namespace torvix {

// How long an encode may go without progress: past `warn_ms` it shows as not responding, past
// `end_ms` it is ended as failed. ffmpeg reports progress about twice a second even when it is
// slow, so half a minute of silence already means something is wrong; the end waits a few
// minutes more for a disk or a network share that comes back.
struct StallLimits {
    int warn_ms = 30'000;
    int end_ms = 300'000;
};

// Decides from ffmpeg's output whether an encode still makes progress. Progress is an advancing
// frame count, output time or output size in the progress stream, or an output file that grows;
// before the first progress report any line counts, since ffmpeg may read a huge source for a
// while before it reports. The quiet time counts from the start. Times are milliseconds on any
// steady clock the caller keeps.
class StallWatch {
public:
    enum class State { Progressing, Silent, Ended };

    StallWatch(StallLimits limits, qint64 now_ms) : limits_(limits), last_progress_ms_(now_ms) {}

    // One line of ffmpeg's merged output.
    void feed(const QString& line, qint64 now_ms);
    // The size of the output file now.
    void output_size(qint64 bytes, qint64 now_ms);
    // Time that does not count (the encode was suspended): the quiet time starts over.
    void restart(qint64 now_ms) { last_progress_ms_ = now_ms; }

    State state(qint64 now_ms) const;
    qint64 quiet_ms(qint64 now_ms) const { return now_ms - last_progress_ms_; }

private:
    StallLimits limits_;
    qint64 last_progress_ms_;
    bool reported_ = false;  // a progress key was seen
    qint64 output_bytes_ = -1;
    QHash<QString, QString> last_values_;
};

}  // namespace torvix
