/*
 * Words failures in two forms. failure_text gives the full message of a Failure, chosen by its
 * kind; explain_failure reduces it to a short cause and, where ffmpeg's words came along, their
 * last lines. One overload of explain_failure works from the kind, the other from message text
 * alone, and a Failure of kind Reason passes from the first to the second. The opening words are
 * shared constants, since failure_text writes them and the text overload recognises them. Whether
 * the source still exists is decided by the caller.
 */
#include "table/failure_text.h"

#include "update/update_client.h"

#include <QCoreApplication>
#include <algorithm>

namespace torvix {

namespace {

// The first words of the failure messages that carry ffmpeg's or the system's words after them:
// the encode's exit, an ffmpeg that exited well without finishing its output file (its trailer
// or the close failed), an output that cannot be read back, the duration probe of the source,
// the output folder. Written here, and read back from the reasons of older queue files.
constexpr const char* MSG_EXIT_CODE = "ffmpeg 退出码 ";
// None of these openings goes through translate(): the text overload of explain_failure compares a
// message's first line with them. Changing one would leave the messages already stored with the
// old words unrecognised.
constexpr const char* MSG_OUTPUT_UNFINISHED = "ffmpeg 没能写完输出文件";
constexpr const char* MSG_OUTPUT_UNREADABLE = "输出文件写完后无法读取";
// The path or the system's words follow the colon on the same line, so only the start of the line
// can be compared.
constexpr const char* MSG_NO_DURATION = "无法解析视频时长：";
constexpr const char* MSG_NO_OUTPUT_DIR = "无法创建输出目录：";

QString u8(const char* text) {
    return QString::fromUtf8(text);
}

bool has_chinese(const QString& s) {
    for (const QChar c : s) {
        const char16_t u = c.unicode();
        // One code unit in the main ideograph block, the CJK punctuation or the fullwidth forms is
        // enough, so a fullwidth colon (U+FF1A) counts by itself. Ideographs stored as surrogate
        // pairs are not matched.
        if ((u >= 0x4E00 && u <= 0x9FFF) || (u >= 0x3000 && u <= 0x303F) ||
            (u >= 0xFF00 && u <= 0xFFEF)) {
            return true;
        }
    }
    return false;
}

// The short cause of a common failure ffmpeg's or the system's words name; empty for none.
QString cause_text(FfmpegCause c) {
    switch (c) {
        case FfmpegCause::DiskFull:
            return disk_full_text();
        case FfmpegCause::NoReadAccess:
            return QCoreApplication::translate("FailureText", "没有读取权限：无法打开源文件");
        case FfmpegCause::NoWriteAccess:
            return QCoreApplication::translate("FailureText",
                                               "没有写入权限：输出文件夹不可写，请换一个输出目录");
        case FfmpegCause::EncoderRefused:
            return QCoreApplication::translate("FailureText",
                                               "编码器不接受当前设置（分辨率、像素格式或参数），"
                                               "请换一个档位、分辨率或输出格式");
        case FfmpegCause::NotVideo:
            return QCoreApplication::translate("FailureText", "不是视频文件，或格式无法识别");
        case FfmpegCause::Damaged:
            return QCoreApplication::translate("FailureText",
                                               "文件已损坏或不完整（可能没有录完或没有传完）");
        // Leads to the empty text, which both overloads of explain_failure take as the sign to
        // fall back on ffmpeg's last words.
        case FfmpegCause::None:
            break;
    }
    return {};
}

QString source_gone_text() {
    return QCoreApplication::translate("FailureText", "源文件不存在（可能已被移动、改名或删除）");
}

QString output_damaged_text() {
    return QCoreApplication::translate("FailureText", "输出文件已损坏：写完后无法读取");
}

QString unknown_text() {
    return QCoreApplication::translate("FailureText", "未知错误");
}

// Python-style list text: ['a', 'b'], each backslash doubled.
QString quoted_list(const QStringList& paths) {
    QStringList quoted;
    for (const QString& p : paths) {
        // A copy, because replace() edits in place and the caller's list must stay as it is. The
        // path C:\a comes out as 'C:\\a'.
        QString escaped = p;
        escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
        quoted << QLatin1Char('\'') + escaped + QLatin1Char('\'');
    }
    return QLatin1Char('[') + quoted.join(QLatin1String(", ")) + QLatin1Char(']');
}

// Rounds up: 1 and 1024 bytes give 1, 1025 gives 2. An output one byte over a target of 10240 KB
// is therefore shown as 10241 KB, where rounding down would print the same number twice.
QString kb(long long bytes) {
    return QString::number((bytes + 1023) / 1024);
}

QString with_words(const char* first, const QString& words) {
    return u8(first) + QLatin1Char('\n') + words;
}

// Trimming also removes the carriage return of a Windows line end. A blank text gives an empty
// list, which is why callers read the first line with value(0), which returns an empty string
// then, and not by index.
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
    // The clamp keeps the start at 0 when there are fewer lines than the limit. With 10 lines and
    // a limit of 4 the start would be 6.
    return lines.mid(std::max<qsizetype>(0, lines.size() - FAILURE_OUTPUT_LINES));
}

// The failure the output's read-back probe met, as the probe reported it.
Failure probe_failure(const Failure& unreadable) {
    return inner_failure(unreadable);
}

// What a measurement says after its first words: a tool run's failure as its short cause,
// anything else in its own words.
QString measure_cause(const Failure& f) {
    const Failure what = inner_failure(f);
    // Of these two only an exit code is really shortened: explain_failure has no case for an
    // ffmpeg that did not start, so that one comes back as its whole message.
    if (what.kind == FailureKind::ExitCode || what.kind == FailureKind::FfmpegNotStarted) {
        // The failure itself records whether the source was gone, and the flag is inverted because
        // the parameter asks whether it exists.
        return explain_failure(what, !what.source_gone).cause;
    }
    // failure_text calls this function for the measurement kinds and is called again here, so the
    // inner failure is worded by its own kind.
    return failure_text(what);
}

}  // namespace

