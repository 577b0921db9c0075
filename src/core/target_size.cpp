#include "core/target_size.h"

#include <algorithm>
#include <cmath>

namespace torvix {

namespace {

// MP4 and Matroska spend a few bytes per frame and per audio packet on their indexes and
// headers, and a kilobyte or two on the file's head (measured on MP4 with sound: 7.9 KB for 6 s
// at 30 fps, where these give 8.3 KB).
constexpr double OVERHEAD_FIXED_BYTES = 2048.0;
constexpr double OVERHEAD_PER_FRAME = 16.0;
constexpr double AUDIO_PACKETS_PER_SEC = 47.0;  // AAC at 44.1 kHz, Opus at 20 ms
constexpr double OVERHEAD_PER_AUDIO_PACKET = 12.0;
constexpr double UNKNOWN_FPS = 30.0;
// An AAC encode asked for 128 kb/s writes about 125 and one asked for 110 about 111 (measured):
// lowering the rate saves up to this share of it less than the difference says.
constexpr double AUDIO_RATE_SLACK = 0.03;

}  // namespace

bool target_size_applies(const BatchOptions& o) {
    return o.encode.smart_mode == SmartMode::TargetSize && run_mode(o) == RunMode::Encode;
}

std::optional<long long> target_bytes(const BatchOptions& o, long long source_size) {
    if (!target_size_applies(o)) {
        return std::nullopt;
    }
    if (o.encode.target_unit == TargetUnit::Percent) {
        if (source_size <= 0) {
            return std::nullopt;
        }
        return std::clamp(static_cast<long long>(static_cast<double>(source_size) *
                                                 o.encode.target_percent / 100.0),
                          1LL, source_size);
    }
    const auto bytes =
        static_cast<long long>(o.encode.target_mb * static_cast<double>(TARGET_MB_BYTES));
    // A source already under the target is held to its own size: a rate worked out from a
    // larger target would make the "compressed" file bigger than the original.
    return source_size > 0 ? std::min(bytes, source_size) : bytes;
}

long long container_overhead_bytes(double seconds, double fps, bool audio, int audio_tracks) {
    const double frames = std::max(0.0, seconds) * (fps > 0 ? fps : UNKNOWN_FPS);
    double bytes = OVERHEAD_FIXED_BYTES + frames * OVERHEAD_PER_FRAME;
    if (audio) {
        bytes += std::max(0.0, seconds) * AUDIO_PACKETS_PER_SEC * OVERHEAD_PER_AUDIO_PACKET *
                 std::max(1, audio_tracks);
    }
    return static_cast<long long>(std::ceil(bytes));
}

bool source_under_target(const BatchOptions& o, long long source_size) {
    return target_size_applies(o) && o.encode.target_unit == TargetUnit::Megabytes &&
           source_size > 0 &&
           static_cast<double>(source_size) <=
               o.encode.target_mb * static_cast<double>(TARGET_MB_BYTES);
}

namespace {

// The plan with the sound at `audio_bps`.
TargetPlan plan_with_audio(const BatchOptions& o, const TargetSource& src, double margin,
                           long long audio_bps) {
    TargetPlan p;
    const auto target = target_bytes(o, src.size);
    if (!target) {
        p.refusal = failure_of(FailureKind::TargetSizeUnknown);
        return p;
    }
    p.target = *target;
    p.source_under = source_under_target(o, src.size);
    p.seconds = effective_duration(src.duration, o);
    if (!(p.seconds > 0)) {
        p.refusal = failure_of(FailureKind::TargetNoDuration);
        return p;
    }
    const bool audio = src.has_audio && !o.encode.mute;
    const double fps = src.fps > 0 ? src.fps : UNKNOWN_FPS;
    p.fps = fps;
    p.audio_bps = audio ? audio_bps : 0;
    p.audio_tracks = audio ? std::max(1, src.sound_tracks) : 0;
    p.audio_bytes = static_cast<long long>(
        std::ceil(static_cast<double>(p.audio_bps) / 8.0 * p.seconds * p.audio_tracks));
    p.overhead_bytes = container_overhead_bytes(p.seconds, fps, audio, p.audio_tracks);
    const double budget = static_cast<double>(p.target) * (1.0 - margin) -
                          static_cast<double>(p.audio_bytes + p.overhead_bytes);
    if (audio && p.audio_bytes + p.overhead_bytes >= p.target) {
        Failure f = failure_of(FailureKind::TargetAudioTooLarge);
        f.bit_rate = p.audio_bps;
        f.bytes = p.audio_bytes + p.overhead_bytes;
        f.target_bytes = p.target;
        p.refusal = f;
        return p;
    }
    p.video_bps = std::max(0LL, static_cast<long long>(budget * 8.0 / p.seconds));
    if (src.width > 0 && src.height > 0) {
        const auto [w, h] = scaled_resolution(src.width, src.height, o);
        const double bpp = static_cast<double>(p.video_bps) / (static_cast<double>(w) * h * fps);
        if (bpp < TARGET_MIN_BPP) {
            Failure f = failure_of(FailureKind::TargetTooFewBits);
            f.width = w;
            f.height = h;
            f.bits_per_pixel = bpp;
            p.refusal = f;
            return p;
        }
    } else if (p.video_bps <= 0) {
        Failure f = failure_of(FailureKind::TargetNoRoom);
        f.target_bytes = p.target;
        p.refusal = f;
    }
    return p;
}

}  // namespace

TargetPlan plan_target(const BatchOptions& o, const TargetSource& src, double margin) {
    TargetPlan p = plan_with_audio(o, src, margin, ENCODE_AUDIO_BPS);
    if (p.audio_bps == 0 || p.audio_bytes + p.overhead_bytes < p.target) {
        return p;
    }
    // The sound alone takes the target at the usual rate: a lower one, the highest that lets
    // the picture be held to the target too.
    for (const long long bps : {96000LL, 64000LL, 48000LL, TARGET_LOWEST_AUDIO_BPS}) {
        p = plan_with_audio(o, src, margin, bps);
        if (!p.refusal) {
            break;
        }
    }
    return p;
}

// Only the video part scales with the rate, so audio and overhead are taken off both sizes. With a
// target of 1,000,000, margin 0.02, 80,000 other bytes and 1,080,000 measured at 800,000 b/s, the
// scale is 900,000 / 1,000,000 and the new rate 720,000.
long long lowered_video_bps(const TargetPlan& plan, const PassTry& last,
                            const std::optional<PassTry>& before, double margin) {
    const double rate = static_cast<double>(std::max(1LL, last.video_bps));
    const double allowed = static_cast<double>(plan.target) * (1.0 - margin);
    const double other = static_cast<double>(plan.audio_bytes + plan.overhead_bytes);
    double scale = (allowed - other) / std::max(1.0, static_cast<double>(last.size) - other);
    if (before && before->video_bps > last.video_bps) {
        const double shrunk = static_cast<double>(before->size - last.size);
        if (shrunk > 0) {
            // Two tries give the real slope. If 1,000,000 b/s gave 1,200,000 bytes and 800,000
            // gave 1,080,000, each b/s is worth 0.6 bytes; the 100,000 bytes too many cost about
            // 166,667 b/s, leaving about 633,333.
            const double bytes_per_bps =
                shrunk / static_cast<double>(before->video_bps - last.video_bps);
            scale = (rate - (static_cast<double>(last.size) - allowed) / bytes_per_bps) / rate;
        } else {
            // A lower rate that did not shrink the file says nothing about the slope, so the
            // largest allowed cut is taken.
            scale = 0.5;
        }
    }
    // The limits make each step cut at least 2 % and at most half, however odd the measurements.
    return static_cast<long long>(rate * std::clamp(scale, 0.5, 0.98));
}

bool well_under_target(const TargetPlan& plan, long long size) {
    return static_cast<double>(size) <
           static_cast<double>(plan.target) * (1.0 - TARGET_CLOSE_ENOUGH);
}

// The same proportion as for lowering, limited to between 2 % more and double. With that target
// and 800,000 bytes measured at 800,000 b/s, 900,000 / 720,000 gives 1.25 and so 1,000,000 b/s.
long long raised_video_bps(const TargetPlan& plan, const PassTry& last, double margin) {
    const double rate = static_cast<double>(std::max(1LL, last.video_bps));
    const double allowed = static_cast<double>(plan.target) * (1.0 - margin);
    const double other = static_cast<double>(plan.audio_bytes + plan.overhead_bytes);
    const double scale = (allowed - other) / std::max(1.0, static_cast<double>(last.size) - other);
    return static_cast<long long>(rate * std::clamp(scale, 1.02, 2.0));
}

std::optional<long long> yielded_audio_bps(const TargetPlan& plan, const AudioTry& last,
                                           const std::optional<AudioTry>& before, double margin) {
    if (plan.audio_bytes <= 0 || !(plan.seconds > 0)) {
        return std::nullopt;
    }
    const double rate = static_cast<double>(last.audio_bps);
    // Bytes per bit per second the sound gives up: measured along the line through the two tries,
    // else what its rate gives up over the kept length.
    double bytes_per_bps = plan.seconds / 8.0 * std::max(1, plan.audio_tracks);
    double start = rate * (1.0 - AUDIO_RATE_SLACK);
    if (before) {
        const double shrunk = static_cast<double>(before->size - last.size);
        const double lowered = static_cast<double>(before->audio_bps - last.audio_bps);
        if (!(shrunk > 0) || !(lowered > 0)) {
            return std::nullopt;
        }
        bytes_per_bps = shrunk / lowered;
        start = rate;
    }
    // Aimed at the target less half the margin (never past the target); when the sound cannot
    // give that much, at the target itself (the try's size is checked, and a second try follows),
    // which still spares a whole redo of the picture.
    for (const double aim : {static_cast<double>(plan.target) * (1.0 - std::max(margin, 0.0) / 2.0),
                             static_cast<double>(plan.target)}) {
        const double excess = std::max(0.0, static_cast<double>(last.size) - aim);
        const auto bps =
            static_cast<long long>(std::floor((start - excess / bytes_per_bps) / 1000.0)) * 1000;
        if (bps >= TARGET_MIN_AUDIO_BPS && bps < last.audio_bps) {
            return bps;
        }
    }
    return std::nullopt;
}

}  // namespace torvix
