/*
 * Supplies the translated wording for presets, resolutions, formats, quality and size targets,
 * settings repair and per-file cuts. Presets and formats are recognised by their key string, the
 * other choices by enum value or by which optional parts are present. Each function builds its
 * text from its arguments alone, so nothing has to be called beforehand. Small helpers fix how
 * scores and numbers are written, so that the same kind of value looks alike wherever it is shown.
 */
#include "table/label_text.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QStringList>

namespace torvix {

namespace {

QString key_of(const char* key) {
    return QString::fromLatin1(key);
}

// VMAF scores get one decimal and the other metrics four: 95.12 reads "95.1", while 0.98764 reads
// "0.9876".
QString score_text(QualityMetric m, double v) {
    return m == QualityMetric::Vmaf ? QString::number(v, 'f', 1) : QString::number(v, 'f', 4);
}

// Formatting with two decimals first guarantees a point, so the pattern can only strip zeros after
// it: "100.00" becomes "100", not "1".
QString number_text(double v) {
    // "64", "1.5": no trailing zeros.
    return QString::number(v, 'f', 2).remove(QRegularExpression(QStringLiteral("\\.?0+$")));
}

}  // namespace

// The strings compared here must match the preset keys exactly, case included. An unknown key is
// returned as its own label, so a new preset still shows something.
QString preset_label(const Preset& p) {
    const QString key = key_of(p.key);
    if (key == u"high") {
        return QCoreApplication::translate("LabelText", "高清（体积较大）");
    }
    if (key == u"balanced") {
        return QCoreApplication::translate("LabelText", "均衡（画质更好）");
    }
    if (key == u"compact") {
        return QCoreApplication::translate("LabelText", "小体积（推荐）");
    }
    if (key == u"extreme") {
        return QCoreApplication::translate("LabelText", "极限压缩（最小体积）");
    }
    if (key == u"compat") {
        return QCoreApplication::translate("LabelText", "老设备兼容");
    }
    if (key == u"hevc") {
        return QCoreApplication::translate("LabelText", "更小体积·需兼容确认（H.265）");
    }
    if (key == u"av1") {
        return QCoreApplication::translate("LabelText", "AV1（新设备，最小体积）");
    }
    return key;
}

// Follows the same keys as preset_label, but an unknown one gives an empty hint; a new preset
// needs an entry in both.
QString preset_hint(const Preset& p) {
    const QString key = key_of(p.key);
    if (key == u"high") {
        return QCoreApplication::translate("LabelText", "画质优先，体积最大");
    }
    if (key == u"balanced") {
        return QCoreApplication::translate("LabelText", "画质与体积均衡");
    }
    if (key == u"compact") {
        return QCoreApplication::translate("LabelText", "推荐档：体积小、全设备可播");
    }
    if (key == u"extreme") {
        return QCoreApplication::translate("LabelText", "体积最小，画质有损");
    }
    if (key == u"compat") {
        return QCoreApplication::translate("LabelText", "老设备兼容，体积中等");
    }
    if (key == u"hevc") {
        return QCoreApplication::translate("LabelText", "H.265 更省流量，需确认兼容");
    }
    if (key == u"av1") {
        return QCoreApplication::translate("LabelText", "AV1 同等画质体积最小，需新设备");
    }
    return {};
}

QString preset_warning(const Preset& p) {
    // The flag alone decides whether there is a warning. Every flagged preset other than "av1"
    // gets the H.265 text, so flagging one with another codec calls for a branch of its own.
    if (!p.needs_player_check) {
        return {};
    }
    if (key_of(p.key) == u"av1") {
        return QCoreApplication::translate(
            "LabelText",
            "⚠ 已选择 AV1：同等画质下体积最小，但只有较新的设备能播放（Windows 10/11 需"
            "「AV1 Video Extension」、2020 年后的手机和电脑、新版浏览器），老电脑和电视可能无法"
            "播放，且编码较慢。只能输出 mp4 / mkv / webm。");
    }
    return QCoreApplication::translate(
        "LabelText",
        "⚠ 已选择 H.265（HEVC）：体积更小，但 Windows 自带播放器及部分设备无 HEVC "
        "解码器，可能只有声音没有画面，且编码速度更慢。除非确认播放设备支持，否则建议使用「小体积"
        "（推荐）」。");
}

QString resolution_label(const Resolution& r) {
    switch (r.choice) {
        case ResolutionChoice::Original:
            return QCoreApplication::translate("LabelText", "原分辨率");
        case ResolutionChoice::CustomWidth:
            return QCoreApplication::translate("LabelText", "自定义宽度");
        case ResolutionChoice::CustomHeight:
            return QCoreApplication::translate("LabelText", "自定义高度");
        // The fixed sizes are named by their height: h = 1080 reads "1080p".
        default:
            break;
    }
    return QStringLiteral("%1p").arg(r.h);
}

QString format_label(const Format& f) {
    const QString key = key_of(f.key);
    // Only mp4 carries a recommendation; other formats show their bare key.
    return key == u"mp4" ? QCoreApplication::translate("LabelText", "mp4（推荐）") : key;
}

QString quality_level_label(QualityLevel level) {
    switch (level) {
        case QualityLevel::High:
            return QCoreApplication::translate("LabelText", "高");
        case QualityLevel::Compact:
            return QCoreApplication::translate("LabelText", "省空间");
        case QualityLevel::Standard:
            break;
    }
    return QCoreApplication::translate("LabelText", "标准");
}

QString quality_choice_text(const QualityChoice& c) {
    // The first arg call fills %1 with the CRF. The second fills %2 to %4 together, so text
    // inserted for one marker is not searched for another. Both scores go through score_text with
    // the same metric, which keeps the reached value and the target comparable.
    QString text = QCoreApplication::translate("LabelText", "CRF %1（%2 %3，目标 ≥ %4）")
                       .arg(c.crf)
                       .arg(metric_name(c.metric), score_text(c.metric, c.score),
                            score_text(c.metric, c.target));
    if (c.unreachable) {
        text += QCoreApplication::translate("LabelText", "，未达到目标，已用最高画质");
    }
    return text;
}

QString quality_summary(const BatchOptions& o) {
    return QCoreApplication::translate("LabelText", "智能画质：%1")
        .arg(quality_level_label(o.encode.quality_level));
}

QString target_summary(const BatchOptions& o) {
    if (o.encode.target_unit == TargetUnit::Percent) {
        // The last percent sign has no digit after it, so arg leaves it in place: 50 reads "50%".
        return QCoreApplication::translate("LabelText", "目标体积：每个文件 ≤ 源文件的 %1%")
            .arg(o.encode.target_percent);
    }
    return QCoreApplication::translate("LabelText", "目标体积：每个文件 ≤ %1 MB")
        .arg(number_text(o.encode.target_mb));
}

QString settings_repair_text(SettingsRepair repair) {
    if (repair == SettingsRepair::Repaired) {
        return QCoreApplication::translate(
            "LabelText",
            "设置文件中有无法识别的字符（可能是旧编码的路径），已尽量读取；"
            "原文件已另存为 settings.json.bad");
    }
    // Any value other than Repaired ends here and tells the user that the defaults were restored.
    return QCoreApplication::translate(
        "LabelText", "设置文件已损坏，已恢复默认设置；原文件已另存为 settings.json.bad");
}

// Either cut may be absent: the separator appears only when both are set, and with neither the
// result is just the leading words. The opening has a start and an end, while the ending has only
// the time from which it runs.
QString cuts_text(const FileCuts& cuts) {
    QStringList parts;
    if (cuts.opening) {
        parts << QCoreApplication::translate("LabelText", "片头 %1–%2")
                     .arg(fmt_cut_time(cuts.opening->start), fmt_cut_time(cuts.opening->end));
    }
    if (cuts.ending) {
        parts << QCoreApplication::translate("LabelText", "片尾 %1 起")
                     .arg(fmt_cut_time(*cuts.ending));
    }
    return QCoreApplication::translate("LabelText", "本文件") +
           parts.join(QCoreApplication::translate("LabelText", "，"));
}

}  // namespace torvix
