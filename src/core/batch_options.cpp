#include "core/batch_options.h"

#include "core/av1.h"
#include "core/profiles.h"
#include "core/quality_target.h"

#include <algorithm>
#include <cmath>

namespace torvix {

EncodeOptions encode_in_effect(const EncodeOptions& e) {
    EncodeOptions k = e;
    const EncodeOptions d;
    if (!k.crf_override) {
        k.crf = d.crf;
    }
    if (!k.resize) {
        k.resolution = d.resolution;
    }
    if (!k.resize || (k.resolution != ResolutionChoice::CustomWidth &&
                      k.resolution != ResolutionChoice::CustomHeight)) {
        k.custom_px = d.custom_px;
    }
    // The target reaches only the target-size mode, the level only the quality mode.
    if (k.smart_mode != SmartMode::TargetSize) {
        k.target_unit = d.target_unit;
        k.target_mb = d.target_mb;
        k.target_percent = d.target_percent;
    }
    if (k.smart_mode != SmartMode::TargetQuality) {
        k.quality_level = d.quality_level;
    }
    if (!k.trim) {
        k.trim_head = d.trim_head;
        k.head_seconds = d.head_seconds;
        k.trim_tail = d.trim_tail;
        k.tail_seconds = d.tail_seconds;
    }
    return k;
}

RunMode run_mode(const BatchOptions& o) {
    if (o.encode.compress) {
        return RunMode::Encode;
    }
    // A stream copy cannot scale, and WebM's codecs are not what the sources carry. A file's
    // own cuts are cut by it as the batch's are, except an opening in the middle, which a stream
    // copy cannot take out: a file with only that would be copied whole.
    const auto [head, tail] = trim_offsets(o);
    const std::optional<FileCuts> own =
        o.encode.own_cuts ? sane_cuts(*o.encode.own_cuts) : std::nullopt;
    const bool own_cut = own && (own->ending || (own->opening && opening_is_head(*own->opening)));
    const bool cut = head > 0.0 || tail > 0.0 || own_cut;
    if (cut && !o.encode.resize && o.encode.format != u"webm") {
        return RunMode::FastCut;
    }
    return RunMode::Nothing;
}

const Preset& selected_preset(const BatchOptions& o) {
    const Preset* p = find_preset(o.encode.preset);
    return p != nullptr ? *p : *find_preset(BatchOptions{}.encode.preset);
}

VideoParams video_params(const BatchOptions& o) {
    const Preset& p = selected_preset(o);
    VideoParams v;
    v.codec = QString::fromUtf8(p.codec);
    // "智能画质" picks each file's CRF when it encodes it (and hands the encode its choice as
    // the override, the mode off); until then the level's typical CRF stands for it.
    if (o.encode.smart_mode == SmartMode::TargetQuality) {
        v.crf = typical_crf(o.encode.quality_level);
    } else {
        v.crf = o.encode.crf_override ? o.encode.crf : p.crf;
    }
    v.preset = QString::fromUtf8(p.preset).toLower();
    if (p.profile != nullptr) {
        v.profile = QString::fromUtf8(p.profile);
    }
    if (p.level != nullptr) {
        v.level = QString::fromUtf8(p.level);
    }
    v.needs_player_check = p.needs_player_check;
    return v;
}

QString effective_video_codec(const BatchOptions& o) {
    // WebM holds AV1 as well as VP9: the AV1 preset keeps its encoder there.
    if (o.encode.format == u"webm" && !av1_preset(o)) {
        return QStringLiteral("libvpx-vp9");
    }
    return o.encode.format == u"avi" ? QStringLiteral("mpeg4") : video_params(o).codec;
}

PictureRule picture_rule(const BatchOptions& o) {
    if (!o.encode.resize) {
        return {};
    }
    switch (o.encode.resolution) {
        case ResolutionChoice::Original:
            return {};
        case ResolutionChoice::CustomWidth:
            return {PictureRule::Kind::Width, o.encode.custom_px};
        case ResolutionChoice::CustomHeight:
            return {PictureRule::Kind::Height, o.encode.custom_px};
        case ResolutionChoice::R1080:
        case ResolutionChoice::R720:
        case ResolutionChoice::R480:
            break;
    }
    // The table's landscape frame: its height is the short side.
    return {PictureRule::Kind::ShortSide, resolution_entry(o.encode.resolution).h};
}

int even_side(double px) {
    return std::max(2, 2 * static_cast<int>(std::nearbyint(px / 2.0)));
}

bool even_sides(const BatchOptions& o) {
    // SVT-AV1 takes odd sides, but many hardware AV1 decoders do not.
    return o.encode.format != u"webm" || av1_preset(o);
}

int proportional_even_side(int fixed, int along, int across) {
    // av_rescale(fixed, along, 2 * across) * 2, in integers as ffmpeg does it.
    const long long den = 2LL * across;
    const long long q = (static_cast<long long>(fixed) * along + den / 2) / den;
    return std::max(2, static_cast<int>(q * 2));
}

std::pair<int, int> scaled_resolution(int w, int h, const BatchOptions& o) {
    if (w <= 0 || h <= 0) {
        return {w, h};
    }
    const PictureRule rule = picture_rule(o);
    switch (rule.kind) {
        case PictureRule::Kind::Keep:
            return {w, h};
        case PictureRule::Kind::ShortSide:
            if (std::min(w, h) <= rule.px) {
                return {std::max(2, w / 2 * 2), std::max(2, h / 2 * 2)};
            }
            if (w >= h) {
                return {proportional_even_side(rule.px, w, h), rule.px};
            }
            return {rule.px, proportional_even_side(rule.px, h, w)};
        case PictureRule::Kind::Width: {
            const int fixed = even_sides(o) ? even_side(rule.px) : rule.px;
            return {fixed, proportional_even_side(fixed, h, w)};
        }
        case PictureRule::Kind::Height: {
            const int fixed = even_sides(o) ? even_side(rule.px) : rule.px;
            return {proportional_even_side(fixed, w, h), fixed};
        }
    }
    return {w, h};
}

std::pair<double, double> trim_offsets(const BatchOptions& o) {
    if (!o.encode.trim) {
        return {0.0, 0.0};
    }
    const double head = o.encode.trim_head ? o.encode.head_seconds : 0.0;
    const double tail = o.encode.trim_tail ? o.encode.tail_seconds : 0.0;
    return {std::max(0.0, head), std::max(0.0, tail)};
}

std::optional<double> trimmed_length(const BatchOptions& o, double duration) {
    if (o.encode.own_cuts) {
        const std::vector<Segment> spans = kept_spans(o, duration);
        if (spans.empty() || (spans.size() == 1 && spans.front() == Segment{0.0, duration})) {
            return std::nullopt;
        }
        return kept_total(spans);
    }
    const auto [head, tail] = trim_offsets(o);
    const double cut = head + tail;
    if (!(cut > 0.0) || !(cut < duration)) {
        return std::nullopt;
    }
    return std::max(0.1, duration - head - tail);
}

double effective_duration(double duration, const BatchOptions& o) {
    if (!(duration > 0.0)) {
        return 0.0;
    }
    return trimmed_length(o, duration).value_or(duration);
}

const Format& selected_format(const BatchOptions& o) {
    const Format* f = find_format(o.encode.format);
    return f != nullptr ? *f : *find_format(BatchOptions{}.encode.format);
}

QString output_ext(const BatchOptions& o) {
    return QString::fromUtf8(selected_format(o).ext);
}

}  // namespace torvix
