#pragma once

#include "detect/segment_finding.h"

#include <QString>
#include <atomic>
#include <functional>
#include <vector>

namespace torvix {

// A file to look at: its path and its duration in seconds (the probe's MediaInfo::duration).
struct DetectInput {
    QString path;
    double duration = 0.0;
};

// Finds each file's opening and ending. Files of one folder form a series: their sound is
// fingerprinted over the head and tail windows (several files at once) and each file is compared
// with the others through an index of their fingerprints; a folder of one file
// is read alone (its chapters, then black and silent stretches). Boundaries are then refined to a
// silence, a black picture or a scene change nearby, several at once.
//
// Blocking: run it on a worker thread. `progress(done, total)` is called from that thread after
// each step (two per file). Returns one finding per file in the order of `files`, or nothing
// when `cancel` was set (every ffmpeg started is killed within ~20 ms and reaped).
using DetectProgress = std::function<void(int done, int total)>;

// How a series is gone through. The defaults are the program's; the other settings are the
// plain way (one ffmpeg after another, every pair compared), kept as the yardstick the index and
// the parallel children are measured and checked against.
struct DetectTuning {
    // ffmpeg children at once for the fingerprints and the boundary cues; 0: the default
    // (default_detect_workers()).
    int workers = 0;
    // Compare each file against an index of the others' fingerprints instead of every pair.
    bool use_index = true;
};

std::vector<SegmentFinding> detect_segments(const QString& ffmpeg,
                                            const std::vector<DetectInput>& files,
                                            const std::atomic<bool>& cancel,
                                            const DetectProgress& progress = {},
                                            const DetectTuning& tuning = {});

// The files grouped by folder (indexes into `files`), groups in the order of their first file.
std::vector<std::vector<std::size_t>> series_groups(const std::vector<DetectInput>& files);

// One folder's series (two files or more), and a file on its own. `step` is called after each
// step (two per file).
std::vector<SegmentFinding> detect_series(const QString& ffmpeg,
                                          const std::vector<DetectInput>& files,
                                          const std::atomic<bool>& cancel,
                                          const std::function<void()>& step,
                                          const DetectTuning& tuning = {});
SegmentFinding detect_single_file(const QString& ffmpeg, const DetectInput& file,
                                  const std::atomic<bool>& cancel,
                                  const std::function<void()>& step);

}  // namespace torvix
