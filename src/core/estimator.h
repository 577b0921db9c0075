#pragma once

#include "core/media_info.h"
#include "core/settings.h"

#include <optional>
#include <span>
#include <utility>

namespace torvix {

inline constexpr double _AUDIO_OUT_BPS = 128000.0;
inline constexpr double _REENCODE_INFLATE = 1.03;
inline constexpr double _FALLBACK_FPS = 25.0;
inline constexpr double _MAX_FPS = 120.0;
inline constexpr double _SIZE_CAP = 1.25;
inline constexpr double _MUTE_SCALE = 0.97;
inline constexpr double _HEVC_SCALE = 0.68;

using CurvePoint = std::pair<double, double>;

// Bits per pixel per frame of the H.264 software encoder by CRF.
std::span<const CurvePoint> _BPP_POINTS();
// Output-to-source size ratio by CRF.
std::span<const CurvePoint> _RATIO_POINTS();

// Straight line through the logarithm of y between the enclosing points; beyond either end the
// end segment is extended.
double _log_interp(std::span<const CurvePoint> points, double x);

// The output size in bytes the settings are expected to produce; 0 when the source size is not a
// positive number. Without a media record (or without duration and picture size) a plain size
// ratio stands in for the bit-rate model.
long long estimate_output_size(std::optional<double> source_size, const Settings& s,
                               const MediaInfo* media);

long long _estimate_from_media(long long source_size, const Settings& s, double dur, int w, int h,
                               double fps, double src_audio_bps);
long long _estimate_by_ratio(long long source_size, const Settings& s);

}  // namespace torvix
