// What a file keeps once its own cuts and the batch's head and tail are taken off, the samples
// laid over several kept spans, and how the cuts read on screen.
#include "core/batch_options.h"
#include "core/file_cuts.h"
#include "core/sample_plan.h"
#include "table/label_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace torvix {
namespace {

using Spans = std::vector<Segment>;

struct KeptCase {
    const char* name;
    std::optional<FileCuts> own;
    double batch_head = 0.0;  // with a batch cut ("去片头片尾" on) when either is positive
    double batch_tail = 0.0;
    bool fast_cut = false;
    Spans expected;
};

void PrintTo(const KeptCase& c, std::ostream* os) {
    *os << c.name;
}

constexpr double DURATION = 100.0;
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

FileCuts opening(double a, double b) {
    return {Segment{a, b}, std::nullopt};
}
FileCuts ending(double t) {
    return {std::nullopt, t};
}
FileCuts both(double a, double b, double t) {
    return {Segment{a, b}, t};
}

class KeptSpansTest : public ::testing::TestWithParam<KeptCase> {};

TEST_P(KeptSpansTest, KeepsWhatIsLeftOfTheFile) {
    const KeptCase& c = GetParam();
    BatchOptions o;
    if (c.batch_head > 0 || c.batch_tail > 0) {
        o.encode.trim = true;
        o.encode.head_seconds = c.batch_head;
        o.encode.tail_seconds = c.batch_tail;
    }
    o.encode.own_cuts = c.own;
    if (c.fast_cut) {
        // Compression off: the file's own cuts make it a fast cut, as the batch's would.
        o.encode.compress = false;
        ASSERT_EQ(run_mode(o), RunMode::FastCut);
    }
    const Spans spans = kept_spans(o, DURATION);
    ASSERT_EQ(spans.size(), c.expected.size());
    for (size_t i = 0; i < spans.size(); ++i) {
        EXPECT_NEAR(spans[i].start, c.expected[i].start, 1e-9) << "span " << i;
        EXPECT_NEAR(spans[i].end, c.expected[i].end, 1e-9) << "span " << i;
    }
    // The length every estimate, budget and output check works from is the spans' total.
    const double total = kept_total(c.expected);
    if (total < DURATION) {
        ASSERT_TRUE(trimmed_length(o, DURATION).has_value());
        EXPECT_NEAR(*trimmed_length(o, DURATION), total, 1e-9);
    } else {
        EXPECT_FALSE(trimmed_length(o, DURATION).has_value());
    }
    EXPECT_NEAR(effective_duration(DURATION, o), total, 1e-9);
    EXPECT_NEAR(kept_span(o, DURATION).length, total, 1e-9);
    EXPECT_NEAR(kept_span(o, DURATION).start, c.expected.front().start, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Cuts, KeptSpansTest,
    ::testing::Values(
        KeptCase{"nothing_cut", std::nullopt, 0, 0, false, {{0, 100}}},
        KeptCase{"batch_only", std::nullopt, 5, 10, false, {{5, 90}}},
        KeptCase{"opening_at_zero_is_a_head", opening(0, 30), 0, 0, false, {{30, 100}}},
        KeptCase{
            "opening_a_hair_after_zero_is_a_head", opening(0.04, 30), 0, 0, false, {{30, 100}}},
        KeptCase{"own_head_replaces_batch_head", opening(0, 30), 5, 10, false, {{30, 90}}},
        KeptCase{"cold_open_middle_removed", opening(20, 50), 0, 0, false, {{0, 20}, {50, 100}}},
        KeptCase{"cold_open_with_batch_head_and_tail",
                 opening(20, 50),
                 5,
                 10,
                 false,
                 {{5, 20}, {50, 90}}},
        KeptCase{"ending_alone", ending(80), 0, 0, false, {{0, 80}}},
        KeptCase{
            "own_ending_replaces_batch_tail_keeps_batch_head", ending(80), 5, 10, false, {{5, 80}}},
        KeptCase{"head_and_ending", both(0, 30, 80), 0, 0, false, {{30, 80}}},
        KeptCase{"cold_open_and_ending", both(20, 50, 80), 0, 0, false, {{0, 20}, {50, 80}}},
        // Overlaps: the opening runs into the ending, or the batch head into the opening.
        KeptCase{"opening_overlapping_ending", both(20, 90, 80), 0, 0, false, {{0, 20}}},
        KeptCase{"batch_head_inside_opening", opening(3, 50), 5, 0, false, {{50, 100}}},
        // Past the file's end: clamped to it.
        KeptCase{"opening_past_the_end", opening(40, 500), 0, 0, false, {{0, 40}}},
        KeptCase{"ending_past_the_end", ending(150), 0, 0, false, {{0, 100}}},
        // Nothing left: not applied, as with the batch's cut.
        KeptCase{"cuts_consuming_everything", both(0, 60, 50), 0, 0, false, {{0, 100}}},
        // Refused parts: an empty or reversed opening, a negative or NaN time.
        KeptCase{"reversed_opening_ignored", opening(50, 20), 0, 0, false, {{0, 100}}},
        KeptCase{"nan_ending_ignored_batch_tail_applies",
                 FileCuts{Segment{0, 10}, NaN},
                 0,
                 10,
                 false,
                 {{10, 90}}},
        KeptCase{"negative_ending_ignored", ending(-5), 0, 0, false, {{0, 100}}},
        // The stream copy cannot take out a middle stretch: only the head and tail go.
        KeptCase{"fast_cut_keeps_middle", both(20, 50, 80), 0, 0, true, {{0, 80}}},
        KeptCase{"fast_cut_own_head", both(0, 30, 80), 0, 0, true, {{30, 80}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(KeptSpans, NothingForAnUnknownDuration) {
    BatchOptions o;
    o.encode.own_cuts = opening(20, 50);
    EXPECT_TRUE(kept_spans(o, 0.0).empty());
    EXPECT_TRUE(kept_spans(o, NaN).empty());
    EXPECT_EQ(effective_duration(0.0, o), 0.0);
}

TEST(KeptSpans, FastCutSaysWhenItKeepsTheMiddleOpening) {
    BatchOptions o;
    o.encode.compress = false;
    o.encode.own_cuts = opening(20, 50);
    // A middle opening alone gives a stream copy nothing to cut: no whole copy of the file.
    EXPECT_EQ(run_mode(o), RunMode::Nothing);
    EXPECT_FALSE(fast_cut_keeps_opening(o));
    o.encode.own_cuts = both(20, 50, 80);
    EXPECT_EQ(run_mode(o), RunMode::FastCut);
    EXPECT_TRUE(fast_cut_keeps_opening(o));
    o.encode.own_cuts = opening(20, 50);
    o.encode.trim = true;  // the batch's head and tail are cut; the middle opening stays
    o.encode.head_seconds = 0.32;
    o.encode.tail_seconds = 0.56;
    EXPECT_EQ(run_mode(o), RunMode::FastCut);
    EXPECT_TRUE(fast_cut_keeps_opening(o));
    o.encode.trim = false;
    o.encode.own_cuts = opening(0, 50);  // a head: the copy cuts it
    EXPECT_FALSE(fast_cut_keeps_opening(o));
    o.encode.compress = true;
    o.encode.own_cuts = opening(20, 50);
    EXPECT_FALSE(fast_cut_keeps_opening(o));
}

TEST(SamplesOverSpans, EverySampleLiesInsideOneKeptSpanAndWeightsCoverTheTotal) {
    const Spans spans{{0, 200}, {290, 1000}};
    const SamplePlan plan = plan_samples(spans);
    ASSERT_FALSE(plan.whole);
    ASSERT_GT(plan.spans.size(), 4u);
    double weight = 0.0;
    for (const SampleSpan& s : plan.spans) {
        weight += s.weight;
        const bool inside = std::any_of(spans.begin(), spans.end(), [&s](const Segment& k) {
            return s.start >= k.start - 1e-9 && s.start + s.length <= k.end + 1e-9;
        });
        EXPECT_TRUE(inside) << "sample at " << s.start << " runs into the removed stretch";
    }
    EXPECT_NEAR(weight, kept_total(spans), 1e-6);
}

TEST(SamplesOverSpans, ShortSpansAreEncodedWholeEachOnItsOwn) {
    const Spans spans{{0, 4}, {6, 10}};
    const SamplePlan plan = plan_samples(spans);
    ASSERT_TRUE(plan.whole);
    ASSERT_EQ(plan.spans.size(), 2u);
    EXPECT_EQ(plan.spans[0], (SampleSpan{0, 4, 4}));
    EXPECT_EQ(plan.spans[1], (SampleSpan{6, 4, 4}));
}

TEST(CutsText, NamesEachPartAsTheRowShowsIt) {
    EXPECT_EQ(cuts_text(both(0, 90, 1330)), QStringLiteral("本文件片头 0:00–1:30，片尾 22:10 起"));
    EXPECT_EQ(cuts_text(opening(42.5, 132)), QStringLiteral("本文件片头 0:42.5–2:12"));
    EXPECT_EQ(cuts_text(ending(3723)), QStringLiteral("本文件片尾 1:02:03 起"));
}

}  // namespace
}  // namespace torvix
