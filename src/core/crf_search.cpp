#include "core/crf_search.h"

#include <algorithm>
#include <cmath>

namespace torvix {

namespace {

// The highest passing point, and the lowest failing point above it.
struct Bracket {
    const QualityPoint* pass = nullptr;
    const QualityPoint* fail = nullptr;
};

Bracket bracket_of(const std::vector<QualityPoint>& points, double target) {
    Bracket b;
    for (const QualityPoint& p : points) {
        if (p.score >= target && (b.pass == nullptr || p.crf > b.pass->crf)) {
            b.pass = &p;
        }
    }
    for (const QualityPoint& p : points) {
        if (p.score < target && (b.pass == nullptr || p.crf > b.pass->crf) &&
            (b.fail == nullptr || p.crf < b.fail->crf)) {
            b.fail = &p;
        }
    }
    return b;
}

// The logarithm of the shortfall from the best score: nearly a straight line over the CRF.
double distortion(double score, const CrfSearchGoal& goal) {
    return std::log(std::max(goal.full_score - score, 1e-6));
}

// Where the line through two points (in distortion) meets the target.
double crossing(const QualityPoint& a, const QualityPoint& b, const CrfSearchGoal& goal) {
    const double ya = distortion(a.score, goal);
    const double yb = distortion(b.score, goal);
    const double slope = (yb - ya) / static_cast<double>(b.crf - a.crf);
    return a.crf + (distortion(goal.target, goal) - ya) / slope;
}

// The two measured points nearest the target on either side, or the two nearest it when one
// side has none.
double estimate(const std::vector<QualityPoint>& points, const Bracket& b,
                const CrfSearchGoal& goal) {
    if (b.pass != nullptr && b.fail != nullptr) {
        return crossing(*b.pass, *b.fail, goal);
    }
    std::vector<QualityPoint> sorted = points;
    std::sort(sorted.begin(), sorted.end(), [&](const QualityPoint& x, const QualityPoint& y) {
        return std::abs(x.score - goal.target) < std::abs(y.score - goal.target);
    });
    const QualityPoint& near = sorted.front();
    for (std::size_t i = 1; i < sorted.size(); ++i) {
        const QualityPoint& other = sorted[i];
        // Only a slope that falls as the CRF rises is believed; noise can make two close
        // probes say otherwise.
        if (other.crf != near.crf && (other.score - near.score) / (other.crf - near.crf) < 0.0) {
            return crossing(near, other, goal);
        }
    }
    return near.crf + (distortion(goal.target, goal) - distortion(near.score, goal)) / goal.slope;
}

}  // namespace

std::optional<int> next_crf_probe(const std::vector<QualityPoint>& points,
                                  const CrfSearchGoal& goal) {
    if (points.empty()) {
        return std::clamp(goal.start, goal.lo, goal.hi);
    }
    if (static_cast<int>(points.size()) >= goal.max_probes) {
        return std::nullopt;
    }
    const Bracket b = bracket_of(points, goal.target);
    const int last_probes = goal.max_probes - static_cast<int>(points.size());
    int low = goal.lo;
    int high = goal.hi;
    if (b.pass != nullptr) {
        if (b.pass->crf >= goal.hi || b.pass->score - goal.target <= goal.tolerance) {
            return std::nullopt;
        }
        low = b.pass->crf + 1;
    } else {
        int lowest = goal.hi;
        for (const QualityPoint& p : points) {
            lowest = std::min(lowest, p.crf);
        }
        if (lowest <= goal.lo) {
            return std::nullopt;  // the lowest CRF fails: nothing can pass
        }
        if (last_probes == 1) {
            return goal.lo;
        }
        high = lowest - 1;
    }
    if (b.fail != nullptr) {
        high = std::min(high, b.fail->crf - 1);
    }
    if (low > high) {
        return std::nullopt;  // neighbouring CRFs bracket the target
    }
    // The highest CRF the line predicts to pass; a tiny margin keeps a point that lands on
    // the target from rounding below it.
    const double at = estimate(points, b, goal);
    const int guess = std::isfinite(at) ? static_cast<int>(std::floor(at + 1e-9)) : low;
    return std::clamp(guess, low, high);
}

CrfSearchResult pick_crf(const std::vector<QualityPoint>& points, const CrfSearchGoal& goal) {
    CrfSearchResult r;
    r.points = points;
    const Bracket b = bracket_of(points, goal.target);
    if (b.pass != nullptr) {
        r.crf = b.pass->crf;
        r.score = b.pass->score;
        r.end = b.pass->crf >= goal.hi ? CrfSearchEnd::AlwaysAbove : CrfSearchEnd::Met;
        return r;
    }
    r.end = CrfSearchEnd::Unreachable;
    r.crf = goal.hi;
    for (const QualityPoint& p : points) {
        if (p.crf <= r.crf) {
            r.crf = p.crf;
            r.score = p.score;
        }
    }
    return r;
}

std::optional<CrfSearchResult> search_crf(const CrfSearchGoal& goal,
                                          const QualityMeasure& measure) {
    std::vector<QualityPoint> points;
    while (const auto crf = next_crf_probe(points, goal)) {
        const std::optional<double> score = measure(*crf);
        if (!score) {
            return std::nullopt;
        }
        points.push_back({*crf, *score});
    }
    return pick_crf(points, goal);
}

}  // namespace torvix
