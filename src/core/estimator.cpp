#include "core/estimator.h"

#include "core/profiles.h"

#include <QString>
#include <algorithm>
#include <array>
#include <cmath>

namespace torvix {

namespace {

constexpr std::array<CurvePoint, 7> BPP{{{18, 0.1557},
                                         {20, 0.1013},
                                         {23, 0.0506},
                                         {26, 0.0226},
                                         {28, 0.0178},
                                         {30, 0.0105},
                                         {32, 0.0081}}};

constexpr std::array<CurvePoint, 4> RATIO{{{23, 0.156}, {26, 0.073}, {28, 0.059}, {30, 0.037}}};

double codec_factor(const QString& codec) {
    if (codec == u"libx265") {
        return 0.65;
    }
    if (codec == u"libvpx-vp9") {
        return 0.8;
    }
    return 1.0;
}

double resolution_factor(const QString& key) {
    if (key == u"R720") {
        return 0.55;
    }
    if (key == u"R480") {
        return 0.28;
    }
    if (key.startsWith(u"Custom")) {
        return 0.55;
    }
    return 1.0;  // Original, R1080 and anything unknown
}

// The whole part of a non-negative estimate, kept within what the result type can hold.
long long whole(double v) {
    if (!(v > 0.0)) {
        return 0;
    }
    return v >= 9.2e18 ? static_cast<long long>(9.2e18) : static_cast<long long>(v);
}

}  // namespace

std::span<const CurvePoint> _BPP_POINTS() {
    return BPP;
}
std::span<const CurvePoint> _RATIO_POINTS() {
    return RATIO;
}

double _log_interp(std::span<const CurvePoint> points, double x) {
    std::size_t i = 0;
    if (x <= points.front().first) {
        i = 0;
    } else if (x >= points.back().first) {
        i = points.size() - 2;
    } else {
        while (i + 1 < points.size() && !(points[i].first <= x && x <= points[i + 1].first)) {
            ++i;
        }
    }
    const auto [x0, y0] = points[i];
    const auto [x1, y1] = points[i + 1];
    const double t = (x - x0) / (x1 - x0);
    return std::exp(std::log(y0) + (std::log(y1) - std::log(y0)) * t);
}

long long _estimate_from_media(long long source_size, const Settings& s, double dur, int w, int h,
                               double fps, double src_audio_bps) {
    const auto [crf, codec] = resolve_crf_codec(s);
    const QString factor_codec = output_format(s) == u"webm" ? QStringLiteral("libvpx-vp9") : codec;
    const double bpp = _log_interp(BPP, crf) * codec_factor(factor_codec);
    const auto [ow, oh] = scaled_resolution(w, h, s);
    double rate = fps > 0.0 ? fps : _FALLBACK_FPS;
    rate = std::min(rate, _MAX_FPS);
    const double target = bpp * ow * oh * rate;

    const double src_total = static_cast<double>(source_size) * 8.0 / dur;
    const double src_video = std::max(1.0, std::max(0.0, src_total - src_audio_bps));
    const double video_out = src_video > target ? target : src_video * _REENCODE_INFLATE;

    double kept = effective_duration(dur, s);
    if (kept == 0.0) {
        kept = dur;
    }
    const double audio_out = settings_bool(s, "mute", false) ? 0.0 : _AUDIO_OUT_BPS;
    const double mux = find_format(output_format(s))->mux;
    double estimate = (video_out + audio_out) * kept / 8.0 * mux;
    estimate = std::min(estimate, _SIZE_CAP * static_cast<double>(source_size));
    return std::max(1LL, whole(estimate));
}

long long _estimate_by_ratio(long long source_size, const Settings& s) {
    const auto [crf, codec] = resolve_crf_codec(s);
    double ratio = _log_interp(RATIO, crf);
    if (settings_bool(s, "resolution.enabled", false)) {
        ratio *= resolution_factor(settings_text(s, "resolution.value", "Original"));
    }
    if (settings_bool(s, "mute", false)) {
        ratio *= _MUTE_SCALE;
    }
    if (codec == u"libx265") {
        ratio *= _HEVC_SCALE;
    }
    ratio = std::clamp(ratio, 0.005, 1.0);
    return whole(static_cast<double>(source_size) * ratio);
}

long long estimate_output_size(std::optional<double> source_size, const Settings& s,
                               const MediaInfo* media) {
    if (!source_size || !std::isfinite(*source_size)) {
        return 0;
    }
    const long long size = whole(std::trunc(*source_size));
    if (size <= 0) {
        return 0;
    }
    const double dur = media != nullptr && std::isfinite(media->duration) ? media->duration : 0.0;
    if (is_copy_trim(s)) {
        if (dur > 0.0) {
            double kept = effective_duration(dur, s);
            if (kept == 0.0) {
                kept = dur;
            }
            return std::max(1LL, whole(static_cast<double>(size) * (kept / dur)));
        }
        return size;
    }
    if (media != nullptr && dur > 0.0 && media->width > 0 && media->height > 0) {
        const double fps = std::isfinite(media->fps) ? media->fps : 0.0;
        const double audio = static_cast<double>(std::max(0LL, media->audio_bps));
        const long long by_media =
            _estimate_from_media(size, s, dur, media->width, media->height, fps, audio);
        if (by_media > 0) {
            return by_media;
        }
    }
    return _estimate_by_ratio(size, s);
}

}  // namespace torvix
