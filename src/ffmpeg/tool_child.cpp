/*
 * Runs one child process to its end by polling on the calling thread: each pass reads the stop
 * flags, applies a pause, drains both output channels and waits briefly for more. From the moment
 * the process object exists a guard kills and reaps the child on the way out, so an early return
 * needs no cleanup of its own. The result is cancelled, failed with a reason, or neither.
 */
#include "ffmpeg/tool_child.h"

#include "ffmpeg/av1_encoder.h"
#include "ffmpeg/failure_reason.h"
#include "ffmpeg/output_lines.h"
#include "platform/child_process.h"
#include "platform/process_suspend.h"

namespace torvix {

namespace {

// How long a wait for the child's output lasts before the flags are read again.
constexpr int POLL_MS = 20;
constexpr int KILL_WAIT_MS = 5000;

}  // namespace

ToolChildRun run_tool_child(const QString& program, const QStringList& args,
                            const std::atomic<bool>& cancel, const ToolChildOptions& options) {
    const std::atomic<bool>* pause = options.pause;
    const auto stopped = [&] {
        return cancel.load() || (options.stop != nullptr && options.stop->load());
    };
    ToolChildRun r;
    if (stopped()) {
        r.cancelled = true;
        return r;
    }
    auto process = platform::make_child_process();
    // Replaces the normal-priority preparation of the default factory, and takes effect only when
    // made before the start.
    platform::prepare_child(*process, platform::ChildPriority::Low);
    quiet_svt_log(*process);
    process->setStandardInputFile(QProcess::nullDevice());
    if (!options.working_dir.isEmpty()) {
        process->setWorkingDirectory(options.working_dir);
    }
    bool suspended = false;
    // Declared after `process` and `suspended`, so it is destroyed first and its references are
    // still valid.
    struct Guard {
        QProcess& p;
        bool& suspended;
        ~Guard() {
            if (suspended) {
                platform::resume_process(p.processId());
            }
            platform::kill_child(p, KILL_WAIT_MS);
        }
    } guard{*process, suspended};
    if (!platform::start_child(*process, program, args)) {
        r.failed = true;
        r.why = failure_of(FailureKind::FfmpegNotStarted, process->errorString());
        return r;
    }
    LineSplitter splitter;
    const auto keep_latest = [&] {
        // With a limit of 3 and 5 lines held, mid(2) keeps the last 3.
        if (r.errors.size() > options.error_lines) {
            r.errors = r.errors.mid(r.errors.size() - options.error_lines);
        }
    };
    const auto drain = [&] {
        const QByteArray out = process->readAllStandardOutput();
        if (options.on_output) {
            if (!out.isEmpty()) {
                options.on_output(out);
            }
        } else {
            r.output += out;
        }
        r.errors += splitter.feed(process->readAllStandardError());
        keep_latest();
    };
    for (;;) {
        // Read before the exit state: a flag set just as the child ends still gives a cancelled
        // run.
        if (stopped()) {
            r.cancelled = true;
            return r;  // the guard kills and reaps the child
        }
        const bool hold = pause != nullptr && pause->load();
        if (hold != suspended && process->state() == QProcess::Running) {
            const qint64 pid = process->processId();
            // A failed suspend leaves this false and a failed resume leaves it true, so the next
            // pass tries again.
            suspended =
                hold ? platform::suspend_process(pid) : !platform::resume_process(pid) && suspended;
        }
        drain();
        if (process->state() == QProcess::NotRunning) {
            break;
        }
        // A short wait, never a blocking read: a silent child must not delay a cancel.
        process->waitForReadyRead(POLL_MS);
    }
    drain();
    r.errors += splitter.finish();
    keep_latest();
    const bool crashed = process->exitStatus() == QProcess::CrashExit;
    if (crashed || process->exitCode() != 0) {
        // `errors` may hold far more lines than a reason needs, so only its tail is joined; with
        // fewer lines the start is clamped to 0.
        r.failed = true;
        const QStringList last =
            r.errors.mid(std::max<qsizetype>(0, r.errors.size() - FAILURE_OUTPUT_LINES));
        r.why = failure_of(FailureKind::ExitCode, last.join(QLatin1Char('\n')));
        // Qt's exitCode() is valid only after a normal exit, hence -1 for a crash.
        r.why.exit_code = crashed ? -1 : process->exitCode();
    }
    return r;
}

}  // namespace torvix
