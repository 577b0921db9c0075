/*
 * Runs one child process to its end, handing on its standard output and keeping the tail of its
 * error output as the log. A single loop drains both channels and looks at the cancel flag between
 * short waits. The result is cancelled, failed with a reason, or neither.
 */
#include "detect/tool_run.h"

#include "ffmpeg/failure_reason.h"
#include "platform/child_process.h"

#include <QProcess>

namespace torvix {

namespace {

constexpr int CANCEL_POLL_MS = 20;
constexpr int KILL_WAIT_MS = 5000;
// The cue runs print a few lines per second of picture; a runaway child must not fill memory.
constexpr qsizetype MAX_LOG_BYTES = 1 << 20;

}  // namespace

DetectRun run_detect_tool(const QString& program, const QStringList& args,
                          const std::atomic<bool>& cancel,
                          const std::function<void(const QByteArray&)>& on_output) {
    DetectRun r;
    if (cancel.load()) {
        r.cancelled = true;
        return r;
    }
    auto process = platform::make_child_process();
    platform::prepare_child(*process, platform::ChildPriority::Low);
    process->setStandardInputFile(QProcess::nullDevice());
    // Declared after `process`, so it is destroyed first, while the process object still exists.
    // It covers each return below, and an exception from `on_output`.
    struct Guard {
        QProcess& p;
        ~Guard() { platform::kill_child(p, KILL_WAIT_MS); }
    } guard{*process};
    if (!platform::start_child(*process, program, args)) {
        r.failed = true;
        r.why = QStringLiteral("无法启动 ffmpeg：") + process->errorString();
        return r;
    }
    QByteArray log;
    // Standard output is read even without a callback, so that it does not pile up in the process
    // object.
    const auto drain = [&] {
        const QByteArray out = process->readAllStandardOutput();
        if (on_output && !out.isEmpty()) {
            on_output(out);
        }
        log += process->readAllStandardError();
        if (log.size() > MAX_LOG_BYTES) {
            // The newest bytes are kept because the failure text is taken from the last lines.
            log = log.right(MAX_LOG_BYTES);
        }
    };
    for (;;) {
        if (cancel.load()) {
            r.cancelled = true;
            return r;  // the guard kills and reaps the child
        }
        drain();
        if (process->state() == QProcess::NotRunning) {
            break;
        }
        // The return value does not matter: output ends the wait early, and the next round reads
        // the state itself.
        process->waitForReadyRead(CANCEL_POLL_MS);
    }
    // Collects what was still buffered when the exit was seen; the log must be complete before it
    // is decoded.
    drain();
    r.log = QString::fromUtf8(log);
    // Qt's exit code is meaningful only after a normal exit, so a crash is reported as -1.
    const bool crashed = process->exitStatus() == QProcess::CrashExit;
    if (crashed || process->exitCode() != 0) {
        r.failed = true;
        QStringList lines = r.log.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        if (lines.size() > FAILURE_OUTPUT_LINES) {
            lines = lines.mid(lines.size() - FAILURE_OUTPUT_LINES);
        }
        r.why = QString::fromUtf8(MSG_EXIT_CODE) +
                QString::number(crashed ? -1 : process->exitCode()) + QLatin1Char('\n') +
                lines.join(QLatin1Char('\n'));
    }
    return r;
}

}  // namespace torvix
