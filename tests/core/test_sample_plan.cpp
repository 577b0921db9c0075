// Where the samples that measure an output's size are taken from and what each stands for.
#include "core/sample_plan.h"

#include <gtest/gtest.h>

#include <numeric>
#include <ostream>

namespace torvix {
namespace {

struct PlanCase {
    const char* name;
    KeptSpan kept;
    SamplePolicy policy;
    bool whole;
    std::vector<SampleSpan> spans;
};

void PrintTo(const PlanCase& c, std::ostream* os) {
    *os << c.name;
}

class PlanTest : public ::testing::TestWithParam<PlanCase> {};

TEST_P(PlanTest, SpansAndWeights) {
    const PlanCase& c = GetParam();
    const SamplePlan plan = plan_samples(c.kept, c.policy);
    EXPECT_EQ(plan.whole, c.whole);
    ASSERT_EQ(plan.spans.size(), c.spans.size());
    for (std::size_t i = 0; i < c.spans.size(); ++i) {
        EXPECT_NEAR(plan.spans[i].start, c.spans[i].start, 1e-9) << "sample " << i;
        EXPECT_NEAR(plan.spans[i].length, c.spans[i].length, 1e-9) << "sample " << i;
        EXPECT_NEAR(plan.spans[i].weight, c.spans[i].weight, 1e-9) << "sample " << i;
    }
}

SamplePolicy policy(double secs, int min, int max, double per) {
    SamplePolicy p;
    p.sample_seconds = secs;
    p.min_samples = min;
    p.max_samples = max;
    p.seconds_per_sample = per;
    return p;
}

// `n` samples of `length` seconds, one in the middle of each of `n` equal slices from `start`.
std::vector<SampleSpan> centred(double start, double kept, int n, double length) {
    std::vector<SampleSpan> spans;
    const double slice = kept / n;
    for (int i = 0; i < n; ++i) {
        spans.push_back({start + slice * i + (slice - length) / 2.0, length, slice});
    }
    return spans;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlanTest,
    ::testing::Values(
        // One minute: six 2 s samples, one in the middle of each 10 s slice.
        PlanCase{"one_minute",
                 {0.0, 60.0},
                 {},
                 false,
                 {{4.0, 2.0, 10.0},
                  {14.0, 2.0, 10.0},
                  {24.0, 2.0, 10.0},
                  {34.0, 2.0, 10.0},
                  {44.0, 2.0, 10.0},
                  {54.0, 2.0, 10.0}}},
        // Five minutes: 2.5 % is 7.5 s; thirty samples cannot be had for it even at the shortest
        // (0.5 s, 1.2 s with the lead-in and lead-out), so six are taken.
        PlanCase{"five_minutes", {0.0, 300.0}, {}, false, centred(0.0, 300.0, 6, 0.5)},
        // The head cut moves every slice; each still stands for its own sixth.
        PlanCase{"after_a_head_cut", {10.0, 300.0}, {}, false, centred(10.0, 300.0, 6, 0.5)},
        // Ten minutes: 15 s buys twelve of the shortest.
        PlanCase{"ten_minutes", {0.0, 600.0}, {}, false, centred(0.0, 600.0, 12, 0.5)},
        // Two hours: thirty full 2 s samples are well within 2.5 %.
        PlanCase{"two_hours", {0.0, 7200.0}, {}, false, centred(0.0, 7200.0, 30, 2.0)},
        // Just long enough: the samples are half of the part.
        PlanCase{"twice_the_samples",
                 {0.0, 16.0},
                 {},
                 false,
                 {{1.0, 2.0, 4.0}, {5.0, 2.0, 4.0}, {9.0, 2.0, 4.0}, {13.0, 2.0, 4.0}}},
        // Shorter than twice the samples: encoded whole, from the kept start.
        PlanCase{"short_whole", {0.32, 15.9}, {}, true, {{0.32, 15.9, 15.9}}},
        PlanCase{"one_second", {0.0, 1.0}, {}, true, {{0.0, 1.0, 1.0}}},
        PlanCase{"unknown_length", {0.0, 0.0}, {}, false, {}},
        PlanCase{"negative_length", {0.0, -5.0}, {}, false, {}},
        // Short samples for short clips (the tests' and the bench's policies).
        PlanCase{"short_policy",
                 {1.0, 8.0},
                 policy(0.5, 4, 4, 100.0),
                 false,
                 {{1.75, 0.5, 2.0}, {3.75, 0.5, 2.0}, {5.75, 0.5, 2.0}, {7.75, 0.5, 2.0}}},
        PlanCase{
            "zero_sample_length", {0.0, 60.0}, policy(0.0, 4, 4, 10.0), true, {{0.0, 60.0, 60.0}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SamplePlan, CountGrowsWithLengthBetweenItsLimits) {
    EXPECT_EQ(sample_count(30.0), 4);
    EXPECT_EQ(sample_count(59.0), 5);
    EXPECT_EQ(sample_count(60.0), 6);
    EXPECT_EQ(sample_count(299.0), 29);
    EXPECT_EQ(sample_count(300.0), 30);
    EXPECT_EQ(sample_count(36000.0), 30);
}

// From two minutes on, what the samples encode (with their lead-in and lead-out) stays within
// the budget, the samples never shorter than the shortest and never fewer than the fewest (which
// may take a little more than the budget of a short file).
TEST(SamplePlan, LongFilesStayWithinTheBudget) {
    const SamplePolicy p;
    for (const double length : {120.0, 185.0, 300.0, 600.0, 1234.5, 7200.0, 36000.0}) {
        const SamplePlan plan = plan_samples({0.0, length});
        ASSERT_FALSE(plan.whole) << length;
        const double each = plan.spans.front().length + p.lead_in + p.lead_out;
        if (static_cast<int>(plan.spans.size()) > p.min_samples) {
            EXPECT_LE(each * static_cast<double>(plan.spans.size()), p.budget_share * length + 1e-9)
                << length;
        }
        EXPECT_GE(plan.spans.front().length, p.min_sample_seconds) << length;
        EXPECT_GE(static_cast<int>(plan.spans.size()), p.min_samples) << length;
    }
}

// For every length the slices tile the kept part exactly and each sample lies inside its own.
TEST(SamplePlan, SlicesCoverTheKeptPartAndHoldTheirSamples) {
    for (const double length : {24.0, 61.3, 300.0, 1234.5, 7200.0}) {
        const KeptSpan kept{2.5, length};
        const SamplePlan plan = plan_samples(kept);
        ASSERT_FALSE(plan.spans.empty());
        const double weights =
            std::accumulate(plan.spans.begin(), plan.spans.end(), 0.0,
                            [](double sum, const SampleSpan& s) { return sum + s.weight; });
        EXPECT_NEAR(weights, length, 1e-6) << length;
        double slice_start = kept.start;
        for (const SampleSpan& s : plan.spans) {
            EXPECT_GE(s.start, slice_start - 1e-9) << length;
            EXPECT_LE(s.start + s.length, slice_start + s.weight + 1e-9) << length;
            slice_start += s.weight;
        }
    }
}

TEST(SamplePlan, KeptSpanFollowsTheHeadAndTailCut) {
    BatchOptions o;
    EXPECT_EQ(kept_span(o, 60.0), (KeptSpan{0.0, 60.0}));
    o.encode.trim = true;
    o.encode.head_seconds = 5.0;
    o.encode.tail_seconds = 10.0;
    EXPECT_EQ(kept_span(o, 60.0), (KeptSpan{5.0, 45.0}));
    o.encode.trim_tail = false;
    EXPECT_EQ(kept_span(o, 60.0), (KeptSpan{5.0, 55.0}));
    // A cut that would consume the whole file is not applied.
    o.encode.head_seconds = 70.0;
    EXPECT_EQ(kept_span(o, 60.0), (KeptSpan{0.0, 60.0}));
    EXPECT_EQ(kept_span(o, 0.0), (KeptSpan{}));
}

// The plan in frames: lengths meant at 25 fps, stretched for slower sources.
const SamplePolicy IN_FRAMES{.frames_per_second = 25.0};

struct FramesCase {
    const char* name;
    KeptSpan kept;
    SourceFrames source;
    bool whole;
    std::vector<SampleSpan> spans;
};

void PrintTo(const FramesCase& c, std::ostream* os) {
    *os << c.name;
}

class FramesPlanTest : public ::testing::TestWithParam<FramesCase> {};

TEST_P(FramesPlanTest, SpansAndWeights) {
    const FramesCase& c = GetParam();
    const SamplePlan plan = plan_samples(c.kept, IN_FRAMES, c.source);
    EXPECT_EQ(plan.whole, c.whole);
    ASSERT_EQ(plan.spans.size(), c.spans.size());
    for (std::size_t i = 0; i < c.spans.size(); ++i) {
        EXPECT_NEAR(plan.spans[i].start, c.spans[i].start, 1e-9) << "sample " << i;
        EXPECT_NEAR(plan.spans[i].length, c.spans[i].length, 1e-9) << "sample " << i;
        EXPECT_NEAR(plan.spans[i].weight, c.spans[i].weight, 1e-9) << "sample " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FramesPlanTest,
    ::testing::Values(
        // At 25 fps and faster the seconds stand: the plan is the one in seconds.
        FramesCase{"one_minute_at_30fps",
                   {0.0, 60.0},
                   {30.0, 2.0},
                   false,
                   {{4.0, 2.0, 10.0},
                    {14.0, 2.0, 10.0},
                    {24.0, 2.0, 10.0},
                    {34.0, 2.0, 10.0},
                    {44.0, 2.0, 10.0},
                    {54.0, 2.0, 10.0}}},
        FramesCase{"ten_minutes_at_25fps",
                   {0.0, 600.0},
                   {25.0, 10.0},
                   false,
                   centred(0.0, 600.0, 12, 0.5)},
        // Five minutes at 10 fps are the frames of two minutes at 25: the budget holds, four
        // samples of the shortest length in frames (12.5 frames, 1.25 s) with leads of 10 and
        // 7.5 frames.
        FramesCase{"five_minutes_at_10fps",
                   {0.0, 300.0},
                   {10.0, 10.0},
                   false,
                   centred(0.0, 300.0, 4, 1.25)},
        // The head cut moves the stretched slices with it.
        FramesCase{"after_a_head_cut_at_10fps",
                   {3.0, 300.0},
                   {10.0, 10.0},
                   false,
                   centred(3.0, 300.0, 4, 1.25)},
        // A keyframe every second, shorter than the 1.25 s samples: each sample starts on a
        // whole second from the part's start (36.875 -> 37, 111.875 -> 112, ...), inside its
        // own slice.
        FramesCase{
            "sparse_keyframes_shorter_than_a_sample",
            {0.0, 300.0},
            {10.0, 1.0},
            false,
            {{37.0, 1.25, 75.0}, {112.0, 1.25, 75.0}, {187.0, 1.25, 75.0}, {262.0, 1.25, 75.0}}},
        // 90 s at 10 fps: nine samples of 50 frames with their leads would encode more than
        // half of it: encoded whole (900 frames, fewer than a 25 fps clip of 40 s).
        FramesCase{"surveillance_at_10fps", {0.0, 90.0}, {10.0, 10.0}, true, {{0.0, 90.0, 90.0}}},
        // At 2.3 fps a minute holds 138 frames: fewer than the samples would need, encoded whole.
        FramesCase{"slides_at_2_3fps", {0.0, 60.0}, {2.3, 5.2}, true, {{0.0, 60.0, 60.0}}},
        // Samples of enough frames, with their leads, would encode more than half of 45 s at
        // 10 fps (4 x 6.75 s): the file is encoded whole.
        FramesCase{"more_than_half_at_10fps", {0.0, 45.0}, {10.0, 10.0}, true, {{0.0, 45.0, 45.0}}},
        FramesCase{"very_short_at_10fps", {0.5, 1.2}, {10.0, 0.0}, true, {{0.5, 1.2, 1.2}}},
        // An unknown rate: seconds alone.
        FramesCase{"unknown_rate", {0.0, 60.0}, {0.0, 0.0}, false, centred(0.0, 60.0, 6, 2.0)},
        FramesCase{"unknown_length", {0.0, 0.0}, {10.0, 10.0}, false, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// For every rate and length: the slices tile the part, each sample lies in its slice and holds
// at least the frames its seconds hold at 25 fps (the shortest sample's at the least), and from
// the budget's threshold on (counted in frames) what the samples encode with their leads stays
// within the budget unless the fewest samples already take more.
TEST(SamplePlan, FramesHeldAndCostCappedAtEveryRate) {
    const SamplePolicy& p = IN_FRAMES;
    for (const double fps : {2.3, 5.0, 10.0, 15.0, 24.0, 25.0, 30.0, 60.0}) {
        for (const double length : {30.0, 90.0, 300.0, 1800.0, 7200.0, 36000.0}) {
            const KeptSpan kept{1.0, length};
            const SamplePlan plan = plan_samples(kept, p, {fps, 10.0});
            ASSERT_FALSE(plan.spans.empty()) << fps << " fps, " << length << " s";
            if (plan.whole) {
                EXPECT_EQ(plan.spans.size(), 1u);
                EXPECT_EQ(plan.spans.front(), (SampleSpan{1.0, length, length}));
                continue;
            }
            const double k = std::max(1.0, 25.0 / fps);
            double slice_start = kept.start;
            double encoded = 0.0;
            for (const SampleSpan& s : plan.spans) {
                EXPECT_GE(s.length * fps, p.min_sample_seconds * std::min(fps, 25.0) - 1e-9)
                    << fps << " fps, " << length << " s";
                EXPECT_GE(s.start, slice_start - 1e-9) << fps << " fps, " << length << " s";
                EXPECT_LE(s.start + s.length, slice_start + s.weight + 1e-9)
                    << fps << " fps, " << length << " s";
                slice_start += s.weight;
                encoded += s.length + (p.lead_in + p.lead_out) * k;
            }
            EXPECT_NEAR(slice_start, kept.start + length, 1e-6) << fps << " fps, " << length;
            const bool budgeted = length / k >= p.budget_from;
            if (budgeted && static_cast<int>(plan.spans.size()) > p.min_samples) {
                EXPECT_LE(encoded, p.budget_share * length + 1e-6)
                    << fps << " fps, " << length << " s";
            }
            // Stretched plans never encode more than their share of the part.
            if (k > 1.0) {
                EXPECT_LE(encoded, p.whole_share * length + 1e-9) << fps << " fps, " << length;
            }
        }
    }
}

TEST(SamplePlan, StretchFollowsTheRateAndThePolicy) {
    EXPECT_DOUBLE_EQ(stretch(IN_FRAMES, 10.0), 2.5);
    EXPECT_DOUBLE_EQ(stretch(IN_FRAMES, 2.5), 10.0);
    EXPECT_DOUBLE_EQ(stretch(IN_FRAMES, 25.0), 1.0);
    EXPECT_DOUBLE_EQ(stretch(IN_FRAMES, 60.0), 1.0);
    EXPECT_DOUBLE_EQ(stretch(IN_FRAMES, 0.0), 1.0);
    EXPECT_DOUBLE_EQ(stretch(SamplePolicy{}, 10.0), 1.0);
}

// Two kept stretches at 10 fps (400 s, the frames of 160 s at 25): the stretched samples are
// placed inside the stretches.
TEST(SamplePlan, FramesPlanOverKeptStretches) {
    const std::vector<Segment> spans{{0.0, 200.0}, {260.0, 460.0}};
    const SamplePlan plan = plan_samples(spans, IN_FRAMES, {10.0, 10.0});
    ASSERT_FALSE(plan.whole);
    ASSERT_EQ(plan.spans.size(), 4u);
    for (const SampleSpan& s : plan.spans) {
        EXPECT_NEAR(s.length, 1.25, 1e-9);
        const bool inside = (s.start >= 0.0 && s.start + s.length <= 200.0 + 1e-9) ||
                            (s.start >= 260.0 - 1e-9 && s.start + s.length <= 460.0 + 1e-9);
        EXPECT_TRUE(inside) << s.start;
    }
}

}  // namespace
}  // namespace torvix
