#pragma once

#include <optional>

namespace torvix {

// A remaining time is shown only once the measured speed means something: ffmpeg's start-up
// and its first frames make the first second of a run look far slower than the rest, which
// made a 72-second batch start at "2 时 30 分".
inline constexpr double ETA_MIN_ELAPSED_SECS = 3.0;  // at least this long measured
inline constexpr double ETA_MIN_FRACTION = 0.01;     // and at least this share of the work done

// The seconds left of a piece of work of which `fraction` (0 to 1) was done in `elapsed`
// seconds, at the speed seen so far; nothing while it cannot be estimated sensibly (less than
// ETA_MIN_ELAPSED_SECS measured or less than ETA_MIN_FRACTION done, or figures that are not
// numbers). Done work has nothing left.
std::optional<double> remaining_secs(double fraction, double elapsed);

}  // namespace torvix