QString disk_full_text() {
    return QCoreApplication::translate(
        "FailureText", "磁盘空间不足：输出所在的磁盘已满，请清理空间或换一个输出目录");
}

QString stalled_label() {
    return QCoreApplication::translate("FailureText", "无响应");
}

QString binary_problem_text(const BinaryProblem& p) {
    // Only an absent size means the file is missing. A size of 0 is a value and takes the second
    // wording, so it must not be used to say "no file".
    if (!p.size) {
        return QCoreApplication::translate("FailureText", "缺失: %1").arg(p.name);
    }
    return QCoreApplication::translate("FailureText", "疑似占位空壳: %1 (%2 字节)")
        .arg(p.name)
        .arg(*p.size);
}

QString ffmpeg_missing_message(const QStringList& candidates) {
    return QCoreApplication::translate(
               "FailureText",
               "未找到 ffmpeg.exe。\n请确认 ffmpeg.exe 与主程序位于同一文件夹内（本程序自带，"
               "无需另装）。\n已查找：") +
           quoted_list(candidates);
}

// The result can have several lines. For the kinds that carry ffmpeg's output the fixed words stay
// on the first line and the output starts on the second, the layout that the text overload of
// explain_failure relies on.
QString failure_text(const Failure& f) {
    switch (f.kind) {
        case FailureKind::Reason:
            return f.words;
        case FailureKind::NoFfmpeg:
            // The words hold the searched paths, one per line. Splitting an empty string would
            // give a list with one empty entry and print [''], so that case is passed on as an
            // empty list and prints [].
            return ffmpeg_missing_message(f.words.isEmpty() ? QStringList() : f.words.split(u'\n'));
        case FailureKind::FfmpegNotStarted:
            return QCoreApplication::translate("FailureText", "无法启动 ffmpeg：") + f.words;
        case FailureKind::UnsupportedCodec:
            return QCoreApplication::translate("FailureText", "不支持的编码器：") + f.words;
        case FailureKind::ProbeTimeout:
            // The path is filled in last, so a percent sign in it is not read as a placeholder.
            // Three significant digits print 30 as "30" and 1.5 as "1.5".
            return QCoreApplication::translate("FailureText",
                                               "读取视频信息超时（%1 秒内没有读完）：%2")
                .arg(f.expected_seconds, 0, 'g', 3)
                .arg(f.path);
        case FailureKind::NoDuration:
            return u8(MSG_NO_DURATION) + f.path + QLatin1Char('\n') + f.words;
        case FailureKind::ExitCode:
            // Without words the hint stays on the same line, so that the message has nothing below
            // its first line to be read as ffmpeg's output.
            return u8(MSG_EXIT_CODE) + QString::number(f.exit_code) +
                   (f.words.isEmpty() ? QCoreApplication::translate("FailureText", "（详见日志）")
                                      : QLatin1Char('\n') + f.words);
        case FailureKind::Stalled:
            // The cast drops the fraction: 90.7 seconds read 90.
            return QCoreApplication::translate("FailureText",
                                               "无响应：ffmpeg 已 %1 秒没有任何进展，已结束")
                .arg(static_cast<qint64>(f.seconds));
        case FailureKind::OutputUnfinished:
            return with_words(MSG_OUTPUT_UNFINISHED, f.words);
        case FailureKind::OutputMissing:
            return QCoreApplication::translate("FailureText", "输出文件未生成");
        case FailureKind::OutputUnreadable:
            // The probe's own message is nested below the first line, and it may have several
            // lines itself.
            return with_words(MSG_OUTPUT_UNREADABLE, failure_text(probe_failure(f)));
        case FailureKind::DiskFull:
            return disk_full_text();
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
            // The size needed is rounded up and the target down, so the first stays the larger
            // number on screen: 102600 bytes needed against 102500 allowed read 101 KB and 100 KB,
            // although both lie between 100 and 101. The bit rate is divided by 1000, so 128000
            // reads 128 kbps.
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
            // Without words the general text stands in, so the colon is not left with nothing
            // after it.
            return QCoreApplication::translate("FailureText", "线程异常：") +
                   (f.words.isEmpty() ? unknown_text() : f.words);
        case FailureKind::SizeUnmeasured:
            return QCoreApplication::translate("FailureText", "无法测量输出体积：%1")
                .arg(measure_cause(f));
        case FailureKind::QualityUnmeasured:
            return QCoreApplication::translate("FailureText", "无法分析画质：%1")
                .arg(measure_cause(f));
        case FailureKind::LengthUnknown:
            return QCoreApplication::translate("FailureText", "视频时长未知");
        case FailureKind::NotReencoded:
            return QCoreApplication::translate("FailureText", "只有重新编码才能按画质选择 CRF");
        case FailureKind::NoFramesToCompare:
            return QCoreApplication::translate("FailureText", "样本没有可比较的画面");
        case FailureKind::NoSampleFrames:
            return QCoreApplication::translate("FailureText", "试压缩没有得到任何画面");
        case FailureKind::NoSampleResult:
            return QCoreApplication::translate("FailureText", "样本没有编码结果");
        case FailureKind::NoTempDir:
            return QCoreApplication::translate("FailureText", "无法创建临时文件夹：%1")
                .arg(f.words);
        case FailureKind::FastCutUnmeasured:
            return QCoreApplication::translate(
                "FailureText", "极速剪切不重新编码，输出体积按保留的时长从源文件算出，无需试压缩");
        case FailureKind::NothingToMeasure:
            return QCoreApplication::translate("FailureText", "未开启压缩，不会生成输出文件");
        default:
            break;
    }
    // Kinds without a case above end here. An update failure is given as its code, any other as
    // its raw words, so a kind added without a case shows only what its words hold.
    return is_update_failure(f.kind) ? update_failure_code(f) : f.words;
}

