#pragma once

#include "core/json.h"

#include <QString>
#include <optional>

namespace torvix {

// Why a piece of work failed, as values. The engine and the update client report failures only
// as these; the words a user reads are made from them where they are shown (the table and the
// window), one place per message. A cancel is no failure: results say `cancelled` instead.
enum class FailureKind {
    Reason,            // words only: a record from an older queue file (`words`)
    NoFfmpeg,          // no ffmpeg found; `words`: the places looked at, one a line
    FfmpegNotStarted,  // `words`: the system's reason
    UnsupportedCodec,  // `words`: the codec asked for
    ProbeTimeout,      // `path`; `expected_seconds`: the deadline
    NoDuration,        // `path`; `words`: the end of ffmpeg's output
    ExitCode,          // `exit_code`; `words`: ffmpeg's last error lines (may be empty)
    Stalled,           // `seconds`: how long ffmpeg went without progress
    OutputUnfinished,  // ffmpeg exited well but could not finish its file; `words`: its lines
    OutputMissing,     // ffmpeg exited well and wrote no file
    // The finished output does not open: `stage` names the kind of the probe's failure, the
    // other values are that failure's (`path`, `words`: ffmpeg's reading of it).
    OutputUnreadable,
    DiskFull,             // `free_bytes`: what was left under the output
    NoOutputDir,          // `words`: the system's reason
    OutputEmpty,          // the output has no bytes
    SourceIncomplete,     // `seconds` encoded of `expected_seconds`
    NotSaved,             // the output could not take its final name; `words`: the system's reason
    NoFreeName,           // every numbered name for the output was taken
    TargetSizeUnknown,    // a target in percent of a source whose size is unknown
    TargetNoDuration,     // a target size for a file of unknown length
    TargetAudioTooLarge,  // `bit_rate` kb/s of sound alone needs `bytes` of `target_bytes`
    TargetTooFewBits,     // `width`×`height` get only `bits_per_pixel`
    TargetNoRoom,         // nothing of `target_bytes` is left for the picture
    TargetMissed,         // `count` redos still gave `bytes`, over `target_bytes`
    Internal,             // an unexpected exception in the worker; `words`: its text (may be empty)
    // The update client: `stage` says which step (download, fetch_sig, verify), `words` the
    // transfer's or the check's own code (timeout, too_large, http_404, bad_signature, ...).
    Update,
};

struct Failure {
    FailureKind kind = FailureKind::Reason;
    QString words;
    QString path;
    QString stage;
    int exit_code = 0;
    double seconds = 0.0;
    double expected_seconds = 0.0;
    long long free_bytes = -1;  // -1: not known
    long long bytes = 0;
    long long target_bytes = 0;
    long long bit_rate = 0;
    int count = 0;
    int width = 0;
    int height = 0;
    double bits_per_pixel = 0.0;

    bool operator==(const Failure&) const = default;
};

inline Failure failure_of(FailureKind kind, QString words = {}) {
    Failure f;
    f.kind = kind;
    f.words = std::move(words);
    return f;
}

// The stable name of a kind in saved files ("exit_code"); the reverse gives nothing for an
// unknown name.
const char* failure_kind_name(FailureKind kind);
std::optional<FailureKind> failure_kind_from_name(const QString& name);

// The record for a saved file: the kind's name and the values that are set.
Json to_json(const Failure& f);
// The reverse, for a record that may have been damaged or edited by hand: nothing without a
// known kind; a value missing or of the wrong type keeps its default.
std::optional<Failure> failure_from_json(const Json& j);

// A short English description for logs and diagnostics ("exit_code 1: <words>").
QString failure_log_text(const Failure& f);

}  // namespace torvix
