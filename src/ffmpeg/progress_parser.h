#pragma once

#include <QString>
#include <QStringList>
#include <deque>
#include <optional>

namespace torvix {

inline constexpr int ERROR_LINES_KEPT = 40;
inline constexpr int ERROR_LINES_SHOWN = 8;

// Reads the lines of ffmpeg's merged output (the -progress key=value stream plus error
// messages): progress fractions, the last speed, and a capped buffer of error lines.
class ProgressParser {
public:
    enum class Kind { Empty, Progress, Speed, KeyValue, Error };

    struct Line {
        Kind kind = Kind::Empty;
        std::optional<double> fraction;  // Progress with a known duration: 0..1
        QString text;                    // Error: the line as printed
    };

    explicit ProgressParser(double duration) : duration_(duration) {}

    // Progress by the frames encoded out of `expected` instead of by output time: a VP9 first
    // pass writes statistics only and its output time stays at zero. 0 goes back to the time.
    void count_frames(double expected) { frames_expected_ = expected; }

    // Classifies one line (line ends already removed or still present).
    Line feed(const QString& raw);

    double last_speed() const { return speed_; }
    // Whether an output time past zero was read, with or without a known duration: ffmpeg has
    // written media.
    bool wrote_output() const { return wrote_output_; }
    // The furthest output time read, in seconds (0 when none was): at the end, how much media
    // ffmpeg wrote.
    double output_seconds() const { return output_us_ / 1'000'000.0; }
    const std::deque<QString>& error_lines() const { return errors_; }
    // The last `n` error lines joined by line feeds and trimmed.
    QString tail(int n = ERROR_LINES_SHOWN) const;

private:
    double duration_;
    double frames_expected_ = 0.0;
    double speed_ = 0.0;
    bool wrote_output_ = false;
    double output_us_ = 0.0;
    std::deque<QString> errors_;
};

}  // namespace torvix
