/*
 * Words a video's dynamic range, and what processing makes of it, for display. The rows start from
 * the source's colour data; the plan computed from that data and the batch options is then
 * adjusted to what the encoder can do and put into words. The 10-bit question is answered
 * separately, by asking the ffmpeg that is found, and its result is meant to be passed in when the
 * rows are built.
 */
#include "table/hdr_text.h"

#include "ffmpeg/ffmpeg_locate.h"
#include "ffmpeg/hdr_probe.h"

#include <QCoreApplication>
#include <exception>

namespace torvix {

namespace {

// Sdr leaves the switch and shares the final return. With no default case, a compiler can warn
// when a new enumerator is not handled.
QString range_name(DynamicRange r) {
    switch (r) {
        case DynamicRange::Pq:
            return QStringLiteral("HDR10");
        case DynamicRange::Hlg:
            return QCoreApplication::translate("HdrText", "HDR（HLG）");
        case DynamicRange::Sdr:
            break;
    }
    return QStringLiteral("SDR");
}

QString base_name(DolbyVisionBase b) {
    switch (b) {
        case DolbyVisionBase::Hdr10:
            return QCoreApplication::translate("HdrText", "HDR10 基础层");
        case DolbyVisionBase::Hlg:
            return QCoreApplication::translate("HdrText", "HLG 基础层");
        case DolbyVisionBase::Sdr:
            return QCoreApplication::translate("HdrText", "SDR 基础层");
        case DolbyVisionBase::None:
            break;
    }
    return QCoreApplication::translate("HdrText", "无兼容基础层");
}

}  // namespace

QString dynamic_range_text(const VideoColour& c) {
    // Dolby Vision is tested first because the plain range has no word for it; the base layer is
    // named inside the longer text instead.
    if (c.dolby_vision) {
        const DolbyVisionConfig& dv = *c.dolby_vision;
        return QCoreApplication::translate("HdrText", "杜比视界（配置 %1.%2 · %3）")
            .arg(dv.profile)
            .arg(dv.compatibility)
            .arg(base_name(dolby_vision_base(dv)));
    }
    return range_name(dynamic_range(c));
}

QString hdr_output_text(const HdrPlan& plan) {
    QString text;
    // None and Copy return at once, so the Dolby Vision suffix below can only follow Keep or
    // ToneMap, the two cases that break out of the switch.
    switch (plan.action) {
        case HdrAction::None:
            return {};
        case HdrAction::Copy:
            return QCoreApplication::translate("HdrText", "原样保留（不重新编码）");
        case HdrAction::Keep:
            text = plan.source == DynamicRange::Hlg
                       ? QCoreApplication::translate("HdrText", "保留 HDR（HLG，10 位）")
                       : QCoreApplication::translate("HdrText", "保留 HDR10（10 位）");
            break;
        case HdrAction::ToneMap:
            text = QCoreApplication::translate("HdrText", "转换为 SDR（BT.709，8 位）");
            break;
    }
    if (plan.dolby_vision_dropped) {
        text += QCoreApplication::translate("HdrText", "，不含杜比视界动态元数据");
    }
    return text;
}

std::vector<std::pair<QString, QString>> hdr_rows(const VideoColour& c, const BatchOptions& o,
                                                  bool ten_bit) {
    // Both conditions are needed: a Dolby Vision source whose range counts as SDR still gets its
    // rows.
    if (dynamic_range(c) == DynamicRange::Sdr && !c.dolby_vision) {
        return {};
    }
    std::vector<std::pair<QString, QString>> rows{
        {QCoreApplication::translate("HdrText", "动态范围"), dynamic_range_text(c)}};
    HdrPlan plan = plan_hdr(c, o);
    // Only this local plan is changed. An encoder without 10-bit input cannot keep HDR, so the row
    // must announce the SDR conversion; dolby_vision_dropped stays as planned and still adds its
    // suffix.
    if (plan.action == HdrAction::Keep && !ten_bit) {
        plan.action = HdrAction::ToneMap;
    }
    if (const QString out = hdr_output_text(plan); !out.isEmpty()) {
        rows.emplace_back(QCoreApplication::translate("HdrText", "输出画面"), out);
    }
    // The colour warning concerns re-encoded pictures, so it is left out in the other run modes
    // even when the plan carries the flag.
    if (plan.unreadable_colours && run_mode(o) == RunMode::Encode) {
        rows.emplace_back(QCoreApplication::translate("HdrText", "画面说明"),
                          QCoreApplication::translate(
                              "HdrText", "此杜比视界配置没有兼容的基础层，输出颜色会不正确"));
    }
    return rows;
}

bool output_takes_ten_bit(const VideoColour& c, const BatchOptions& o) {
    // Answers without looking for ffmpeg. hdr_rows reads its ten_bit argument only when the action
    // is Keep, so true changes nothing for the other actions.
    if (plan_hdr(c, o).action != HdrAction::Keep) {
        return true;
    }
    try {
        return encoder_takes_ten_bit(find_ffmpeg(), effective_video_codec(o));
    } catch (const std::exception&) {
        return true;  // no ffmpeg: nothing is encoded, the plan stands as the options say
    }
}

}  // namespace torvix
