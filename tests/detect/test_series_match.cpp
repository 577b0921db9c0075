/*
 * Pins down the arithmetic that turns one file's matches with the others into a single segment:
 * the median, the vote that needs half of the other files, the snapping to the file's edges, and
 * the count of matches that agree with the result. The vote and snapping cases sit on and just
 * beside their limits, so a changed comparison shows up. Everything works on plain numbers, with
 * no media involved.
 */
#include "detect/series_match.h"

#include <gtest/gtest.h>

namespace torvix {
namespace {

TEST(SeriesMatch, MedianTakesTheMiddleOrTheMeanOfTheTwoMiddles) {
    EXPECT_EQ(median_of({1.0}), 1.0);
    EXPECT_EQ(median_of({3.0, 1.0, 2.0}), 2.0);
    EXPECT_EQ(median_of({4.0, 1.0, 3.0, 2.0}), 2.5);
    EXPECT_EQ(median_of({10.0, 10.2, 55.0}), 10.2);  // one wild match does not move it
}

struct VoteCase {
    int matched;
    int others;
    bool found;
};

class HalfRule : public testing::TestWithParam<VoteCase> {};

TEST_P(HalfRule, AFileNeedsMatchesWithAtLeastHalfOfTheOthers) {
    const VoteCase& c = GetParam();
    std::vector<Segment> matches;
    for (int i = 0; i < c.matched; ++i) {
        // Starts step by 1 and ends by 2, so the two medians move differently: two matches give
        // {10, 100} and {11, 102}, hence {10.5, 101}.
        matches.push_back({10.0 + i, 100.0 + 2 * i});
    }
    const SeriesVote v = vote_segment(matches, c.others);
    EXPECT_EQ(v.matched, c.matched);
    ASSERT_EQ(v.segment.has_value(), c.found);
    if (c.found) {
        std::vector<double> s;
        std::vector<double> e;
        for (const Segment& m : matches) {
            s.push_back(m.start);
            e.push_back(m.end);
        }
        EXPECT_EQ(*v.segment, (Segment{median_of(s), median_of(e)}));
    }
}

// With an odd number of others, half is rounded up: 3 others need 2 matches and 7 need 4, while 4
// others need exactly 2.
INSTANTIATE_TEST_SUITE_P(Counts, HalfRule,
                         testing::Values(VoteCase{0, 3, false}, VoteCase{1, 3, false},
                                         VoteCase{2, 3, true}, VoteCase{1, 2, true},
                                         VoteCase{1, 1, true}, VoteCase{2, 4, true},
                                         VoteCase{1, 4, false}, VoteCase{3, 7, false},
                                         VoteCase{4, 7, true}));

TEST(SeriesMatch, SnappingToTheStartAndTheEnd) {
    struct Case {
        bool opening;
        Segment in;
        Segment out;
        bool snapped;
    };
    for (const Case& c : {
             Case{true, {4.9, 95.0}, {0.0, 95.0}, true},
             Case{true, {5.0, 95.0}, {0.0, 95.0}, true},
             Case{true, {5.1, 95.0}, {5.1, 95.0}, false},
             Case{true, {0.0, 95.0}, {0.0, 95.0}, true},
             Case{false, {1300.0, 1437.5}, {1300.0, 1440.0}, true},
             Case{false, {1300.0, 1437.0}, {1300.0, 1440.0}, true},
             Case{false, {1300.0, 1436.9}, {1300.0, 1436.9}, false},
         }) {
        // Begins as the opposite of the expected value, so a function that leaves the flag unset
        // fails.
        bool snapped = !c.snapped;
        const Segment got =
            c.opening ? snap_opening(c.in, snapped) : snap_ending(c.in, 1440.0, snapped);
        EXPECT_EQ(got, c.out) << c.in.start << "–" << c.in.end;
        EXPECT_EQ(snapped, c.snapped) << c.in.start << "–" << c.in.end;
    }
}

TEST(SeriesMatch, AgreementCountsMatchesWithinASecondAtBothEnds) {
    const std::vector<Segment> matches{
        {60.2, 150.3},  // agrees, off by 0.3
        {59.5, 149.9},  // agrees, off by 0.5
        {61.5, 150.0},  // start 1.5 s off
        {60.0, 151.2},  // end 1.2 s off
    };
    const Agreement a = agreement(matches, {60.0, 150.0}, false, false, 1440.0);
    EXPECT_EQ(a.count, 2);
    // The worst gap comes from the agreeing matches only: 0.5 from the second start, not the 1.5
    // or 1.2 of the rejected ones.
    EXPECT_NEAR(a.worst, 0.5, 1e-9);

    // Snapped to the start: a match that began within the snapping zone agrees at that end.
    const std::vector<Segment> early{{3.0, 90.2}, {0.0, 90.0}, {6.5, 90.0}};
    const Agreement s = agreement(early, {0.0, 90.0}, true, false, 1440.0);
    // {3.0, 90.2} counts although its start is 3 s off, and adds only its end gap of 0.2; a start
    // at 6.5 lies outside the 5 s zone.
    EXPECT_EQ(s.count, 2);
    EXPECT_NEAR(s.worst, 0.2, 1e-9);

    // Snapped to the end likewise.
    const std::vector<Segment> late{{1300.0, 1438.0}, {1300.3, 1435.0}};
    const Agreement e = agreement(late, {1300.0, 1440.0}, false, true, 1440.0);
    // 1438 lies within 3 s of 1440 and counts; 1435 does not.
    EXPECT_EQ(e.count, 1);
}

}  // namespace
}  // namespace torvix
