/*
 * Turns the entries of a task's log into the Chinese lines the user reads. log_lines goes through
 * the log in order and hands each entry to log_entry_text, which switches on the entry's kind and
 * fills that kind's sentence from the fields it needs. One field can mean different things under
 * different kinds, so each case has to be read together with the place that fills the entry.
 * Nothing is kept between calls: the words are looked up under the "LogText" translation context
 * each time, and the small helpers only round sizes or describe a dropped stream.
 */
#include "table/log_text.h"

#include "table/failure_text.h"
#include "table/label_text.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace torvix {

namespace {

// Rounds up to whole KB, so an output just over its target never reads as equal to it: 1048576
// bytes give 1024, 1048577 give 1025. Zero stays 0.
QString kb(long long bytes) {
    return QString::number((bytes + 1023) / 1024);
}

// "字幕 #2（mov_text，eng）": what the dropped stream is.
QString dropped_label(const LogEntry& e) {
    QString what;
    if (e.kind == LogKind::AttachmentDropped) {
        what = QCoreApplication::translate("LogText", "附件");
    } else if (e.kind == LogKind::SubtitleDropped) {
        what = QCoreApplication::translate("LogText", "字幕");
    } else {
        // log_entry_text calls this for three kinds only, so what is left here is
        // PictureSubtitleDropped.
        what = QCoreApplication::translate("LogText", "图形字幕");
    }
    // The fourth marker brings its own comma, so a stream without a name closes cleanly: count 2
    // and "mov_text" give "字幕 #2（mov_text）". An empty text shows as "?".
    return QCoreApplication::translate("LogText", "%1 #%2（%3%4）")
        .arg(what)
        .arg(e.count)
        .arg(e.text.isEmpty() ? QStringLiteral("?") : e.text)
        .arg(e.name.isEmpty() ? QString() : QCoreApplication::translate("LogText", "，") + e.name);
}

// The order decides the reason: an attachment gets its own sentence whatever the container, then
// AVI, then the general case. The comparison with "avi" is case-sensitive, so it matches the
// lower-case key; the general case upper-cases the key for display, "mp4" to "MP4".
QString dropped_why(const LogEntry& e) {
    if (e.kind == LogKind::AttachmentDropped) {
        return QCoreApplication::translate("LogText", "只有 MKV 能带附件，已去掉");
    }
    if (e.other == u"avi") {
        return QCoreApplication::translate("LogText", "AVI 不能带字幕，已去掉");
    }
    return QCoreApplication::translate("LogText", "%1 容纳不了这种字幕，也无法转成文字，已去掉")
        .arg(e.other.toUpper());
}

}  // namespace

// Shows file names without their folders. Both go in through one arg() call, which replaces in a
// single pass, so a "%2" inside the first name stays as it is.
QString taken_name_note(const QString& planned, const QString& kept) {
    return QCoreApplication::translate("LogText", "「%1」已被占用，输出改存为「%2」")
        .arg(QFileInfo(planned).fileName(), QFileInfo(kept).fileName());
}

