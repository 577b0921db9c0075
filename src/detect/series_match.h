#pragma once

#include "detect/segment_finding.h"

#include <optional>
#include <vector>

namespace torvix {

// The shortest opening and ending a series match may report, in seconds.
inline constexpr double MIN_OPENING_S = 15.0;
inline constexpr double MIN_ENDING_S = 10.0;
// An opening that starts this close to the file's start begins at 0; an ending that stops this
// close to the end runs to the end.
inline constexpr double OPENING_SNAP_S = 5.0;
inline constexpr double ENDING_SNAP_S = 3.0;
// Boundaries of two matches closer than this agree.
inline constexpr double AGREE_S = 1.0;

// The middle value; the mean of the two middle ones for an even count. `v` must not be empty.
double median_of(std::vector<double> v);

// What the matches of one file against the `others` files of its series say about its segment:
// none when it matched fewer than half of them, otherwise the median of the matches' starts and
// of their ends.
struct SeriesVote {
    std::optional<Segment> segment;
    int matched = 0;  // others with a shared stretch
    int others = 0;
};
SeriesVote vote_segment(const std::vector<Segment>& matches, int others);

// The snapping rules. `snapped` says whether the boundary moved to the file's start or end.
Segment snap_opening(Segment s, bool& snapped);
Segment snap_ending(Segment s, double duration, bool& snapped);

// How many matches agree with the final segment within AGREE_S at both boundaries (a boundary
// snapped to the start or end agrees with a match that lies in the same snapping zone), and the
// largest difference among those that agree.
struct Agreement {
    int count = 0;
    double worst = 0.0;
};
Agreement agreement(const std::vector<Segment>& matches, const Segment& final_segment,
                    bool start_snapped, bool end_snapped, double duration);

}  // namespace torvix
