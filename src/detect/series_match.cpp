/*
 * Reduces the stretches one file shares with its series to a single segment, moves boundaries near
 * the file's edges onto them, and counts the matches that support the result. The flags set by the
 * two snap functions are what agreement takes, so a match is judged by the same zones that moved
 * the boundary.
 */
#include "detect/series_match.h"

#include <algorithm>
#include <cmath>

namespace torvix {

double median_of(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

SeriesVote vote_segment(const std::vector<Segment>& matches, int others) {
    SeriesVote v;
    v.matched = static_cast<int>(matches.size());
    v.others = others;
    // Doubling keeps the half exact for odd counts: of 5 others, 2 matches give 4 < 5 and no
    // segment, 3 give 6 and a vote.
    if (matches.empty() || others <= 0 || v.matched * 2 < others) {
        return v;
    }
    std::vector<double> starts;
    std::vector<double> ends;
    for (const Segment& m : matches) {
        starts.push_back(m.start);
        ends.push_back(m.end);
    }
    // The medians are taken separately, so the segment may equal none of the matches.
    v.segment = Segment{median_of(starts), median_of(ends)};
    return v;
}

Segment snap_opening(Segment s, bool& snapped) {
    snapped = s.start <= OPENING_SNAP_S;
    if (snapped) {
        s.start = 0.0;
    }
    return s;
}

Segment snap_ending(Segment s, double duration, bool& snapped) {
    snapped = s.end >= duration - ENDING_SNAP_S;
    if (snapped) {
        s.end = duration;
    }
    return s;
}

Agreement agreement(const std::vector<Segment>& matches, const Segment& final_segment,
                    bool start_snapped, bool end_snapped, double duration) {
    Agreement a;
    for (const Segment& m : matches) {
        // Without this case a match starting at 4.0 s would differ from a start snapped to 0 by
        // 4.0 and not count.
        const double ds = start_snapped && m.start <= OPENING_SNAP_S
                              ? 0.0
                              : std::abs(m.start - final_segment.start);
        const double de = end_snapped && m.end >= duration - ENDING_SNAP_S
                              ? 0.0
                              : std::abs(m.end - final_segment.end);
        if (ds <= AGREE_S && de <= AGREE_S) {
            ++a.count;
            a.worst = std::max({a.worst, ds, de});
        }
    }
    return a;
}

}  // namespace torvix
