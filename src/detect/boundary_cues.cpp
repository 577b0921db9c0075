/*
 * Moves a roughly known boundary onto a nearby event in the sound or picture. One ffmpeg run logs
 * silences, black stretches and scene changes around it, the log is parsed into times of the whole
 * file, and the refine functions then search those cues without touching the file again. They go
 * by a fixed order of cue kinds, and distance decides only within a kind. Cues outside the window
 * that was read cannot be found, so it should cover the boundary plus the reach on both sides.
 */
#include "detect/boundary_cues.h"

#include "ffmpeg/tool_child.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <limits>

namespace torvix {

namespace {

// A cue run prints a few lines per second of picture; the bound keeps a runaway child's log
// (about 1 MB) out of memory.
constexpr qsizetype MAX_CUE_LINES = 10000;

// Zero anywhere inside the interval, ends included: for 10 to 12, a t of 9.5 gives 0.5 and 13
// gives 1.
double distance_to(const Interval& i, double t) {
    if (t < i.start) {
        return i.start - t;
    }
    if (t > i.end) {
        return t - i.end;
    }
    return 0.0;
}

// Returns the point of the nearest interval closest to t: its near edge when t is outside, t
// itself when inside. An interval exactly `reach` away still counts, and of two equally near the
// first in the list wins.
std::optional<double> into_nearest(const std::vector<Interval>& intervals, double t, double reach) {
    const Interval* best = nullptr;
    double best_distance = std::numeric_limits<double>::infinity();
    for (const Interval& i : intervals) {
        const double d = distance_to(i, t);
        if (d <= reach && d < best_distance) {
            best = &i;
            best_distance = d;
        }
    }
    if (best == nullptr) {
        return std::nullopt;
    }
    return std::clamp(t, best->start, best->end);
}

}  // namespace

// The log level has to be info, because the filters report their findings at that level.
// blackdetect stands before select, which drops every frame that is not a scene change and would
// leave it almost nothing to look at; metadata then prints just the frames select let through. The
// null output discards the result, as only the log matters.
QStringList cue_args(const QString& path, double start, double length) {
    return {"-hide_banner",
            "-nostdin",
            "-loglevel",
            "info",
            "-ss",
            QString::number(start, 'f', 3),
            "-t",
            QString::number(length, 'f', 3),
            "-i",
            path,
            "-af",
            "silencedetect=noise=-50dB:d=0.15",
            "-vf",
            "blackdetect=d=0.1:pix_th=0.10,select='gt(scene,0.3)',metadata=print",
            "-f",
            "null",
            "-"};
}

BoundaryCues parse_cues(const QString& log, double start, double length) {
    // The optional minus sign accepts a time slightly before the window, which silencedetect can
    // print for a silence at its very start.
    static const QRegularExpression silence_start(QStringLiteral(R"(silence_start:\s*(-?[\d.]+))"));
    static const QRegularExpression silence_end(QStringLiteral(R"(silence_end:\s*(-?[\d.]+))"));
    static const QRegularExpression black(
        QStringLiteral(R"(black_start:\s*(-?[\d.]+)\s+black_end:\s*(-?[\d.]+))"));
    // The filter's name is part of the pattern, so a pts_time in some other filter's line is not
    // taken for a scene change.
    static const QRegularExpression scene(QStringLiteral(
        R"(Parsed_metadata_\d+ @ [^\]]*\]\s*frame:\s*\d+\s+pts:\s*-?\d+\s+pts_time:\s*(-?[\d.]+))"));
    BoundaryCues cues;
    // A plain pair, not an optional: GCC's -O3 flow analysis takes an optional's value for unset.
    bool silence_open = false;
    double silence_from = start;
    for (const QString& line : log.split(QLatin1Char('\n'))) {
        if (auto m = silence_start.match(line); m.hasMatch()) {
            silence_open = true;
            silence_from = start + m.captured(1).toDouble();
        } else if (auto m2 = silence_end.match(line); m2.hasMatch()) {
            const double end = start + m2.captured(1).toDouble();
            // An end without a start means the silence was already running when the window opened,
            // so it is taken from `start`. With start at 100, a logged 2.5 and 4 become 102.5 to
            // 104.
            cues.silences.push_back({silence_open ? silence_from : start, end});
            silence_open = false;
        } else if (auto m3 = black.match(line); m3.hasMatch()) {
            cues.blacks.push_back(
                {start + m3.captured(1).toDouble(), start + m3.captured(2).toDouble()});
        } else if (auto m4 = scene.match(line); m4.hasMatch()) {
            cues.scenes.push_back(start + m4.captured(1).toDouble());
        }
    }
    if (silence_open) {
        cues.silences.push_back({silence_from, start + length});
    }
    return cues;
}

std::optional<BoundaryCues> read_cues(const QString& ffmpeg, const QString& path, double start,
                                      double length, const std::atomic<bool>& cancel) {
    // The cues are ffmpeg's log lines: all of them, up to a bound a runaway child cannot pass.
    ToolChildOptions options;
    options.error_lines = MAX_CUE_LINES;
    const ToolChildRun run = run_tool_child(ffmpeg, cue_args(path, start, length), cancel, options);
    // Empty here means the run gave no usable answer; a run that finished but found nothing
    // returns a BoundaryCues with empty lists instead.
    if (run.cancelled || run.failed) {
        return std::nullopt;
    }
    return parse_cues(run.errors.join(QLatin1Char('\n')), start, length);
}

// The kind of cue outranks its distance: a silence 1.8 s away wins over a scene change 0.1 s away.
// A t already inside a silence keeps its time but is still reported as Silence.
RefinedBoundary refine_boundary(const BoundaryCues& cues, double t, double reach) {
    if (const auto s = into_nearest(cues.silences, t, reach)) {
        return {*s, CueKind::Silence};
    }
    if (const auto b = into_nearest(cues.blacks, t, reach)) {
        return {*b, CueKind::Black};
    }
    const double* nearest = nullptr;
    for (const double& s : cues.scenes) {
        if (std::abs(s - t) <= reach &&
            (nearest == nullptr || std::abs(s - t) < std::abs(*nearest - t))) {
            nearest = &s;
        }
    }
    if (nearest != nullptr) {
        return {*nearest, CueKind::Cut};
    }
    return {t, CueKind::None};
}

RefinedBoundary refine_shared_boundary(const BoundaryCues& cues, double t, double reach) {
    // The shortest black and silent stretch taken for a break (a fade through black).
    constexpr double MIN_BREAK_S = 0.1;
    if (const auto b = into_nearest(black_and_silent(cues, MIN_BREAK_S), t, reach)) {
        return {*b, CueKind::Black};
    }
    const double* cut = nullptr;
    for (const double& s : cues.scenes) {
        // The smaller limit applies: the default reach of 2 s is cut to 1 s, while a caller's 0.5
        // s stays 0.5 s.
        if (std::abs(s - t) <= std::min(reach, CUT_REACH_S) &&
            (cut == nullptr || std::abs(s - t) < std::abs(*cut - t))) {
            cut = &s;
        }
    }
    if (cut != nullptr) {
        return {*cut, CueKind::Cut};
    }
    // The full reach applies again here, so a cut 1.5 s away can still be chosen when no silence
    // or black stretch is in reach.
    return refine_boundary(cues, t, reach);
}

// Every silence is paired with every black stretch: silence 10 to 12 and black 11.5 to 13 give
// 11.5 to 12. A pair that doesn't overlap has a negative length and drops out as long as
// min_length is not negative.
std::vector<Interval> black_and_silent(const BoundaryCues& cues, double min_length) {
    std::vector<Interval> out;
    for (const Interval& s : cues.silences) {
        for (const Interval& b : cues.blacks) {
            const Interval both{std::max(s.start, b.start), std::min(s.end, b.end)};
            if (both.end - both.start >= min_length) {
                out.push_back(both);
            }
        }
    }
    // The pairs come out grouped by silence, so they are put in order of time; stretches that
    // overlap are not merged.
    std::sort(out.begin(), out.end(),
              [](const Interval& x, const Interval& y) { return x.start < y.start; });
    return out;
}

}  // namespace torvix
