// The CRF search on synthetic quality curves: where it lands, how many probes it takes, and
// what it does when no CRF in the range meets the target or every CRF exceeds it.
#include "core/crf_search.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>

namespace torvix {
namespace {

using Curve = std::function<double(int crf)>;

struct CurveCase {
    const char* name;
    Curve curve;
    double target;
    int start;
    CrfSearchEnd end;
    int expected_crf;  // the highest CRF whose score reaches the target (or the fallback)
    double full_score = 1.0;
};

void PrintTo(const CurveCase& c, std::ostream* os) {
    *os << c.name;
}

// A straight SSIM line, a curve that bends down faster at high CRFs (as real content does),
// a VMAF curve that bends the other way, and one with a flat stretch.
double line(int crf) {
    return 1.0 - 0.0035 * crf;
}
double bent(int crf) {
    return 1.0 - 0.000735 * std::exp(0.157 * crf);
}
double steep_vmaf(int crf) {
    return 99.0 - 0.06 * (crf - 10) * (crf - 10);
}
double plateau(int crf) {
    return crf <= 24 ? 0.99 : 0.99 - 0.006 * (crf - 24);
}

class CrfSearchCurves : public ::testing::TestWithParam<CurveCase> {};

TEST_P(CrfSearchCurves, LandsOnTheHighestPassingCrfWithinFiveProbes) {
    const CurveCase& c = GetParam();
    CrfSearchGoal goal;
    goal.target = c.target;
    goal.tolerance = 0.0;  // only a bracket ends the search: the answer must be exact
    goal.start = c.start;
    goal.full_score = c.full_score;
    int calls = 0;
    const auto r = search_crf(goal, [&](int crf) -> std::optional<double> {
        ++calls;
        EXPECT_GE(crf, CRF_MIN);
        EXPECT_LE(crf, CRF_MAX);
        return c.curve(crf);
    });
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->end, c.end);
    EXPECT_EQ(r->crf, c.expected_crf);
    EXPECT_DOUBLE_EQ(r->score, c.curve(r->crf));
    EXPECT_LE(calls, MAX_QUALITY_PROBES);
    EXPECT_EQ(static_cast<int>(r->points.size()), calls);
    // No CRF is measured twice.
    for (std::size_t i = 0; i < r->points.size(); ++i) {
        for (std::size_t j = i + 1; j < r->points.size(); ++j) {
            EXPECT_NE(r->points[i].crf, r->points[j].crf);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CrfSearchCurves,
    ::testing::Values(
        // line: 0.9055 at 27, 0.9020 at 28: a target between two probes.
        CurveCase{"line, target between CRFs", line, 0.9040, 27, CrfSearchEnd::Met, 27},
        CurveCase{"line, start far above", line, 0.9295, 30, CrfSearchEnd::Met, 20},
        CurveCase{"line, start far below", line, 0.8850, 18, CrfSearchEnd::Met, 32},
        CurveCase{"line, target exactly on a CRF", line, line(25), 27, CrfSearchEnd::Met, 25},
        // bent (fitted to a measured SSIM curve): 0.9728 at 23, 0.9628 at 25, 0.9564 at 26,
        // 0.8471 at 34.
        CurveCase{"bent curve", bent, 0.9600, 23, CrfSearchEnd::Met, 25},
        CurveCase{"bent curve from the top", bent, 0.9600, 34, CrfSearchEnd::Met, 25},
        CurveCase{"bending VMAF curve", steep_vmaf, 90.0, 27, CrfSearchEnd::Met, 22, 100.0},
        CurveCase{"plateau then fall", plateau, 0.975, 27, CrfSearchEnd::Met, 26},
        CurveCase{"unreachable: the lowest CRF", line, 0.99, 27, CrfSearchEnd::Unreachable,
                  CRF_MIN},
        CurveCase{"always above: the highest CRF", line, 0.80, 27, CrfSearchEnd::AlwaysAbove,
                  CRF_MAX},
        CurveCase{"always above from the lowest start", line, 0.80, CRF_MIN,
                  CrfSearchEnd::AlwaysAbove, CRF_MAX}));

TEST(CrfSearch, ToleranceStopsEarlyOnAPassingScore) {
    CrfSearchGoal goal;
    goal.target = 0.9040;
    goal.tolerance = 0.002;
    goal.start = 27;
    int calls = 0;
    const auto r = search_crf(goal, [&](int crf) -> std::optional<double> {
        ++calls;
        return line(crf);
    });
    ASSERT_TRUE(r.has_value());
    // 0.9055 at 27 passes within 0.002: no second probe.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(r->crf, 27);
    EXPECT_EQ(r->end, CrfSearchEnd::Met);
}

TEST(CrfSearch, NoisyCurvesStillEndInFiveProbesOnAPassingCrf) {
    // Measured scores wobble: a small alternating error on top of the line.
    const auto noisy = [](int crf) { return line(crf) + ((crf % 2) != 0 ? 0.0008 : -0.0008); };
    for (double target = 0.89; target <= 0.93; target += 0.0037) {
        CrfSearchGoal goal;
        goal.target = target;
        goal.start = 27;
        int calls = 0;
        const auto r = search_crf(goal, [&](int crf) -> std::optional<double> {
            ++calls;
            return noisy(crf);
        });
        ASSERT_TRUE(r.has_value());
        EXPECT_LE(calls, MAX_QUALITY_PROBES) << target;
        EXPECT_GE(noisy(r->crf), target) << target;
        // At most one CRF short of the best on such noise.
        EXPECT_LT(noisy(r->crf + 2), target) << target;
    }
}

TEST(CrfSearch, AFailedMeasurementEndsTheSearchWithNothing) {
    CrfSearchGoal goal;
    goal.target = 0.95;
    goal.start = 27;
    int calls = 0;
    const auto r = search_crf(goal, [&](int crf) -> std::optional<double> {
        if (++calls == 2) {
            return std::nullopt;
        }
        return line(crf);
    });
    EXPECT_FALSE(r.has_value());
    EXPECT_EQ(calls, 2);
}

TEST(CrfSearch, PickFromGivenPoints) {
    CrfSearchGoal goal;
    goal.target = 0.95;
    // Out of probes without a passing point: the lowest measured CRF, flagged.
    const CrfSearchResult none = pick_crf({{27, 0.93}, {24, 0.94}, {26, 0.935}}, goal);
    EXPECT_EQ(none.end, CrfSearchEnd::Unreachable);
    EXPECT_EQ(none.crf, 24);
    EXPECT_DOUBLE_EQ(none.score, 0.94);
    // A passing point above a failing one (noise) still counts: the highest passing.
    const CrfSearchResult noisy = pick_crf({{24, 0.949}, {26, 0.951}, {28, 0.94}}, goal);
    EXPECT_EQ(noisy.end, CrfSearchEnd::Met);
    EXPECT_EQ(noisy.crf, 26);
    // With one probe left and nothing passing, the lowest CRF is measured.
    goal.max_probes = 3;
    EXPECT_EQ(next_crf_probe({{30, 0.90}, {28, 0.91}}, goal), CRF_MIN);
}

}  // namespace
}  // namespace torvix
