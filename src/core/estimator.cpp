#include "core/estimator.h"

#include "core/profiles.h"
#include "core/sound_rate.h"
#include "core/stream_plan.h"
#include "core/target_size.h"

#include <QString>
#include <algorithm>
#include <array>
#include <cmath>

namespace torvix {

namespace {

constexpr double REENCODE_INFLATE = 1.03;
constexpr double FALLBACK_FPS = 25.0;
constexpr double MAX_FPS = 120.0;
constexpr double SIZE_CAP = 1.25;
constexpr double MUTE_SCALE = 0.97;
constexpr double HEVC_SCALE = 0.68;
// SVT-AV1 at the CRF matched to x264's SSIM (svt_crf()) wrote 0.47-0.64 of x264's bytes on grain
// and a fractal zoom, a fifth on cells and 1.15 on a noise-filled blend (bench/av1_mapping.py).
constexpr double AV1_SCALE = 0.6;

// _log_interp needs the points in ascending CRF order, with values above zero because it takes
// their logarithm.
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
    if (codec == u"libsvtav1") {
        return AV1_SCALE;
    }
    if (codec == u"mpeg4") {
        // AVI's MPEG-4 Part 2 at the quality scale matched to the CRF (mpeg4_quality()) wrote
        // 2.3 to 3.6 times x264's bytes on the measured clips.
        return 3.0;
    }
    return 1.0;
}

// How much smaller the output gets, as a share of the size, when no picture size is known.
double resolution_factor(const BatchOptions& o) {
    if (!o.encode.resize) {
        return 1.0;
    }
    switch (o.encode.resolution) {
        case ResolutionChoice::R720:
        case ResolutionChoice::CustomWidth:
        case ResolutionChoice::CustomHeight:
            return 0.55;
        case ResolutionChoice::R480:
            return 0.28;
        case ResolutionChoice::Original:
        case ResolutionChoice::R1080:
            break;
    }
    return 1.0;
}

// The whole part of a non-negative estimate, kept within what the result type can hold.
long long whole(double v) {
    // Written as a negated comparison so that NaN also ends up as 0.
    if (!(v > 0.0)) {
        return 0;
    }
    // Converting a double beyond the range of long long is undefined, so the cap sits just below
    // 2^63.
    return v >= 9.2e18 ? static_cast<long long>(9.2e18) : static_cast<long long>(v);
}

}  // namespace

std::span<const CurvePoint> BPP_POINTS() {
    return BPP;
}
std::span<const CurvePoint> RATIO_POINTS() {
    return RATIO;
}

double log_interp(std::span<const CurvePoint> points, double x) {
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

long long estimate_from_media(long long source_size, const BatchOptions& o, double dur, int w,
                              int h, double fps, double src_audio_bps, double out_audio_bps) {
    const double bpp =
        log_interp(BPP, video_params(o).crf) * codec_factor(effective_video_codec(o));
    const auto [ow, oh] = scaled_resolution(w, h, o);
    double rate = fps > 0.0 ? fps : FALLBACK_FPS;
    rate = std::min(rate, MAX_FPS);
    const double target = bpp * ow * oh * rate;

    const double src_total = static_cast<double>(source_size) * 8.0 / dur;
    const double src_video = std::max(1.0, std::max(0.0, src_total - src_audio_bps));
    const double video_out = src_video > target ? target : src_video * REENCODE_INFLATE;

    double kept = effective_duration(dur, o);
    if (kept == 0.0) {
        kept = dur;
    }
    const double audio_out = o.encode.mute ? 0.0 : out_audio_bps;
    const double mux = selected_format(o).mux;
    double estimate = (video_out + audio_out) * kept / 8.0 * mux;
    estimate = std::min(estimate, SIZE_CAP * static_cast<double>(source_size));
    return std::max(1LL, whole(estimate));
}

long long estimate_by_ratio(long long source_size, const BatchOptions& o) {
    const VideoParams vp = video_params(o);
    double ratio = log_interp(RATIO, vp.crf) * resolution_factor(o);
    if (o.encode.mute) {
        ratio *= MUTE_SCALE;
    }
    if (vp.codec == u"libx265") {
        ratio *= HEVC_SCALE;
    } else if (effective_video_codec(o) == u"libsvtav1") {
        ratio *= AV1_SCALE;
    }
    ratio = std::clamp(ratio, 0.005, 1.0);
    return whole(static_cast<double>(source_size) * ratio);
}

long long estimate_output_size(std::optional<double> source_size, const BatchOptions& o,
                               const MediaInfo* media) {
    if (!source_size || !std::isfinite(*source_size)) {
        return 0;
    }
    const long long size = whole(std::trunc(*source_size));
    if (size <= 0) {
        return 0;
    }
    // Held to its size; a source already within the target gets the preset's encode, which
    // a larger output of would have held to the target after all.
    const auto target = target_bytes(o, size);
    if (target && !source_under_target(o, size)) {
        return *target;
    }
    const auto held = [&target](long long bytes) {
        return target ? std::min(*target, bytes) : bytes;
    };
    const double dur = media != nullptr && std::isfinite(media->duration) ? media->duration : 0.0;
    if (run_mode(o) == RunMode::FastCut) {
        if (dur > 0.0) {
            double kept = effective_duration(dur, o);
            if (kept == 0.0) {
                kept = dur;
            }
            return std::max(1LL, whole(static_cast<double>(size) * (kept / dur)));
        }
        return size;
    }
    if (media != nullptr && dur > 0.0 && media->width > 0 && media->height > 0) {
        const double fps = std::isfinite(media->fps) ? media->fps : 0.0;
        const double audio = static_cast<double>(std::max(0LL, sound_bps(*media)));
        // Every sound track the output carries, encoded or copied ("保留原音轨"); a file
        // without sound is reckoned with one encoded track, as ever.
        const long long out_sound = output_sound_bps(o, *media, ENCODE_AUDIO_BPS);
        const double out_audio = static_cast<double>(out_sound > 0 ? out_sound : ENCODE_AUDIO_BPS);
        const long long by_media =
            estimate_from_media(size, o, dur, media->width, media->height, fps, audio, out_audio);
        if (by_media > 0) {
            return held(by_media);
        }
    }
    return held(estimate_by_ratio(size, o));
}

}  // namespace torvix
