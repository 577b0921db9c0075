#include "table/label_text.h"

#include <QRegularExpression>
#include <QStringList>

namespace torvix {

namespace {

QString key_of(const char* key) {
    return QString::fromLatin1(key);
}

QString score_text(QualityMetric m, double v) {
    return m == QualityMetric::Vmaf ? QString::number(v, 'f', 1) : QString::number(v, 'f', 4);
}

QString number_text(double v) {
    // "64", "1.5": no trailing zeros.
    return QString::number(v, 'f', 2).remove(QRegularExpression(QStringLiteral("\\.?0+$")));
}

}  // namespace

QString preset_label(const Preset& p) {
    const QString key = key_of(p.key);
    if (key == u"high") {
        return QStringLiteral("高清（体积较大）");
    }
    if (key == u"balanced") {
        return QStringLiteral("均衡（画质更好）");
    }
    if (key == u"compact") {
        return QStringLiteral("小体积（推荐）");
    }
    if (key == u"extreme") {
        return QStringLiteral("极限压缩（最小体积）");
    }
    if (key == u"compat") {
        return QStringLiteral("老设备兼容");
    }
    if (key == u"hevc") {
        return QStringLiteral("更小体积·需兼容确认（H.265）");
    }
    if (key == u"av1") {
        return QStringLiteral("AV1（新设备，最小体积）");
    }
    return key;
}

QString preset_hint(const Preset& p) {
    const QString key = key_of(p.key);
    if (key == u"high") {
        return QStringLiteral("画质优先，体积最大");
    }
    if (key == u"balanced") {
        return QStringLiteral("画质与体积均衡");
    }
    if (key == u"compact") {
        return QStringLiteral("推荐档：体积小、全设备可播");
    }
    if (key == u"extreme") {
        return QStringLiteral("体积最小，画质有损");
    }
    if (key == u"compat") {
        return QStringLiteral("老设备兼容，体积中等");
    }
    if (key == u"hevc") {
        return QStringLiteral("H.265 更省流量，需确认兼容");
    }
    if (key == u"av1") {
        return QStringLiteral("AV1 同等画质体积最小，需新设备");
    }
    return {};
}

QString preset_warning(const Preset& p) {
    if (!p.needs_player_check) {
        return {};
    }
    if (key_of(p.key) == u"av1") {
        return QStringLiteral(
            "⚠ 已选择 AV1：同等画质下体积最小，但只有较新的设备能播放（Windows 10/11 需"
            "「AV1 Video Extension」、2020 年后的手机和电脑、新版浏览器），老电脑和电视可能无法"
            "播放，且编码较慢。只能输出 mp4 / mkv / webm。");
    }
    return QStringLiteral(
        "⚠ 已选择 H.265（HEVC）：体积更小，但 Windows 自带播放器及部分设备无 HEVC "
        "解码器，可能只有声音没有画面，且编码速度更慢。除非确认播放设备支持，否则建议使用「小体积"
        "（推荐）」。");
}

QString resolution_label(const Resolution& r) {
    switch (r.choice) {
        case ResolutionChoice::Original:
            return QStringLiteral("原分辨率");
        case ResolutionChoice::CustomWidth:
            return QStringLiteral("自定义宽度");
        case ResolutionChoice::CustomHeight:
            return QStringLiteral("自定义高度");
        default:
            break;
    }
    return QStringLiteral("%1p").arg(r.h);
}

QString format_label(const Format& f) {
    const QString key = key_of(f.key);
    return key == u"mp4" ? QStringLiteral("mp4（推荐）") : key;
}

QString quality_level_label(QualityLevel level) {
    switch (level) {
        case QualityLevel::High:
            return QStringLiteral("高");
        case QualityLevel::Compact:
            return QStringLiteral("省空间");
        case QualityLevel::Standard:
            break;
    }
    return QStringLiteral("标准");
}

QString quality_choice_text(const QualityChoice& c) {
    QString text = QStringLiteral("CRF %1（%2 %3，目标 ≥ %4）")
                       .arg(c.crf)
                       .arg(metric_name(c.metric), score_text(c.metric, c.score),
                            score_text(c.metric, c.target));
    if (c.unreachable) {
        text += QStringLiteral("，未达到目标，已用最高画质");
    }
    return text;
}

QString quality_summary(const BatchOptions& o) {
    return QStringLiteral("智能画质：%1").arg(quality_level_label(o.encode.quality_level));
}

QString target_summary(const BatchOptions& o) {
    if (o.encode.target_unit == TargetUnit::Percent) {
        return QStringLiteral("目标体积：每个文件 ≤ 源文件的 %1%").arg(o.encode.target_percent);
    }
    return QStringLiteral("目标体积：每个文件 ≤ %1 MB").arg(number_text(o.encode.target_mb));
}

QString settings_repair_text(SettingsRepair repair) {
    if (repair == SettingsRepair::Repaired) {
        return QStringLiteral(
            "设置文件中有无法识别的字符（可能是旧编码的路径），已尽量读取；"
            "原文件已另存为 settings.json.bad");
    }
    return QStringLiteral("设置文件已损坏，已恢复默认设置；原文件已另存为 settings.json.bad");
}

QString cuts_text(const FileCuts& cuts) {
    QStringList parts;
    if (cuts.opening) {
        parts << QStringLiteral("片头 %1–%2")
                     .arg(fmt_cut_time(cuts.opening->start), fmt_cut_time(cuts.opening->end));
    }
    if (cuts.ending) {
        parts << QStringLiteral("片尾 %1 起").arg(fmt_cut_time(*cuts.ending));
    }
    return QStringLiteral("本文件") + parts.join(QStringLiteral("，"));
}

}  // namespace torvix
