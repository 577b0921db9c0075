#pragma once

#include "core/batch_options.h"
#include "core/target_size.h"
#include "ffmpeg/encode_runner.h"

#include <QString>
#include <atomic>

namespace torvix {

// Share of a two-pass encode's progress bar given to the first pass (it runs faster: no sound,
// no file, a lighter analysis).
inline constexpr double FIRST_PASS_SHARE = 0.35;

// One file's encode held to a size, as the encode worker hands it over.
struct TargetJob {
    QString input_path;
    QString output_path;  // the temporary name the encode writes
    BatchOptions options;
    double duration = 0.0;
    TargetPlan plan;
    QString ffmpeg;
    QString vcodec;
    QString pix_fmt;
    const MediaInfo* media = nullptr;  // the source's probe: its streams are kept
    const std::atomic_bool* cancel = nullptr;
    EncodeWatch watch;
    ProgressCallback progress;  // 0..1 across every pass, never going back
    LogCallback log;
    double margin = TARGET_SAFETY_MARGIN;  // what the redos keep free
};

// What became of it; `over_target` says an output stayed above the target after every redo (a
// retry of the whole would only repeat that).
struct TargetOutcome {
    EncodeResult result;
    bool over_target = false;
};

// The statistics files' prefix of a two-pass encode writing `output_path`: beside it, under its
// temporary name.
QString pass_log_prefix(const QString& output_path);

// Encodes at the plan's video rate: two passes in software (the first gathers statistics only),
// one capped pass on a hardware encoder. An output over the target first has its sound encoded
// again at a lower rate, the picture copied, when that makes the room and keeps the sound in step
// (a redo of the picture costs a whole pass; this a fraction of a second); otherwise its last pass
// is redone at a lower rate, the first pass's statistics reused, at most TARGET_MAX_REDOS times;
// one still over then fails. The statistics files are deleted on every way out.
TargetOutcome run_target_encode(const TargetJob& job);

}  // namespace torvix