FailureReason explain_failure(const Failure& f, bool source_exists) {
    bool carries_output = false;  // ffmpeg's words follow the first line
    bool reading = false;         // the words come from opening the source
    QString words;
    switch (f.kind) {
        case FailureKind::Reason:
            // This kind holds nothing but text, so the cause has to be read out of the wording by
            // the other overload.
            return explain_failure(f.words, source_exists);
        case FailureKind::ExitCode:
        case FailureKind::OutputUnfinished:
            carries_output = true;
            words = f.words;
            break;
        case FailureKind::OutputUnreadable:
            carries_output = true;
            // ffmpeg's words are in the nested probe failure here, so its full message takes their
            // place.
            words = failure_text(probe_failure(f));
            break;
        case FailureKind::NoDuration:
            carries_output = true;
            reading = true;
            words = f.words;
            break;
        // The system's words are no ffmpeg output, so `carries_output` stays false and the result
        // has no output lines. They are still searched for a cause further down.
        case FailureKind::NoOutputDir:
            words = f.words;
            break;
        default: {
            // The program's own explanation, given whole.
            FailureReason own;
            // Returns before `source_exists` is looked at: for these kinds a source that has
            // disappeared does not replace the explanation.
            own.cause = kept_lines(failure_text(f)).join(u'\n');
            return own;
        }
    }
    FailureReason r;
    // Filled before the check for the source, so the output lines are kept even when the cause
    // becomes the missing file.
    if (carries_output) {
        r.output = last_lines(kept_lines(words));
    }
    // A missing source outranks whatever ffmpeg said.
    if (!source_exists) {
        r.cause = source_gone_text();
        return r;
    }
    const QString text = failure_text(f);
    const FfmpegCause cause = ffmpeg_words_cause(text, reading);
    r.cause = cause_text(cause);
    // A full disk is the one cause left standing here, as it explains why the output is broken.
    if (f.kind == FailureKind::OutputUnreadable && cause != FfmpegCause::DiskFull) {
        // ffmpeg's words about the damaged output would read as if the source were damaged.
        r.cause = output_damaged_text();
    }
    // No known cause was found: ffmpeg's last words serve next, and after them the first line of
    // the message, such as "ffmpeg 退出码 1".
    if (r.cause.isEmpty()) {
        const QString last = ffmpeg_last_words(r.output);
        r.cause = last.isEmpty() ? kept_lines(text).value(0) : last;
    }
    if (r.cause.isEmpty()) {
        r.cause = unknown_text();
    }
    return r;
}

