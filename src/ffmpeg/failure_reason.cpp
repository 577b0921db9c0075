/*
 * Sorts ffmpeg's or the system's English error text into one cause by searching it for known
 * phrases, ignoring case. The groups are tried in a fixed order and the first match decides, so a
 * text naming several problems gets the earliest one. A separate function picks the closing line
 * out of a list of output lines.
 */
#include "ffmpeg/failure_reason.h"

#include <initializer_list>

namespace torvix {

namespace {

bool mentions(const QString& text, std::initializer_list<const char*> needles) {
    for (const char* n : needles) {
        if (text.contains(QLatin1String(n), Qt::CaseInsensitive)) {
            return true;
        }
    }
    return false;
}

}  // namespace

FfmpegCause ffmpeg_words_cause(const QString& text, bool reading) {
    if (mentions(text, {"No space left on device", "Disk quota exceeded",
                        "There is not enough space on the disk"})) {
        return FfmpegCause::DiskFull;
    }
    if (mentions(text, {"Permission denied", "Operation not permitted", "Read-only file system",
                        "Access is denied"})) {
        return reading ? FfmpegCause::NoReadAccess : FfmpegCause::NoWriteAccess;
    }
    // Tested before the input checks below: a text with both an encoder phrase and "Invalid data
    // found when processing input" counts as EncoderRefused.
    if (mentions(text, {"Error while opening encoder", "Error initializing output stream",
                        "Could not open encoder", "Unknown encoder", "Encoder not found",
                        "not divisible by 2", "Incompatible pixel format"})) {
        return FfmpegCause::EncoderRefused;
    }
    // A text file named .mp4 is tried as MP4 "with low score" and then has no moov atom either;
    // a real MP4 cut short is missing its moov atom (or part of it) without the low score.
    const bool misdetected = mentions(text, {"misdetection possible"});
    const bool invalid = mentions(text, {"Invalid data found when processing input"});
    const bool no_moov = mentions(text, {"moov atom not found"});
    // "Invalid data" alone gives NotVideo; together with "moov atom not found" it falls through to
    // Damaged, unless "misdetection possible" is there too.
    if (misdetected || (invalid && !no_moov) ||
        mentions(text, {"does not contain any stream", "Unknown input format"})) {
        return FfmpegCause::NotVideo;
    }
    if (no_moov || invalid ||
        mentions(text, {"error reading header", "End of file", "corrupt", "Invalid NAL unit",
                        "partial file", "Truncat", "Error while decoding"})) {
        return FfmpegCause::Damaged;
    }
    return FfmpegCause::None;
}

QString ffmpeg_last_words(const QStringList& output) {
    for (auto it = output.crbegin(); it != output.crend(); ++it) {
        if (!it->startsWith(QLatin1String("Conversion failed"))) {
            return *it;
        }
    }
    // Reached when the list is empty or every line starts with "Conversion failed".
    return {};
}

}  // namespace torvix
