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

}  // namespace
}  // namespace torvix
