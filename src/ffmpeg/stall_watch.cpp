/*
 * Reduces ffmpeg's output to one timestamp, the last moment of progress, which feed() and
 * output_size() move forward and state() compares with the two limits. A progress line counts only
 * when its value differs from the last one under the same key, so a report that repeats itself
 * does not hide a stall.
 */
#include "ffmpeg/stall_watch.h"

#include <algorithm>

namespace torvix {

namespace {

// The keys of ffmpeg's progress stream that move while an encode advances. "frame" moves even
// while an encoder with a long lookahead has not written anything yet.
bool is_progress_key(QStringView key) {
    return key == u"frame" || key == u"out_time_us" || key == u"out_time_ms" ||
           key == u"out_time" || key == u"total_size";
}

}  // namespace

void StallWatch::feed(const QString& line, qint64 now_ms) {
    const QString text = line.trimmed();
    if (text.isEmpty()) {
        return;
    }
    const qsizetype eq = text.indexOf(u'=');
    if (eq > 0) {
        const QString key = text.left(eq);
        if (is_progress_key(key)) {
            reported_ = true;
            const QString value = text.mid(eq + 1);
            auto it = last_values_.find(key);
            if (it == last_values_.end()) {
                last_values_.insert(key, value);
                last_progress_ms_ = now_ms;
            } else if (*it != value) {
                *it = value;
                last_progress_ms_ = now_ms;
            }
            return;
        }
    }
    if (!reported_) {
        last_progress_ms_ = now_ms;
    }
}

void StallWatch::output_size(qint64 bytes, qint64 now_ms) {
    // The first size only sets the baseline: -1 to 500 is no progress, 500 to 800 is. A file that
    // shrinks must pass its largest size again to count.
    if (bytes > output_bytes_ && output_bytes_ >= 0) {
        last_progress_ms_ = now_ms;
    }
    output_bytes_ = std::max(output_bytes_, bytes);
}

StallWatch::State StallWatch::state(qint64 now_ms) const {
    const qint64 quiet = quiet_ms(now_ms);
    // Tested before warn_ms, because a quiet time this long has normally passed both limits.
    if (quiet >= limits_.end_ms) {
        return State::Ended;
    }
    if (quiet >= limits_.warn_ms) {
        return State::Silent;
    }
    return State::Progressing;
}

}  // namespace torvix
