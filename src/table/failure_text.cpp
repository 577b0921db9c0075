#include "table/failure_text.h"

#include <QCoreApplication>
#include <algorithm>

namespace torvix {

namespace {

QString u8(const char* text) {
    return QString::fromUtf8(text);
}

// Python-style list text: ['a', 'b'], each backslash doubled.
QString quoted_list(const QStringList& paths) {
    QStringList quoted;
    for (const QString& p : paths) {
        QString escaped = p;
        escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
        quoted << QLatin1Char('\'') + escaped + QLatin1Char('\'');
    }
    return QLatin1Char('[') + quoted.join(QLatin1String(", ")) + QLatin1Char(']');
}

QString kb(long long bytes) {
    return QString::number((bytes + 1023) / 1024);
}

QString with_words(const char* first, const QString& words) {
    return u8(first) + QLatin1Char('\n') + words;
}

QStringList kept_lines(const QString& text) {
    QStringList lines;
    for (const QString& line : text.split(u'\n')) {
        if (!line.trimmed().isEmpty()) {
            lines << line.trimmed();
        }
    }
    return lines;
}

QStringList last_lines(const QStringList& lines) {
    return lines.mid(std::max<qsizetype>(0, lines.size() - FAILURE_OUTPUT_LINES));
}

// The failure the output's read-back probe met, as the probe reported it.
Failure probe_failure(const Failure& unreadable) {
    Failure probe = unreadable;
    probe.kind = unreadable.read_kind;
    probe.read_kind = FailureKind::Reason;
    return probe;
}

}  // namespace

QString ffmpeg_missing_message(const QStringList& candidates) {
    return QCoreApplication::translate(
               "FailureText",
               "未找到 ffmpeg.exe。\n请确认 ffmpeg.exe 与主程序位于同一文件夹内（本程序自带，"
               "无需另装）。\n已查找：") +
           quoted_list(candidates);
}

QString failure_text(const Failure& f) {
    switch (f.kind) {
        case FailureKind::Reason:
            return f.words;
        case FailureKind::NoFfmpeg:
            return ffmpeg_missing_message(f.words.isEmpty() ? QStringList() : f.words.split(u'\n'));
        case FailureKind::FfmpegNotStarted:
            return QCoreApplication::translate("FailureText", "无法启动 ffmpeg：") + f.words;
        case FailureKind::UnsupportedCodec:
            return QCoreApplication::translate("FailureText", "不支持的编码器：") + f.words;
        case FailureKind::ProbeTimeout:
            return QCoreApplication::translate("FailureText",
                                               "读取视频信息超时（%1 秒内没有读完）：%2")
                .arg(f.expected_seconds, 0, 'g', 3)
                .arg(f.path);
        case FailureKind::NoDuration:
            return u8(MSG_NO_DURATION) + f.path + QLatin1Char('\n') + f.words;
        case FailureKind::ExitCode:
            return u8(MSG_EXIT_CODE) + QString::number(f.exit_code) +
                   (f.words.isEmpty() ? QCoreApplication::translate("FailureText", "（详见日志）")
                                      : QLatin1Char('\n') + f.words);
        case FailureKind::Stalled:
            return QCoreApplication::translate("FailureText",
                                               "无响应：ffmpeg 已 %1 秒没有任何进展，已结束")
                .arg(static_cast<qint64>(f.seconds));
        case FailureKind::OutputUnfinished:
            return with_words(MSG_OUTPUT_UNFINISHED, f.words);
        case FailureKind::OutputMissing:
            return QCoreApplication::translate("FailureText", "输出文件未生成");
        case FailureKind::OutputUnreadable:
            return with_words(MSG_OUTPUT_UNREADABLE, failure_text(probe_failure(f)));
        case FailureKind::DiskFull:
            return u8(MSG_DISK_FULL);
        case FailureKind::NoOutputDir:
            return u8(MSG_NO_OUTPUT_DIR) + f.words;
        case FailureKind::OutputEmpty:
            return QCoreApplication::translate("FailureText", "输出文件为空");
        case FailureKind::SourceIncomplete:
            return QCoreApplication::translate("FailureText",
                                               "源文件不完整：只压缩了 %1 秒 / %2 秒")
                .arg(f.seconds, 0, 'f', 1)
                .arg(f.expected_seconds, 0, 'f', 1);
        case FailureKind::NotSaved:
            return QCoreApplication::translate("FailureText", "无法保存输出文件：") + f.words;
        case FailureKind::NoFreeName:
            return QCoreApplication::translate("FailureText",
                                               "无法保存输出文件：找不到可用的文件名");
        case FailureKind::TargetSizeUnknown:
            return QCoreApplication::translate("FailureText", "无法确定目标体积：源文件大小未知");
        case FailureKind::TargetNoDuration:
            return QCoreApplication::translate("FailureText", "无法按目标体积压缩：视频时长未知");
        case FailureKind::TargetAudioTooLarge:
            return QCoreApplication::translate(
                       "FailureText",
                       "目标体积太小：仅音频（%1 kbps，连同封装开销）就需要约 %2 KB，超过目标 %3 "
                       "KB；请调大目标体积或勾选静音")
                .arg(f.bit_rate / 1000)
                .arg((f.bytes + 1023) / 1024)
                .arg(f.target_bytes / 1024);
        case FailureKind::TargetTooFewBits:
            return QCoreApplication::translate("FailureText",
                                               "目标体积太小：%1×%2 的画面只能分到每像素 %3 比特，"
                                               "画面会糊成一片；请缩小分辨率或调大目标体积")
                .arg(f.width)
                .arg(f.height)
                .arg(f.bits_per_pixel, 0, 'f', 4);
        case FailureKind::TargetNoRoom:
            return QCoreApplication::translate(
                "FailureText",
                "目标体积太小：扣除音频和封装开销后没有留给画面的空间；"
                "请调大目标体积");
        case FailureKind::TargetMissed:
            return QCoreApplication::translate("FailureText",
                                               "重做 %n 次后输出（%1 KB）仍超过目标体积（%2 KB）",
                                               nullptr, f.count)
                .arg(kb(f.bytes), kb(f.target_bytes));
        case FailureKind::Internal:
            return QCoreApplication::translate("FailureText", "线程异常：") +
                   (f.words.isEmpty() ? QCoreApplication::translate("FailureText", "未知错误")
                                      : f.words);
        default:
            break;
    }
    return is_update_failure(f.kind) ? update_failure_code(f) : f.words;
}

FailureReason explain_failure(const Failure& f, bool source_exists) {
    bool carries_output = false;  // ffmpeg's words follow the first line
    bool reading = false;         // the words come from opening the source
    QString words;
    switch (f.kind) {
        case FailureKind::Reason:
            return explain_failure(f.words, source_exists);
        case FailureKind::ExitCode:
        case FailureKind::OutputUnfinished:
            carries_output = true;
            words = f.words;
            break;
        case FailureKind::OutputUnreadable:
            carries_output = true;
            words = failure_text(probe_failure(f));
            break;
        case FailureKind::NoDuration:
            carries_output = true;
            reading = true;
            words = f.words;
            break;
        case FailureKind::NoOutputDir:
            words = f.words;
            break;
        default: {
            // The program's own explanation, given whole.
            FailureReason own;
            own.cause = kept_lines(failure_text(f)).join(u'\n');
            return own;
        }
    }
    FailureReason r;
    if (carries_output) {
        r.output = last_lines(kept_lines(words));
    }
    if (!source_exists) {
        r.cause =
            QCoreApplication::translate("FailureText", "源文件不存在（可能已被移动、改名或删除）");
        return r;
    }
    const QString text = failure_text(f);
    r.cause = ffmpeg_words_cause(text, reading);
    if (f.kind == FailureKind::OutputUnreadable && r.cause != u8(MSG_DISK_FULL)) {
        // ffmpeg's words about the damaged output would read as if the source were damaged.
        r.cause = QCoreApplication::translate("FailureText", "输出文件已损坏：写完后无法读取");
    }
    if (r.cause.isEmpty()) {
        const QString last = ffmpeg_last_words(r.output);
        r.cause = last.isEmpty() ? kept_lines(text).value(0) : last;
    }
    if (r.cause.isEmpty()) {
        r.cause = QCoreApplication::translate("FailureText", "未知错误");
    }
    return r;
}

}  // namespace torvix
