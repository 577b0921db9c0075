#pragma once

#include "core/failure.h"
#include "ffmpeg/failure_reason.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <limits>

namespace torvix {

// One short tool child run to its end at a low priority, for measurements made before or beside
// the encodes.
struct ToolChildRun {
    bool cancelled = false;
    bool failed = false;
    QByteArray output;   // standard output
    QStringList errors;  // the latest lines of its error channel (see ToolChildOptions)
    Failure why;         // failed: not started, or the exit code with ffmpeg's last words
};

// What a run keeps besides its outcome.
struct ToolChildOptions {
    // While set (may be null) the child is suspended, and resumed after.
    const std::atomic<bool>* pause = nullptr;
    // How many of the latest lines of its error channel `errors` keeps.
    qsizetype error_lines = FAILURE_OUTPUT_LINES;
    // When given, standard output goes here chunk by chunk as it arrives, not into `output`.
    std::function<void(const QByteArray&)> on_output;
    // The child's working folder (files it names without a folder land there); empty: ours.
    QString working_dir;
    // May be null: a second flag that ends the run as `cancel` does (children measuring side by
    // side stop when one of them failed).
    const std::atomic<bool>* stop = nullptr;
};

// Runs `program` with `args` at a low priority to its end. A set `cancel` kills and reaps it
// within a fraction of a second, even while it is silent (and starts none when set already).
ToolChildRun run_tool_child(const QString& program, const QStringList& args,
                            const std::atomic<bool>& cancel, const ToolChildOptions& options);

// The same keeping its standard output and the last lines of its error channel (all of them
// when `all_errors`).
inline ToolChildRun run_tool_child(const QString& program, const QStringList& args,
                                   const std::atomic<bool>& cancel,
                                   const std::atomic<bool>* pause = nullptr,
                                   bool all_errors = false) {
    ToolChildOptions options;
    options.pause = pause;
    if (all_errors) {
        options.error_lines = std::numeric_limits<qsizetype>::max();
    }
    return run_tool_child(program, args, cancel, options);
}

}  // namespace torvix
