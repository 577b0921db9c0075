#pragma once

#include "core/failure.h"
#include "core/json.h"
#include "core/quality_target.h"

#include <QMetaType>
#include <QString>
#include <optional>

namespace torvix {

// What one line of a task's log says, as values: ffmpeg's own output is kept as its text, and
// the program's notes as a kind with the figures they name. The words are made where the log is
// shown (table/log_text.h), one place per kind.
enum class LogKind {
    Line,            // `text`: a line of ffmpeg's output, or a line of an older queue file
    EarlierDropped,  // the first line of a log that grew too long: earlier lines were dropped
    LinesHeld,       // `count` lines of ffmpeg's output left out in the middle of a long encode
    Failed,          // `failure`: a failure, as its message says it
    Retry,           // `count`: the number of the attempt that failed; another follows
    SourceChanged,   // the source changed after it was added and was read again
    LargerDropped,   // the output (`bytes`) was larger than the source (`other_bytes`)
    NameTaken,       // the planned name `name` was taken, the output was saved as `other`
    // A stream of the source the container cannot hold: #`count`, `text` its codec, `name` its
    // title or language, `other` the container's format ("mp4").
    AttachmentDropped,
    SubtitleDropped,
    PictureSubtitleDropped,
    ExtraStreamsDropped,  // `other`: the container's format; the encode runs again without them
    // A hardware feature failed and the encode runs again without it; `name`: the decoder or
    // encoder.
    ZeroCopyFailed,
    GpuScaleFailed,
    HwDecodeFailed,
    HwEncodeFailed,
    // "智能画质".
    QualityAnalysing,   // `metric`, `score`: the level's target
    QualityMeasured,    // `crf` → `score` in `metric`
    QualityOverSource,  // at `crf` the output would be `bytes`, over the source's
                        // `other_bytes`; `next_crf` is taken instead
    QualityChosen,      // `quality`
    QualityUnmeasured,  // the measuring failed: encoded at `level`'s usual `crf`
    // "目标体积".
    TargetSourceUnder,    // the source is within the target of `score` MB: encoded by the preset
    TargetPresetOver,     // the preset's output (`bytes`) was over the target: held to it instead
    TargetAudioSmall,     // a small target: the sound gets `kbps`
    TargetFirstPass,      // the first of two passes for a target of `other_bytes` at `kbps`
    TargetOutput,         // the output has `bytes` of `other_bytes`
    TargetVideoLowered,   // `bytes` over `other_bytes`: the picture is redone at `kbps`
    TargetVideoRaised,    // `bytes` is `score` % under `other_bytes`: redone at `kbps`
    TargetAudioLowered,   // `bytes` over `other_bytes`: the sound is redone at `kbps`
    TargetAudioFailed,    // `failure`: the sound's redo failed
    TargetRedoKeptFirst,  // the redo gave `bytes`; the earlier output stands
    TargetRedoFailed,     // the redo failed; the earlier output stands
};

struct LogEntry {
    LogKind kind = LogKind::Line;
    QString text;
    QString name;
    QString other;
    int count = 0;
    int crf = 0;
    int next_crf = 0;
    long long bytes = 0;
    long long other_bytes = 0;
    long long kbps = 0;
    double score = 0.0;
    QualityMetric metric = QualityMetric::Ssim;
    QualityLevel level = QualityLevel::Standard;
    std::optional<Failure> failure;
    std::optional<QualityChoice> quality;

    bool operator==(const LogEntry&) const = default;
};

// A line of ffmpeg's output (or any text given as it is).
inline LogEntry log_line(QString text) {
    LogEntry e;
    e.text = std::move(text);
    return e;
}

inline LogEntry log_of(LogKind kind) {
    LogEntry e;
    e.kind = kind;
    return e;
}

// A failure as a log line.
inline LogEntry log_failure(const Failure& f) {
    LogEntry e;
    e.kind = LogKind::Failed;
    e.failure = f;
    return e;
}

// The record of one entry in queue.json: a line as its plain text (the form older files hold
// for every entry), any other kind as {"kind", and the values that are set}.
Json to_json(const LogEntry& e);
// The reverse: text is a line, an object of a known kind that entry; anything else nothing.
std::optional<LogEntry> log_entry_from_json(const Json& j);

}  // namespace torvix

Q_DECLARE_METATYPE(torvix::LogEntry)
