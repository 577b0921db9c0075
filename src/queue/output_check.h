#pragma once

#include "core/batch_options.h"
#include "core/failure.h"

#include <QString>
#include <optional>

namespace torvix {

// How much shorter than `expected` seconds an output may be and still count as complete.
// An encode: max(1 s, 2 %). The streams of a file end at slightly different times (the source's
// length is its longest stream; an encode without sound ends with the picture), and a length
// read from a header is rounded; a truncated source loses far more than that.
// A fast cut: max(10 s, 10 %). A stream copy can only start at a keyframe. ffmpeg counts the
// output time from the cut point and keeps the frames before it, so the time it reports covers the
// kept length; a build that drops those frames instead ends the copy earlier by up to one
// keyframe interval, which reaches 10 s with common encoder settings (250 frames at 25 fps).
double allowed_shortfall(double expected, RunMode mode);

// Why a finished encode's output is not what was asked, or nothing when it is: the file is
// empty, or its length (`output_seconds`) falls short of the kept length (`expected`, 0 when
// unknown: then only the size counts) by more than allowed_shortfall().
std::optional<Failure> output_shortfall(long long size, double output_seconds, double expected,
                                        RunMode mode);

}  // namespace torvix
