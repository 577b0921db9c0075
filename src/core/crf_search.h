#pragma once

#include "core/batch_options.h"

#include <functional>
#include <optional>
#include <vector>

namespace torvix {

// The search for the CRF that reaches a quality target: the highest CRF (the smallest file)
// whose measured score is at least the target, found in a few measurements by interpolating on
// the measured quality-versus-CRF points.

inline constexpr int MAX_QUALITY_PROBES = 5;

// One measurement: the score the samples reached at a CRF.
struct QualityPoint {
    int crf = 0;
    double score = 0.0;

    bool operator==(const QualityPoint&) const = default;
};

struct CrfSearchGoal {
    double target = 0.0;
    double tolerance = 0.0;  // a passing score this close above the target ends the search
    int start = 0;           // the first CRF measured
    // The best score the metric gives (1 for SSIM, 100 for VMAF). The search interpolates on
    // the logarithm of what a score falls short of it: on both metrics that grows nearly in
    // proportion to the CRF, where the scores themselves bend.
    double full_score = 1.0;
    // That logarithm's usual rise per CRF step, used while a single point gives no slope of
    // its own.
    double slope = 0.15;
    int lo = CRF_MIN;
    int hi = CRF_MAX;
    int max_probes = MAX_QUALITY_PROBES;
};

// The next CRF to measure after `points` (in the order measured), or nothing when the search is
// done: the target is bracketed between neighbouring CRFs, a passing score lies within the
// tolerance, the highest CRF passes, the lowest fails, or the probes are used up. With one
// probe left and nothing passing yet, the lowest CRF is measured, so that the outcome is either
// a passing CRF or proof that none passes.
std::optional<int> next_crf_probe(const std::vector<QualityPoint>& points,
                                  const CrfSearchGoal& goal);

// How the search ended.
enum class CrfSearchEnd {
    Met,          // the highest passing CRF
    AlwaysAbove,  // even the highest CRF passes: it is taken
    Unreachable,  // nothing passes: the lowest CRF measured is taken
};

struct CrfSearchResult {
    int crf = 0;
    double score = 0.0;
    CrfSearchEnd end = CrfSearchEnd::Met;
    std::vector<QualityPoint> points;
};

// The choice the points give: the highest passing CRF, else the lowest measured.
CrfSearchResult pick_crf(const std::vector<QualityPoint>& points, const CrfSearchGoal& goal);

// Runs the search, measuring each probe with `measure`; nothing when a measurement gave nothing
// (cancelled or failed).
using QualityMeasure = std::function<std::optional<double>(int crf)>;
std::optional<CrfSearchResult> search_crf(const CrfSearchGoal& goal, const QualityMeasure& measure);

}  // namespace torvix
