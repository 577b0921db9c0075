#pragma once

#include "detect/detect_note.h"

#include <QString>
#include <QStringList>
#include <atomic>
#include <optional>
#include <vector>

namespace torvix {

// How far a boundary found from the sound may move to a cue.
inline constexpr double REFINE_REACH_S = 2.0;

struct Interval {
    double start = 0.0;
    double end = 0.0;
    bool operator==(const Interval&) const = default;
};

// What ffmpeg saw around a boundary, in seconds of the file: silences (silencedetect), black
// pictures (blackdetect) and scene changes (select on the scene score, printed by metadata).
struct BoundaryCues {
    std::vector<Interval> silences;
    std::vector<Interval> blacks;
    std::vector<double> scenes;
    bool operator==(const BoundaryCues&) const = default;
};

// The ffmpeg arguments that print the cues of `length` seconds from `start`: one run, the sound
// and the picture filtered side by side.
QStringList cue_args(const QString& path, double start, double length);

// Reads the cues out of that run's error channel. Times are relative to the window; `start` is
// added. A silence or black stretch still open when the window ends closes at start + length.
BoundaryCues parse_cues(const QString& log, double start, double length);

// Runs ffmpeg over `length` seconds from `start` and parses its cues; empty when it failed or
// was cancelled.
std::optional<BoundaryCues> read_cues(const QString& ffmpeg, const QString& path, double start,
                                      double length, const std::atomic<bool>& cancel);

// Where a boundary at `t` moves: into the nearest silence within `reach` (the instant of it
// closest to t), else into the nearest black stretch, else to the nearest scene change; else it
// stays. `cue` is what it moved to, None when it stayed.
struct RefinedBoundary {
    double time = 0.0;
    CueKind cue = CueKind::None;
};
RefinedBoundary refine_boundary(const BoundaryCues& cues, double t, double reach = REFINE_REACH_S);

// How far from a boundary found from the sound a cut of the picture may lie and still be where
// the sound changes: the shared sound's edges come out within a few tenths of a second of it.
inline constexpr double CUT_REACH_S = 1.0;

// Where a boundary found from the sound shared by several files moves: into a stretch both black
// and silent within `reach`; else onto the scene change nearest t within CUT_REACH_S, where
// picture and sound change together (a pause near a song's hard cut is a gap between the first
// or last words, not the break); else as refine_boundary().
RefinedBoundary refine_shared_boundary(const BoundaryCues& cues, double t,
                                       double reach = REFINE_REACH_S);

// Stretches both black and silent (their overlaps) of at least `min_length` seconds.
std::vector<Interval> black_and_silent(const BoundaryCues& cues, double min_length);

}  // namespace torvix
