#pragma once

#include <QString>
#include <QStringList>

namespace torvix {

inline constexpr int FAILURE_OUTPUT_LINES = 8;

// Why an encode failed, for the user: a short cause, and the last lines of ffmpeg's own output
// the failure carries (at most FAILURE_OUTPUT_LINES, empty when it carries none). Made by the
// table (table/failure_text.h).
struct FailureReason {
    QString cause;
    QStringList output;

    bool operator==(const FailureReason&) const = default;
};

// The common failures that ffmpeg's and the system's own (English) words name.
enum class FfmpegCause {
    None,            // nothing the words name
    DiskFull,        // no space left, or a quota exceeded
    NoReadAccess,    // no permission, opening the source
    NoWriteAccess,   // no permission, writing the output
    EncoderRefused,  // the encoder refused the settings
    NotVideo,        // not a video, or a format not recognised
    Damaged,         // damaged or incomplete
};

// Which common failure `text` (ffmpeg's or the system's words) names; `reading` says the words
// come from opening the source, not writing.
FfmpegCause ffmpeg_words_cause(const QString& text, bool reading);
// ffmpeg's closing words: the last line that says more than that the conversion failed.
QString ffmpeg_last_words(const QStringList& output);

}  // namespace torvix
