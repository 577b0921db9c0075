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

INSTANTIATE_TEST_SUITE_P(
    Cases, PlanTest,
    ::testing::Values(
        // One minute: four 3 s samples, one in the middle of each 15 s quarter.
        PlanCase{"one_minute",
                 {0.0, 60.0},
                 {},
                 false,
                 {{6.0, 3.0, 15.0}, {21.0, 3.0, 15.0}, {36.0, 3.0, 15.0}, {51.0, 3.0, 15.0}}},
        // Five minutes: four samples shortened to 2 s (2.5 % would be 1.875 s each).
        PlanCase{"five_minutes",
                 {0.0, 300.0},
                 {},
                 false,
                 {{36.5, 2.0, 75.0}, {111.5, 2.0, 75.0}, {186.5, 2.0, 75.0}, {261.5, 2.0, 75.0}}},
        // The head cut moves every slice; each still stands for its own quarter.
        PlanCase{"after_a_head_cut",
                 {10.0, 300.0},
                 {},
                 false,
                 {{46.5, 2.0, 75.0}, {121.5, 2.0, 75.0}, {196.5, 2.0, 75.0}, {271.5, 2.0, 75.0}}},
        // Ten minutes: one sample a 100 s, 2.5 s each.
        PlanCase{"ten_minutes",
                 {0.0, 600.0},
                 {},
                 false,
                 {{48.75, 2.5, 100.0},
                  {148.75, 2.5, 100.0},
                  {248.75, 2.5, 100.0},
                  {348.75, 2.5, 100.0},
                  {448.75, 2.5, 100.0},
                  {548.75, 2.5, 100.0}}},
        // Two hours: twelve full 3 s samples are well within 2.5 %.
        PlanCase{"two_hours",
                 {0.0, 7200.0},
                 {},
                 false,
                 {{298.5, 3.0, 600.0},
                  {898.5, 3.0, 600.0},
                  {1498.5, 3.0, 600.0},
                  {2098.5, 3.0, 600.0},
                  {2698.5, 3.0, 600.0},
                  {3298.5, 3.0, 600.0},
                  {3898.5, 3.0, 600.0},
                  {4498.5, 3.0, 600.0},
                  {5098.5, 3.0, 600.0},
                  {5698.5, 3.0, 600.0},
                  {6298.5, 3.0, 600.0},
                  {6898.5, 3.0, 600.0}}},
        // Just long enough: the samples are half of the part.
        PlanCase{"twice_the_samples",
                 {0.0, 24.0},
                 {},
                 false,
                 {{1.5, 3.0, 6.0}, {7.5, 3.0, 6.0}, {13.5, 3.0, 6.0}, {19.5, 3.0, 6.0}}},
        // Shorter than twice the samples: encoded whole, from the kept start.
        PlanCase{"short_whole", {0.32, 23.9}, {}, true, {{0.32, 23.9, 23.9}}},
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
    EXPECT_EQ(sample_count(399.0), 4);
    EXPECT_EQ(sample_count(500.0), 5);
    EXPECT_EQ(sample_count(1199.0), 11);
    EXPECT_EQ(sample_count(1440.0), 12);
    EXPECT_EQ(sample_count(36000.0), 12);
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
    o.trim = true;
    o.head_seconds = 5.0;
    o.tail_seconds = 10.0;
    EXPECT_EQ(kept_span(o, 60.0), (KeptSpan{5.0, 45.0}));
    o.trim_tail = false;
    EXPECT_EQ(kept_span(o, 60.0), (KeptSpan{5.0, 55.0}));
    // A cut that would consume the whole file is not applied.
    o.head_seconds = 70.0;
    EXPECT_EQ(kept_span(o, 60.0), (KeptSpan{0.0, 60.0}));
    EXPECT_EQ(kept_span(o, 0.0), (KeptSpan{}));
}

}  // namespace
}  // namespace torvix