QString log_entry_text(const LogEntry& e) {
    // Every case returns, and there is no default, so a compiler that checks switches over enums
    // can point out a kind added without its words.
    switch (e.kind) {
        case LogKind::Line:
            return e.text;
        case LogKind::EarlierDropped:
            return QCoreApplication::translate("LogText", "…（更早的输出已省略）");
        case LogKind::LinesHeld:
            // The count passed to translate() fills %n and also picks the plural form where a
            // translation has several.
            return QCoreApplication::translate("LogText", "…（省略 %n 行输出）", nullptr, e.count);
        case LogKind::Failed:
            // The failure may be absent; the line is then empty.
            return e.failure ? failure_text(*e.failure) : QString();
        case LogKind::Retry:
            return QCoreApplication::translate("LogText", "第 %1 次失败，自动重试…").arg(e.count);
        case LogKind::SourceChanged:
            return QCoreApplication::translate("LogText",
                                               "源文件在加入列表后有变化，已重新读取其信息");
        case LogKind::LargerDropped:
            return QCoreApplication::translate(
                       "LogText",
                       "压缩后（%1 字节）比源文件（%2 字节）更大，已删除输出、保留原文件")
                .arg(e.bytes)
                .arg(e.other_bytes);
        case LogKind::NameTaken:
            return taken_name_note(e.name, e.other);
        case LogKind::AttachmentDropped:
        case LogKind::SubtitleDropped:
        case LogKind::PictureSubtitleDropped:
            // Label and reason are put in together, so a percent sign in a stream's name is not
            // taken for a marker.
            return QCoreApplication::translate("LogText", "%1：%2")
                .arg(dropped_label(e), dropped_why(e));
        case LogKind::ExtraStreamsDropped:
            return QCoreApplication::translate(
                       "LogText", "%1 格式容纳不了源文件的字幕或数据流，已去掉这些流重跑")
                .arg(e.other.toUpper());
        case LogKind::ZeroCopyFailed:
            return QCoreApplication::translate("LogText",
                                               "显存直通解码（zero-copy）失败，已改用标准硬解重跑");
        case LogKind::GpuScaleFailed:
            return QCoreApplication::translate("LogText", "GPU 缩放失败，已改用 CPU 缩放重跑");
        case LogKind::HwDecodeFailed:
            return QCoreApplication::translate("LogText", "硬件解码（%1）失败，已改用软解重跑")
                .arg(e.name);
        case LogKind::HwEncodeFailed:
            return QCoreApplication::translate("LogText",
                                               "硬件编码（%1）失败，已自动回退 CPU 编码重跑")
                .arg(e.name);
        case LogKind::QualityAnalysing:
            // The target score is printed in the short default form, 0.96 as "0.96", while a
            // measured score below has fixed decimals.
            return QCoreApplication::translate("LogText", "智能画质：分析中（%1，目标 %2）")
                .arg(metric_name(e.metric))
                .arg(e.score);
        case LogKind::QualityMeasured:
            // VMAF runs from 0 to 100, so two decimals are enough. The other metrics get four,
            // because on a scale up to 1 the differences lie further down: 0.9612 and 0.9634 would
            // both read 0.96.
            return QCoreApplication::translate("LogText", "智能画质：CRF %1 → %2 %3")
                .arg(e.crf)
                .arg(metric_name(e.metric))
                .arg(e.score, 0, 'f', e.metric == QualityMetric::Vmaf ? 2 : 4);
        case LogKind::QualityOverSource:
            // These two sizes are cut to whole KB, not rounded up as kb() does: 2047 bytes read as
            // 1 here.
            return QCoreApplication::translate(
                       "LogText",
                       "智能画质：CRF %1 的输出预计 %2 KB，大于源文件（%3 KB），改用 CRF %4")
                .arg(e.crf)
                .arg(e.bytes / 1024)
                .arg(e.other_bytes / 1024)
                .arg(e.next_crf);
        case LogKind::QualityChosen:
            return e.quality ? QCoreApplication::translate("LogText", "智能画质：选用 %1")
                                   .arg(quality_choice_text(*e.quality))
                             : QString();
        case LogKind::QualityUnmeasured:
            return QCoreApplication::translate("LogText",
                                               "智能画质：无法分析，按「%1」的常用 CRF %2 压缩")
                .arg(quality_level_label(e.level))
                .arg(e.crf);
        case LogKind::TargetSourceUnder:
            // For this kind score holds the target size in MB, not a quality figure.
            return QCoreApplication::translate("LogText",
                                               "源文件已小于目标体积（%1 MB）：按预设正常压缩")
                .arg(e.score);
        case LogKind::TargetPresetOver:
            return QCoreApplication::translate(
                       "LogText", "按预设压缩后（%1 字节）超过目标体积，改按目标体积压缩")
                .arg(e.bytes);
        case LogKind::TargetAudioSmall:
            return QCoreApplication::translate("LogText", "目标体积较小：音频码率降到 %1 kbps")
                .arg(e.kbps);
        case LogKind::TargetFirstPass:
            // The target size travels in other_bytes, here and in the later size lines that name a
            // target.
            return QCoreApplication::translate("LogText",
                                               "目标体积 %1 KB：第一遍分析，视频码率 %2 kbps")
                .arg(kb(e.other_bytes))
                .arg(e.kbps);
        case LogKind::TargetOutput:
            return QCoreApplication::translate("LogText", "输出 %1 KB，目标 %2 KB")
                .arg(kb(e.bytes), kb(e.other_bytes));
        case LogKind::TargetVideoLowered:
            return QCoreApplication::translate(
                       "LogText", "输出 %1 KB 超过目标 %2 KB，降低视频码率到 %3 kbps 重做")
                .arg(kb(e.bytes), kb(e.other_bytes))
                .arg(e.kbps);
        case LogKind::TargetVideoRaised:
            // The two sizes fill %1 and %2 in one call, which leaves %3 for score and %4 for the
            // bitrate. Here score is the shortfall in percent, with one decimal: 3.46 shows as
            // 3.5. The bare "%" after %3 has no digit behind it and is printed as it is.
            return QCoreApplication::translate(
                       "LogText", "输出 %1 KB 比目标 %2 KB 小 %3%，提高视频码率到 %4 kbps 重做")
                .arg(kb(e.bytes), kb(e.other_bytes))
                .arg(e.score, 0, 'f', 1)
                .arg(e.kbps);
        case LogKind::TargetAudioLowered:
            return QCoreApplication::translate(
                       "LogText", "输出 %1 KB 超过目标 %2 KB，音频码率降到 %3 kbps，画面保持不变")
                .arg(kb(e.bytes), kb(e.other_bytes))
                .arg(e.kbps);
        case LogKind::TargetAudioFailed:
            // Without a stored failure the sentence ends after its colon.
            return QCoreApplication::translate("LogText", "音频重新编码失败：%1")
                .arg(e.failure ? failure_text(*e.failure) : QString());
        case LogKind::TargetRedoKeptFirst:
            return QCoreApplication::translate("LogText", "重做输出 %1 KB，保留先前的输出")
                .arg(kb(e.bytes));
        case LogKind::TargetRedoFailed:
            return QCoreApplication::translate("LogText", "重做失败，保留先前的输出");
    }
    // Reached only by a kind value that no case names; its raw text is shown.
    return e.text;
}

// Gives one string for each entry, empty ones included, so position i in the result belongs to
// entry i of the log.
QStringList log_lines(const QList<LogEntry>& log) {
    QStringList out;
    out.reserve(log.size());
    for (const LogEntry& e : log) {
        out << log_entry_text(e);
    }
    return out;
}

}  // namespace torvix
