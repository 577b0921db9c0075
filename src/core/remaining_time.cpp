/*
 * Estimates the time left by assuming the average speed so far holds: a quarter done in 30 s
 * leaves 30 * 0.75 / 0.25 = 90 s.
 */
#include "core/remaining_time.h"

#include <cmath>

namespace torvix {

std::optional<double> remaining_secs(double fraction, double elapsed) {
    if (!std::isfinite(fraction) || !std::isfinite(elapsed)) {
        return std::nullopt;
    }
    // Tested before the minimums, so work finished within three seconds still reports 0.
    if (fraction >= 1.0) {
        return 0.0;
    }
    if (elapsed < ETA_MIN_ELAPSED_SECS || fraction < ETA_MIN_FRACTION) {
        return std::nullopt;
    }
    return elapsed * (1.0 - fraction) / fraction;
}

}  // namespace torvix
