/*
 * Decides what becomes of a source's high dynamic range, and carries its colour data to x265
 * options and to JSON and back. plan_hdr leads: dynamic_range classifies the source from its
 * transfer tag or, without one, from the Dolby Vision record, and then the run mode and the
 * encoder choose the action. The JSON readers accept damaged records, replacing bad values with
 * zero, false or empty text.
 */
#include "core/hdr_info.h"

#include "core/batch_options.h"

#include <QRegularExpression>

namespace torvix {

namespace {

long long integer(const Json& j, const char* key) {
    if (const auto it = j.find(key); it != j.end() && it->is_number()) {
        return to_integer(*it).value_or(0);
    }
    return 0;
}

std::string text(const Json& j, const char* key) {
    if (const auto it = j.find(key); it != j.end() && it->is_string()) {
        return it->get<std::string>();
    }
    return {};
}

bool flag(const Json& j, const char* key) {
    const auto it = j.find(key);
    return it != j.end() && it->is_boolean() && it->get<bool>();
}

// The pointer refers into `j`, so it is valid only while `j` lives unchanged. A null result makes
// colour_from_json leave the matching block unset.
const Json* object(const Json& j, const char* key) {
    const auto it = j.find(key);
    return it != j.end() && it->is_object() ? &*it : nullptr;
}

}  // namespace

DolbyVisionBase dolby_vision_base(const DolbyVisionConfig& dv) {
    // Tested first so that profile 5 has no usable base whatever its compatibility value says.
    if (dv.profile == 5) {
        return DolbyVisionBase::None;
    }
    switch (dv.compatibility) {
        case 1:
        case 6:  // a Blu-ray's dual-layer stream: the base layer alone is HDR10
            return DolbyVisionBase::Hdr10;
        case 2:
            return DolbyVisionBase::Sdr;
        case 4:
            return DolbyVisionBase::Hlg;
        default:
            return DolbyVisionBase::None;
    }
}

DynamicRange dynamic_range(const VideoColour& c) {
    // A transfer tag that is present wins over the Dolby Vision record: "bt709" with an
    // HDR10-compatible record is still Sdr.
    if (c.transfer == "smpte2084") {
        return DynamicRange::Pq;
    }
    if (c.transfer == "arib-std-b67") {
        return DynamicRange::Hlg;
    }
    // An untagged Dolby Vision stream: its record says what the decoded picture is.
    if (c.dolby_vision && c.transfer.empty()) {
        switch (dolby_vision_base(*c.dolby_vision)) {
            case DolbyVisionBase::Hdr10:
                return DynamicRange::Pq;
            case DolbyVisionBase::Hlg:
                return DynamicRange::Hlg;
            case DolbyVisionBase::Sdr:
            case DolbyVisionBase::None:
                // Both cases end as Sdr. plan_hdr reports the None case separately through
                // unreadable_colours.
                break;
        }
    }
    return DynamicRange::Sdr;
}

bool encoder_carries_hdr(const QString& encoder) {
    return encoder == u"libx265" || encoder == u"libsvtav1";
}

HdrPlan plan_hdr(const VideoColour& c, const BatchOptions& o) {
    HdrPlan p;
    p.source = dynamic_range(c);
    // Filled in before the mode is looked at, so the source's properties are known even when
    // nothing is to be done. It depends on the record alone: a profile 5 stream tagged "smpte2084"
    // is Pq and has unreadable colours as well.
    p.unreadable_colours =
        c.dolby_vision && dolby_vision_base(*c.dolby_vision) == DolbyVisionBase::None;
    const RunMode mode = run_mode(o);
    if (mode == RunMode::Nothing) {
        return p;
    }
    if (mode == RunMode::FastCut) {
        p.action = p.source == DynamicRange::Sdr ? HdrAction::None : HdrAction::Copy;
        return p;
    }
    // Set only after the fast cut has returned, since that mode copies the stream. It comes before
    // the Sdr return so that a loss of Dolby Vision is also reported for a source classed as Sdr.
    p.dolby_vision_dropped = c.dolby_vision.has_value();
    if (p.source == DynamicRange::Sdr) {
        return p;
    }
    // A Pq source is kept with "libx265" and tone-mapped with an encoder that encoder_carries_hdr
    // does not list, such as "libx264".
    p.action = encoder_carries_hdr(effective_video_codec(o)) ? HdrAction::Keep : HdrAction::ToneMap;
    return p;
}

int pixel_bit_depth(const std::string& pix_fmt) {
    // "yuv420p10le", "gray12le", "p010le" (the semi-planar P010), "yuv420p": 8 unless a depth
    // follows the planes' letter.
    static const QRegularExpression deep(
        QStringLiteral(R"(^(?:[a-z]+\d*p|gray|p0)(\d{1,2})(?:le|be)$)"));
    static const QRegularExpression plain(QStringLiteral(
        R"(^(?:yuvj?|yuva|gbrp|gbrap|gray|nv|rgb|bgr|argb|abgr|rgba|bgra)[a-z0-9]*$)"));
    const QString f = QString::fromStdString(pix_fmt);
    // The deep pattern has to be tried first: "yuv420p10le" fits the plain one too and would come
    // out as 8. In "p010le" the "p0" takes the leading zero, which leaves 10 as the captured
    // depth. A name that fits neither, an empty one included, gives 0.
    if (const auto m = deep.match(f); m.hasMatch()) {
        return m.captured(1).toInt();
    }
    return plain.match(f).hasMatch() ? 8 : 0;
}

QString x265_master_display(const MasteringDisplay& m) {
    // x265 expects green, blue, red, white point, then maximum before minimum luminance, whereas
    // the JSON record below starts with red. The values go in unscaled, so they must already be in
    // x265's integer units.
    return QStringLiteral("G(%1,%2)B(%3,%4)R(%5,%6)WP(%7,%8)L(%9,%10)")
        .arg(m.green_x)
        .arg(m.green_y)
        .arg(m.blue_x)
        .arg(m.blue_y)
        .arg(m.red_x)
        .arg(m.red_y)
        .arg(m.white_x)
        .arg(m.white_y)
        .arg(m.max_luminance)
        .arg(m.min_luminance);
}

QString x265_max_cll(const LightLevel& l) {
    return QStringLiteral("%1,%2").arg(l.max_cll).arg(l.max_fall);
}

Json to_json(const VideoColour& c) {
    Json j = Json::object();
    j["matrix"] = c.matrix;
    j["primaries"] = c.primaries;
    j["transfer"] = c.transfer;
    j["range"] = c.range;
    j["bit_depth"] = c.bit_depth;
    // The optional blocks are written only when present, so a missing key means "unknown" on
    // loading and is not confused with a block of zeros.
    if (c.mastering) {
        const MasteringDisplay& m = *c.mastering;
        j["mastering"] = Json{{"red_x", m.red_x},
                              {"red_y", m.red_y},
                              {"green_x", m.green_x},
                              {"green_y", m.green_y},
                              {"blue_x", m.blue_x},
                              {"blue_y", m.blue_y},
                              {"white_x", m.white_x},
                              {"white_y", m.white_y},
                              {"max_luminance", m.max_luminance},
                              {"min_luminance", m.min_luminance}};
    }
    if (c.light) {
        j["light"] = Json{{"max_cll", c.light->max_cll}, {"max_fall", c.light->max_fall}};
    }
    if (c.dolby_vision) {
        const DolbyVisionConfig& d = *c.dolby_vision;
        j["dolby_vision"] =
            Json{{"profile", d.profile}, {"level", d.level}, {"compatibility", d.compatibility},
                 {"rpu", d.rpu},         {"el", d.el},       {"bl", d.bl}};
    }
    return j;
}

VideoColour colour_from_json(const Json& j) {
    VideoColour c;
    if (!j.is_object()) {
        return c;
    }
    c.matrix = text(j, "matrix");
    c.primaries = text(j, "primaries");
    c.transfer = text(j, "transfer");
    c.range = text(j, "range");
    // A missing or non-numeric depth becomes 0, the same value pixel_bit_depth gives for a format
    // it does not recognise.
    c.bit_depth = static_cast<int>(integer(j, "bit_depth"));
    // An object that is present but lacks fields still sets the block: an empty "mastering" object
    // loads as ten zeros, not as an absent block.
    if (const Json* m = object(j, "mastering")) {
        c.mastering = MasteringDisplay{integer(*m, "red_x"),         integer(*m, "red_y"),
                                       integer(*m, "green_x"),       integer(*m, "green_y"),
                                       integer(*m, "blue_x"),        integer(*m, "blue_y"),
                                       integer(*m, "white_x"),       integer(*m, "white_y"),
                                       integer(*m, "max_luminance"), integer(*m, "min_luminance")};
    }
    if (const Json* l = object(j, "light")) {
        c.light = LightLevel{integer(*l, "max_cll"), integer(*l, "max_fall")};
    }
    if (const Json* d = object(j, "dolby_vision")) {
        c.dolby_vision = DolbyVisionConfig{static_cast<int>(integer(*d, "profile")),
                                           static_cast<int>(integer(*d, "level")),
                                           static_cast<int>(integer(*d, "compatibility")),
                                           flag(*d, "rpu"),
                                           flag(*d, "el"),
                                           flag(*d, "bl")};
    }
    return c;
}

}  // namespace torvix
