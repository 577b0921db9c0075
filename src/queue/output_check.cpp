/*
 * Judges a finished output by its size first, then by its length against a tolerance that grows
 * with the expected length.
 */
#include "queue/output_check.h"

#include <algorithm>

namespace torvix {

double allowed_shortfall(double expected, RunMode mode) {
    if (mode == RunMode::FastCut) {
        return std::max(10.0, 0.10 * expected);
    }
    // The floor rules up to 50 s expected; for a 600 s encode 590 s passes and 580 s fails.
    return std::max(1.0, 0.02 * expected);
}

std::optional<Failure> output_shortfall(long long size, double output_seconds, double expected,
                                        RunMode mode) {
    if (size <= 0) {
        return failure_of(FailureKind::OutputEmpty);
    }
    if (expected > 0 && output_seconds < expected - allowed_shortfall(expected, mode)) {
        Failure short_by = failure_of(FailureKind::SourceIncomplete);
        short_by.seconds = std::max(output_seconds, 0.0);
        short_by.expected_seconds = expected;
        return short_by;
    }
    return std::nullopt;
}

}  // namespace torvix
