/*
 * Sorts ffmpeg output lines into progress, speed, other key=value pairs and errors. feed() tries
 * the patterns in that order, and a line that none of them claims is kept as an error. Along the
 * way it updates the speed, the furthest output time and the error buffer, which the accessors and
 * tail() read afterwards.
 */
#include "ffmpeg/progress_parser.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace torvix {

namespace {

const QRegularExpression& OUT_TIME_RE() {
    // Both keys carry microseconds, out_time_ms too despite its name, so one conversion serves
    // them.
    static const QRegularExpression re(QStringLiteral(R"(out_time_(?:us|ms)=(\d+))"));
    return re;
}
const QRegularExpression& FRAME_RE() {
    static const QRegularExpression re(QStringLiteral(R"(^frame=\s*(\d+)$)"));
    return re;
}
const QRegularExpression& SPEED_RE() {
    static const QRegularExpression re(QStringLiteral(R"(speed=\s*([\d.]+)\s*x)"));
    return re;
}
const QRegularExpression& KV_RE() {
    static const QRegularExpression re(QStringLiteral(R"(^[a-z_0-9]+=)"));
    return re;
}

}  // namespace

ProgressParser::Line ProgressParser::feed(const QString& raw) {
    QString line = raw;
    while (line.endsWith(QLatin1Char('\n')) || line.endsWith(QLatin1Char('\r'))) {
        line.chop(1);
    }
    if (line.isEmpty()) {
        return {};
    }
    const auto time = OUT_TIME_RE().match(line);
    if (time.hasMatch()) {
        bool ok = false;
        const double us = time.captured(1).toDouble(&ok);
        if (ok && std::isfinite(us) && us > 0.0) {
            wrote_output_ = true;
            // Keeps the maximum, so a lower time reported later does not shrink output_seconds().
            output_us_ = std::max(output_us_, us);
        }
        // When frames are counted or the duration is 0, the time is still recorded above, but the
        // line falls through and ends as KeyValue.
        if (duration_ != 0.0 && !(frames_expected_ > 0.0)) {
            Line out{Kind::Progress, std::nullopt, {}};
            if (ok && std::isfinite(us)) {
                // 5000000 microseconds of a 20 second duration give 0.25; times past the duration
                // are held at 1.
                out.fraction = std::clamp(us / 1'000'000.0 / duration_, 0.0, 1.0);
            }
            return out;
        }
    }
    if (frames_expected_ > 0.0) {
        if (const auto m = FRAME_RE().match(line); m.hasMatch()) {
            return {Kind::Progress,
                    std::clamp(m.captured(1).toDouble() / frames_expected_, 0.0, 1.0),
                    {}};
        }
    }
    // Must run before the general key=value test, which would also match "speed=". A value without
    // a number, such as "speed=N/A", goes on to that test and leaves speed_ unchanged.
    if (const auto m = SPEED_RE().match(line); m.hasMatch()) {
        bool ok = false;
        const double v = m.captured(1).toDouble(&ok);
        if (ok && std::isfinite(v)) {
            speed_ = v;
        }
        return {Kind::Speed, std::nullopt, {}};
    }
    if (KV_RE().match(line).hasMatch()) {
        return {Kind::KeyValue, std::nullopt, {}};
    }
    errors_.push_back(line);
    while (errors_.size() > static_cast<size_t>(ERROR_LINES_KEPT)) {
        errors_.pop_front();
    }
    return {Kind::Error, std::nullopt, line};
}

QString ProgressParser::tail(int n) const {
    QStringList lines;
    // With 40 lines kept and n = 8 this starts at index 32; with fewer than n it starts at 0.
    const size_t from = errors_.size() > static_cast<size_t>(n) ? errors_.size() - n : 0;
    for (size_t i = from; i < errors_.size(); ++i) {
        lines << errors_[i];
    }
    return lines.join(QLatin1Char('\n')).trimmed();
}

}  // namespace torvix
