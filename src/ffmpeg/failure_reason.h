#pragma once

#include <QString>
#include <QStringList>

namespace torvix {

inline constexpr int FAILURE_OUTPUT_LINES = 8;

// The first words of the failure messages that carry ffmpeg's or the system's words after them:
// the encode's exit, an ffmpeg that exited well without finishing its output file (its trailer
// or the close failed), an output that cannot be read back, the duration probe of the source,
// the output folder. The table writes them (failure_text) and reads them back from the reasons
// of older queue files; the measurements' tool runs still write the exit code's.
inline constexpr const char* MSG_EXIT_CODE = "ffmpeg 退出码 ";
inline constexpr const char* MSG_OUTPUT_UNFINISHED = "ffmpeg 没能写完输出文件";
inline constexpr const char* MSG_OUTPUT_UNREADABLE = "输出文件写完后无法读取";
inline constexpr const char* MSG_NO_DURATION = "无法解析视频时长：";
inline constexpr const char* MSG_NO_OUTPUT_DIR = "无法创建输出目录：";

// What a measurement says after its own first words when the source's length is unknown.
inline constexpr const char* MSG_LENGTH_UNKNOWN = "视频时长未知";

// The cause shown for a full disk (or an exceeded quota) under the output.
inline constexpr const char* MSG_DISK_FULL =
    "磁盘空间不足：输出所在的磁盘已满，请清理空间或换一个输出目录";

// Why an encode failed, for the user: a short Chinese cause, and the last lines of ffmpeg's own
// output found in the failure message (at most FAILURE_OUTPUT_LINES, empty when it carries none).
struct FailureReason {
    QString cause;
    QStringList output;

    bool operator==(const FailureReason&) const = default;
};

// The short Chinese cause for the texts ffmpeg and the system print for the common failures (not
// a video, damaged or incomplete, no space left, no permission, encoder refused the settings);
// empty for any other text. `reading` says the words come from opening the source, not writing.
QString ffmpeg_words_cause(const QString& text, bool reading);
// ffmpeg's closing words: the last line that says more than that the conversion failed.
QString ffmpeg_last_words(const QStringList& output);

// Reads a failure message in words (an older queue file's reason, a measurement's failure) (what
// the encode or the duration probe recorded: our own first line, then ffmpeg's words) together with
// whether the source file is still there. A message whose first line is already a Chinese
// explanation of our own is kept as it is; a missing source says so; the common ffmpeg and system
// errors get a short Chinese cause (not a video, damaged or incomplete, no space left, no
// permission to write, encoder refused the settings); anything else is told in ffmpeg's own words,
// its last meaningful line.
FailureReason explain_failure(const QString& error, bool source_exists);

}  // namespace torvix
