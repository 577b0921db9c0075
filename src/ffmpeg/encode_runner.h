#pragma once

#include "core/batch_options.h"
#include "core/failure.h"
#include "core/json.h"
#include "core/log_entry.h"
#include "core/quality_target.h"
#include "ffmpeg/command_builder.h"
#include "ffmpeg/stall_watch.h"

#include <QString>
#include <atomic>
#include <functional>
#include <optional>

namespace torvix {

// The outcome of one encode. Every field is always meaningful: `output_size` and `output_path`
// on success only, `failure` on failure only (a cancel is `cancelled`, with no failure).
struct EncodeResult {
    bool ok = false;
    std::optional<long long> output_size;
    QString output_path;          // where the output file is
    double output_seconds = 0.0;  // the furthest output time ffmpeg reported (0: none)
    std::optional<Failure> failure;
    double speed = 0.0;  // the last speed factor ffmpeg reported
    bool cancelled = false;
    // The output came out larger than its source and was deleted, the source kept ("ok" all the
    // same: nothing failed and nothing is to be retried). `output_size` is the deleted output's.
    bool larger_dropped = false;
    // "智能画质": the CRF the encode ran at and the quality measured for it.
    std::optional<QualityChoice> quality;

    bool operator==(const EncodeResult&) const = default;
};

// Creates the folder of `output_path` with its parents (the current folder when the path names
// none). Nothing on success, else the system's error text.
std::optional<QString> create_output_dir(const QString& output_path);

using ProgressCallback = std::function<void(double fraction)>;
using LogCallback = std::function<void(const LogEntry& entry)>;

// What a run asks of an encode while it goes on, besides a cancel: hold still while `pause` is
// set (the ffmpeg child is suspended, and the time does not count towards a stall), and say
// through `stalled` when it stops making progress (true) and when it makes progress again or
// ends (false). An encode without progress for `stall.end_ms` is ended as failed.
struct EncodeWatch {
    const std::atomic_bool* pause = nullptr;
    StallLimits stall;
    std::function<void(bool stalled)> stalled;
};

inline constexpr int READ_WAIT_MS = 50;    // longest silent wait before the cancel flag is read
inline constexpr int KILL_WAIT_MS = 5000;  // how long a killed child is waited for

// One encode of one file: what run_encode needs.
struct EncodeJob {
    QString input_path{};
    QString output_path{};
    BatchOptions options{};
    double duration = 0.0;  // the source's length: progress is output time over it
    ProgressCallback progress{};
    LogCallback log{};
    QString ffmpeg{};  // empty: find_ffmpeg()
    const std::atomic_bool* cancel = nullptr;
    QString vcodec{};   // the source's, for the hardware decoder's choice
    QString pix_fmt{};  // likewise
    EncodeWatch watch{};
    RateControl rate{};
    // The source's probe: with it every stream is kept as build_args() says, and each stream
    // the container cannot hold is named in the log first.
    const MediaInfo* media = nullptr;
};

// Runs one encode of one file on the calling thread: builds the command, starts ffmpeg hidden,
// reads its merged output line by line, reports progress (output time over `duration`, 0..1) and
// error lines through `log`, honours `cancel` within READ_WAIT_MS even while ffmpeg is silent, and
// on a failure with a hardware feature in use marks that feature failed and starts over without it.
// When the container refuses a subtitle or data stream before any media is written, starts over
// once without those streams and logs it. A finished output gets the source's modification time.
// Never deletes the output file. Holds ffmpeg suspended while `watch.pause` is set and ends it as
// failed
// ("无响应…") when it makes no progress for `watch.stall.end_ms`. `rate` sets a bit rate in place
// of the quality; a pass of two runs in software, and the first writes no output (its success has
// no `output_size`). Throws FfmpegError when ffmpeg is missing or cannot be started, or the codec
// is unsupported.
EncodeResult run_encode(const EncodeJob& job);

}  // namespace torvix
