#pragma once

#include "core/batch_options.h"
#include "core/media_info.h"

#include <optional>
#include <span>
#include <utility>

namespace torvix {

using CurvePoint = std::pair<double, double>;

// Bits per pixel per frame of the H.264 software encoder by CRF.
std::span<const CurvePoint> BPP_POINTS();
// Output-to-source size ratio by CRF.
std::span<const CurvePoint> RATIO_POINTS();

// Straight line through the logarithm of y between the enclosing points; beyond either end the
// end segment is extended.
double log_interp(std::span<const CurvePoint> points, double x);

// The output size in bytes the options are expected to produce; 0 when the source size is not a
// positive number. Without a media record (or without duration and picture size) a plain size
// ratio stands in for the bit-rate model.
long long estimate_output_size(std::optional<double> source_size, const BatchOptions& o,
                               const MediaInfo* media);

long long estimate_from_media(long long source_size, const BatchOptions& o, double dur, int w,
                              int h, double fps, double src_audio_bps,
                              double out_audio_bps = 128000.0);  // every output track together
long long estimate_by_ratio(long long source_size, const BatchOptions& o);

}  // namespace torvix
