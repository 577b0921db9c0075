/*
 * Checks when a remaining time may be shown and what it is. remaining_secs() takes the fraction
 * done and the seconds elapsed, and returns no value while the measured speed is too uncertain to
 * extend to the rest.
 */
#include "core/remaining_time.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace torvix {
namespace {

TEST(RemainingTime, OnlyOnceTheMeasuredSpeedMeansSomething) {
    const double NaN = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        double fraction;
        double elapsed;
        std::optional<double> left;
    };
    // The estimate is elapsed x (1 - fraction) / fraction: 3 x 0.99 / 0.01 = 297 and 18 x 0.75 /
    // 0.25 = 54. Both thresholds include their own value, 3 seconds and 0.01. A finished job is
    // exempt from them and gives 0 even after half a second.
    const Case cases[] = {
        // The start of the 72-second batch that once read "2 时 30 分": ffmpeg still starting.
        {"a sliver after half a second", 0.0001, 0.5, std::nullopt},
        {"nothing done yet", 0.0, 10.0, std::nullopt},
        {"a good share, but under three seconds", 0.5, 2.9, std::nullopt},
        {"three seconds, but under one percent", 0.009, 3.0, std::nullopt},
        {"three seconds and one percent", 0.01, 3.0, 297.0},
        {"the same speed later on", 0.25, 18.0, 54.0},
        {"halfway", 0.5, 36.0, 36.0},
        {"done", 1.0, 72.0, 0.0},
        {"done early", 1.0, 0.5, 0.0},
        {"no figure", NaN, 10.0, std::nullopt},
        {"no clock", 0.5, NaN, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<double> left = remaining_secs(c.fraction, c.elapsed);
        // Must be an ASSERT: the values are dereferenced below, which is valid only if both sides
        // hold one.
        ASSERT_EQ(left.has_value(), c.left.has_value());
        if (left) {
            EXPECT_NEAR(*left, *c.left, 1e-9);
        }
    }
}

}  // namespace
}  // namespace torvix
