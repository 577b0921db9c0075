#pragma once

#include "core/failure.h"

#include <stdexcept>

namespace torvix {

// The engine's one error type for set-up failures (no ffmpeg, no duration, an unknown codec).
// It carries the failure as values; what() is its English log text.
class FfmpegError : public std::runtime_error {
public:
    explicit FfmpegError(Failure failure)
        : std::runtime_error(failure_log_text(failure).toStdString()),
          failure_(std::move(failure)) {}
    const Failure& failure() const { return failure_; }

private:
    Failure failure_;
};

// A probe or a measurement that a cancel cut short: no failure, the caller's cancel is the state.
class Cancelled : public std::runtime_error {
public:
    Cancelled() : std::runtime_error("cancelled") {}
};

}  // namespace torvix
