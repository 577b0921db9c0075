#include "ffmpeg/failure_reason.h"

#include <algorithm>
#include <initializer_list>

namespace torvix {

namespace {

bool has_chinese(const QString& s) {
    for (const QChar c : s) {
        const char16_t u = c.unicode();
        if ((u >= 0x4E00 && u <= 0x9FFF) || (u >= 0x3000 && u <= 0x303F) ||
            (u >= 0xFF00 && u <= 0xFFEF)) {
            return true;
        }
    }
    return false;
}

bool starts_with(const QString& s, const char* prefix) {
    return s.startsWith(QString::fromUtf8(prefix));
}

bool mentions(const QString& text, std::initializer_list<const char*> needles) {
    for (const char* n : needles) {
        if (text.contains(QLatin1String(n), Qt::CaseInsensitive)) {
            return true;
        }
    }
    return false;
}

}  // namespace

QString ffmpeg_words_cause(const QString& text, bool reading) {
    if (mentions(text, {"No space left on device", "Disk quota exceeded",
                        "There is not enough space on the disk"})) {
        return QString::fromUtf8(MSG_DISK_FULL);
    }
    if (mentions(text, {"Permission denied", "Operation not permitted", "Read-only file system",
                        "Access is denied"})) {
        return reading ? QStringLiteral("没有读取权限：无法打开源文件")
                       : QStringLiteral("没有写入权限：输出文件夹不可写，请换一个输出目录");
    }
    if (mentions(text, {"Error while opening encoder", "Error initializing output stream",
                        "Could not open encoder", "Unknown encoder", "Encoder not found",
                        "not divisible by 2", "Incompatible pixel format"})) {
        return QStringLiteral(
            "编码器不接受当前设置（分辨率、像素格式或参数），"
            "请换一个档位、分辨率或输出格式");
    }
    // A text file named .mp4 is tried as MP4 "with low score" and then has no moov atom either;
    // a real MP4 cut short is missing its moov atom (or part of it) without the low score.
    const bool misdetected = mentions(text, {"misdetection possible"});
    const bool invalid = mentions(text, {"Invalid data found when processing input"});
    const bool no_moov = mentions(text, {"moov atom not found"});
    if (misdetected || (invalid && !no_moov) ||
        mentions(text, {"does not contain any stream", "Unknown input format"})) {
        return QStringLiteral("不是视频文件，或格式无法识别");
    }
    if (no_moov || invalid ||
        mentions(text, {"error reading header", "End of file", "corrupt", "Invalid NAL unit",
                        "partial file", "Truncat", "Error while decoding"})) {
        return QStringLiteral("文件已损坏或不完整（可能没有录完或没有传完）");
    }
    return {};
}

namespace {

QString known_cause(const QString& text, bool reading) {
    return ffmpeg_words_cause(text, reading);
}

}  // namespace

QString ffmpeg_last_words(const QStringList& output) {
    for (auto it = output.crbegin(); it != output.crend(); ++it) {
        if (!it->startsWith(QLatin1String("Conversion failed"))) {
            return *it;
        }
    }
    return {};
}

FailureReason explain_failure(const QString& error, bool source_exists) {
    QStringList lines;
    for (const QString& line : error.split(u'\n')) {
        if (!line.trimmed().isEmpty()) {
            lines << line.trimmed();
        }
    }
    const QString first = lines.value(0);
    const bool exit_code = starts_with(first, MSG_EXIT_CODE);
    const bool unfinished = starts_with(first, MSG_OUTPUT_UNFINISHED);
    const bool unreadable = starts_with(first, MSG_OUTPUT_UNREADABLE);
    const bool reading = starts_with(first, MSG_NO_DURATION);
    const bool output_dir = starts_with(first, MSG_NO_OUTPUT_DIR);

    FailureReason r;
    if (!exit_code && !unfinished && !unreadable && !reading && !output_dir && has_chinese(first)) {
        r.cause = lines.join(u'\n');  // already our own explanation
        return r;
    }
    // These carry ffmpeg's output below their first line.
    if (exit_code || unfinished || unreadable || reading) {
        r.output = lines.mid(1);
        if (r.output.size() > FAILURE_OUTPUT_LINES) {
            r.output = r.output.mid(r.output.size() - FAILURE_OUTPUT_LINES);
        }
    } else if (!output_dir) {
        r.output = lines.mid(std::max<qsizetype>(0, lines.size() - FAILURE_OUTPUT_LINES));
    }
    if (!source_exists) {
        r.cause = QStringLiteral("源文件不存在（可能已被移动、改名或删除）");
        return r;
    }
    r.cause = known_cause(error, reading);
    if (unreadable && r.cause != QString::fromUtf8(MSG_DISK_FULL)) {
        // ffmpeg's words about the damaged output would read as if the source were damaged.
        r.cause = QStringLiteral("输出文件已损坏：写完后无法读取");
    }
    if (r.cause.isEmpty()) {
        const QString words = ffmpeg_last_words(r.output);
        r.cause = words.isEmpty() ? first : words;
    }
    if (r.cause.isEmpty()) {
        r.cause = QStringLiteral("未知错误");
    }
    return r;
}

}  // namespace torvix
