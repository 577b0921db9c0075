#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <atomic>

namespace torvix {

// One short tool child run to its end at a low priority, for measurements made before or beside
// the encodes.
struct ToolChildRun {
    bool cancelled = false;
    bool failed = false;
    QByteArray output;   // standard output
    QStringList errors;  // the last FAILURE_OUTPUT_LINES lines of its error channel
    QString why;         // failed: the exit code, then ffmpeg's last words
};

// Runs `program` with `args`, keeping its standard output and the last lines of its error
// channel (all of them when `all_errors`). A set `cancel` kills it within a fraction of a
// second (and starts none when set already); while `pause` (may be null) is set the child is
// suspended, and resumed after.
ToolChildRun run_tool_child(const QString& program, const QStringList& args,
                            const std::atomic<bool>& cancel,
                            const std::atomic<bool>* pause = nullptr, bool all_errors = false);

}  // namespace torvix