// Reads a message that exists only as text and follows the same order as the overload above, with
// the kind worked out from the first line.
FailureReason explain_failure(const QString& error, bool source_exists) {
    const QStringList lines = kept_lines(error);
    const QString first = lines.value(0);
    const auto starts_with = [&](const char* prefix) { return first.startsWith(u8(prefix)); };
    const bool exit_code = starts_with(MSG_EXIT_CODE);
    const bool unfinished = starts_with(MSG_OUTPUT_UNFINISHED);
    const bool unreadable = starts_with(MSG_OUTPUT_UNREADABLE);
    const bool reading = starts_with(MSG_NO_DURATION);
    const bool output_dir = starts_with(MSG_NO_OUTPUT_DIR);

    FailureReason r;
    // The known openings have to be ruled out first because they contain Chinese themselves. With
    // has_chinese alone, "ffmpeg 退出码 1" and the raw output below it would be returned whole as a
    // finished explanation.
    if (!exit_code && !unfinished && !unreadable && !reading && !output_dir && has_chinese(first)) {
        r.cause = lines.join(u'\n');  // already an explanation in the program's words
        return r;
    }
    // These carry ffmpeg's output below their first line.
    if (exit_code || unfinished || unreadable || reading) {
        // mid(1) leaves out the program's own opening line.
        r.output = last_lines(lines.mid(1));
    } else if (!output_dir) {
        // A message with no known opening and no Chinese in its first line is taken as tool output
        // from its first line on. A failed output folder gets no output lines.
        r.output = last_lines(lines);
    }
    if (!source_exists) {
        r.cause = source_gone_text();
        return r;
    }
    // The whole message is searched, not just the lines kept for display, so a cause named further
    // up than the last lines can still be found.
    const FfmpegCause cause = ffmpeg_words_cause(error, reading);
    r.cause = cause_text(cause);
    if (unreadable && cause != FfmpegCause::DiskFull) {
        r.cause = output_damaged_text();
    }
    if (r.cause.isEmpty()) {
        const QString words = ffmpeg_last_words(r.output);
        // The first line is the last source of words: "ffmpeg 退出码 1（详见日志）" has no output below it
        // and can stand as its own cause.
        r.cause = words.isEmpty() ? first : words;
    }
    // A blank message leaves both the first line and the output empty; this keeps the reader from
    // getting a failure with no cause.
    if (r.cause.isEmpty()) {
        r.cause = unknown_text();
    }
    return r;
}

}  // namespace torvix
