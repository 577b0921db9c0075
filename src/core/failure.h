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
    // The finished output does not open: `read_kind` is the kind of the probe's failure, the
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
    TargetAudioTooLarge,  // `bit_rate` b/s of sound alone needs `bytes` of `target_bytes`
    TargetTooFewBits,     // `width`×`height` get only `bits_per_pixel`
    TargetNoRoom,         // nothing of `target_bytes` is left for the picture
    TargetMissed,         // `count` redos still gave `bytes`, over `target_bytes`
    Internal,             // an unexpected exception in the worker; `words`: its text (may be empty)
    // A measurement before the encode (the output's size, "智能画质"'s CRF) failed: `read_kind`
    // is the kind of what failed, the other values are that failure's (a tool run's exit, say,
    // with `source_gone` when the source was missing by then).
    SizeUnmeasured,
    QualityUnmeasured,
    LengthUnknown,      // the source's length is unknown
    NotReencoded,       // only a re-encode picks its CRF by quality
    NoFramesToCompare,  // the samples gave no pictures to compare
    NoSampleFrames,     // the sample encode gave no pictures
    NoSampleResult,     // the samples have no encode to measure
    NoTempDir,          // `words`: the system's reason
    FastCutUnmeasured,  // a fast cut's output is reckoned from the source, never sample-encoded
    NothingToMeasure,   // with nothing to do, no output is made
    // The update client's transfers, at `step`.
    BadUrl,
    TransferTimeout,
    ConnectionFailed,
    TlsFailed,
    BadRedirect,
    HttpStatus,  // `exit_code`: the HTTP status
    ProtocolError,
    TransferIncomplete,  // closed before the announced length
    TooLarge,            // more than the limit of the answer
    NetworkError,
    // The package download and its check.
    FileNotOpened,
    FileNotWritten,
    NoPublicKey,
    BadManifest,
    BadPublicKey,
    NotRsaKey,
    PackageNotRead,
    NoDigest,
    HashMismatch,
    BadSignature,
    CheckFailed,  // an unexpected error while checking: the package is refused
    VersionCheckFailed,
};

// Which request of the update client a transfer failure belongs to.
enum class UpdateStep { None, Download, FetchSignature };

struct Failure {
    FailureKind kind = FailureKind::Reason;
    QString words;
    QString path;
    FailureKind read_kind = FailureKind::Reason;  // OutputUnreadable and the measurements only
    bool source_gone = false;                     // the source was missing when it failed
    UpdateStep step = UpdateStep::None;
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

// `inner` as the cause of a failure of kind `outer` (see OutputUnreadable, SizeUnmeasured).
inline Failure nested_failure(FailureKind outer, Failure inner) {
    inner.read_kind = inner.kind;
    inner.kind = outer;
    return inner;
}
// The reverse: the cause a nested failure carries.
inline Failure inner_failure(Failure f) {
    f.kind = f.read_kind;
    f.read_kind = FailureKind::Reason;
    return f;
}

inline Failure failure_at(UpdateStep step, FailureKind kind) {
    Failure f;
    f.kind = kind;
    f.step = step;
    return f;
}

// The stable name of a kind in saved files ("exit_code"); the reverse gives nothing for an
// unknown name.
const char* failure_kind_name(FailureKind kind);
std::optional<FailureKind> failure_kind_from_name(const QString& name);

// A failure of the update client's own (a transfer, the package or its check).
inline bool is_update_failure(FailureKind kind) {
    return kind >= FailureKind::BadUrl;
}

// The update client's code of a failure, as its log and its messages give it
// ("download:timeout", "fetch_sig:http_404", "hash_mismatch", "fetch_version_failed").
QString update_failure_code(const Failure& f);

// The record for a saved file: the kind's name and the values that are set.
Json to_json(const Failure& f);
// The reverse, for a record that may have been damaged or edited by hand: nothing without a
// known kind; a value missing or of the wrong type keeps its default.
std::optional<Failure> failure_from_json(const Json& j);

// A short English description for logs and diagnostics ("exit_code 1: <words>").
QString failure_log_text(const Failure& f);

}  // namespace torvix
