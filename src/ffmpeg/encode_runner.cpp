#include "ffmpeg/encode_runner.h"

#include "core/file_times.h"
#include "core/profiles.h"
#include "core/stream_plan.h"
#include "ffmpeg/av1_encoder.h"
#include "ffmpeg/command_builder.h"
#include "ffmpeg/ffmpeg_error.h"
#include "ffmpeg/ffmpeg_locate.h"
#include "ffmpeg/hdr_probe.h"
#include "ffmpeg/hw_select.h"
#include "ffmpeg/output_lines.h"
#include "ffmpeg/progress_parser.h"
#include "platform/child_process.h"
#include "platform/process_suspend.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>
#include <filesystem>
#include <memory>
#include <system_error>

namespace torvix {

namespace {

EncodeResult failure(Failure why, double speed) {
    EncodeResult r;
    r.failure = std::move(why);
    r.speed = speed;
    return r;
}

EncodeResult cancelled_at(double speed) {
    EncodeResult r;
    r.cancelled = true;
    r.speed = speed;
    return r;
}

// Creates the folder with its parents; the system's error text on failure.
std::optional<QString> make_dirs(const QString& dir) {
    std::error_code ec;
    const std::filesystem::path p(dir.toStdU16String());
    if (std::filesystem::is_directory(p, ec)) {
        return std::nullopt;
    }
    std::filesystem::create_directories(p, ec);
    if (ec) {
        return QString::fromStdString(ec.message()) + QStringLiteral(": '") +
               QDir::toNativeSeparators(dir) + QLatin1Char('\'');
    }
    if (!std::filesystem::is_directory(p, ec)) {
        return QStringLiteral("Not a directory: '") + QDir::toNativeSeparators(dir) +
               QLatin1Char('\'');
    }
    return std::nullopt;
}

// Kills and reaps the child on every way out of an attempt, exceptions from callbacks included.
struct ChildGuard {
    QProcess& process;
    ~ChildGuard() { platform::kill_child(process, KILL_WAIT_MS); }
};

enum class Outcome { Cancelled, Stalled, Exited };

// How often the output file's size is looked at for signs of life.
constexpr qint64 OUTPUT_CHECK_MS = 1000;

// Suspends and resumes the child as the run's pause flag says, and tells when it stops and
// starts progressing again. Whatever happens, a child is never left suspended by it and a
// "not responding" it reported is taken back at the end.
class ChildWatch {
public:
    ChildWatch(const QProcess& process, const QString& output_path, const EncodeWatch& watch)
        : process_(process), output_path_(output_path), watch_(watch), stall_(watch.stall, 0) {
        clock_.start();
    }
    ~ChildWatch() {
        if (suspended_) {
            platform::resume_process(process_.processId());
        }
        report(false);
    }
    ChildWatch(const ChildWatch&) = delete;
    ChildWatch& operator=(const ChildWatch&) = delete;

    void feed(const QString& line) { stall_.feed(line, clock_.elapsed()); }

    // Follows the pause flag; then true when the encode went too long without progress.
    bool tick() {
        const qint64 now = clock_.elapsed();
        const bool pause = watch_.pause != nullptr && watch_.pause->load();
        if (pause != suspended_) {
            const qint64 pid = process_.processId();
            suspended_ = pause ? platform::suspend_process(pid)
                               : !platform::resume_process(pid) && suspended_;
            // A pause never counts as silence, neither while it lasts nor after it.
            stall_.restart(now);
            report(false);
        }
        if (suspended_) {
            return false;
        }
        if (now - output_checked_ms_ >= OUTPUT_CHECK_MS) {
            output_checked_ms_ = now;
            stall_.output_size(QFileInfo(output_path_).size(), now);
        }
        const StallWatch::State state = stall_.state(now);
        report(state != StallWatch::State::Progressing);
        return state == StallWatch::State::Ended;
    }

    qint64 quiet_secs() const { return stall_.quiet_ms(clock_.elapsed()) / 1000; }

private:
    void report(bool stalled) {
        if (stalled != reported_) {
            reported_ = stalled;
            if (watch_.stalled) {
                watch_.stalled(stalled);
            }
        }
    }

    const QProcess& process_;
    const QString output_path_;
    const EncodeWatch& watch_;
    QElapsedTimer clock_;
    StallWatch stall_;
    bool suspended_ = false;
    bool reported_ = false;
    qint64 output_checked_ms_ = -OUTPUT_CHECK_MS;
};

struct Attempt {
    Outcome outcome = Outcome::Exited;
    bool failed = false;
    int exit_code = 0;
    double speed = 0.0;
    double output_seconds = 0.0;
    QString error_tail;
    qint64 quiet_secs = 0;           // Stalled: how long ffmpeg had shown no progress
    bool wrote_media = false;        // ffmpeg reported output time past zero
    bool stream_refused = false;     // an error line refused a subtitle or data stream
    bool output_unfinished = false;  // the output's trailer or its close failed
    bool gave_up = false;            // ffmpeg said it could not start the output
};

// ffmpeg 5.1 reports a trailer it could not write or an output it could not close (a full disk
// when an MP4's index goes to the end, as +faststart does) and still exits 0 with its full
// output time: the file then lacks its index and does not play.
bool output_left_unfinished(const QString& line) {
    return line.startsWith(QLatin1String("Error writing trailer of ")) ||
           line.startsWith(QLatin1String("Error closing file "));
}

// What ffmpeg prints when the output container cannot take a subtitle or data stream of the
// source: Matroska's and WebM's refusals (a WebM encode makes only VP9 and Opus, so there the
// refused stream is always one of those), a subtitle that cannot be converted, or a stream whose
// codec has no tag in MP4, MOV or AVI (data streams show as codec "none"). Only whole messages
// count: a path or a decoder name with "subtitle" in it is no refusal.
bool refuses_extra_stream(const QString& line) {
    static const QRegularExpression re(QStringLiteral(
        R"(Subtitle codec \d+ is not supported|Subtitle encoding currently only possible|)"
        R"(Only audio, video, and subtitles are supported for Matroska|)"
        R"(WebVTT subtitles are supported for WebM|)"
        R"(Could not find tag for codec (?:none|mov_text|subrip|srt|ass|ssa|webvtt|text|ttml|)"
        R"(eia_608|bin_data|timed_id3|klv|scte_35|smpte_2038|\w+_subtitle) in stream #)"));
    return re.match(line).hasMatch();
}

// What ffmpeg prints when it cannot set up the output (a stream the container refuses, an encoder
// that would not open): it writes nothing more and ends. After SVT-AV1 opened, its close waits
// for ever on an encoder that never saw the end of its stream, so the runner ends it instead.
bool output_never_started(const QString& line) {
    return line.startsWith(QLatin1String("Could not write header for output file ")) ||
           line.startsWith(QLatin1String("Error initializing output stream "));
}

Attempt run_child(const QString& program, const QStringList& args, const QString& output_path,
                  double duration, const ProgressCallback& progress_cb, const LogCallback& log_cb,
                  const std::atomic_bool* cancel, const EncodeWatch& watch, double frames) {
    auto process = platform::make_child_process();
    quiet_svt_log(*process);
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->setStandardInputFile(QProcess::nullDevice());
    ChildGuard guard{*process};
    if (!platform::start_child(*process, program, args)) {
        throw FfmpegError(failure_of(FailureKind::FfmpegNotStarted, process->errorString()));
    }

    ProgressParser parser(duration);
    parser.count_frames(frames);
    LineSplitter splitter;
    QStringList pending;
    qsizetype next = 0;
    bool at_end = false;
    Attempt a;
    ChildWatch child(*process, output_path, watch);
    for (;;) {
        if (cancel != nullptr && cancel->load()) {
            a.outcome = Outcome::Cancelled;
            break;
        }
        if (next < pending.size()) {
            child.feed(pending.at(next));
            const auto line = parser.feed(pending.at(next++));
            if (line.kind == ProgressParser::Kind::Progress && line.fraction && progress_cb) {
                progress_cb(*line.fraction);
            } else if (line.kind == ProgressParser::Kind::Error) {
                a.stream_refused = a.stream_refused || refuses_extra_stream(line.text);
                a.output_unfinished = a.output_unfinished || output_left_unfinished(line.text);
                a.gave_up = a.gave_up || output_never_started(line.text);
                if (log_cb) {
                    log_cb(log_line(line.text));
                }
            }
            continue;
        }
        if (at_end) {
            break;
        }
        if (a.gave_up) {
            // The lines printed so far are read: the child is ended, and its failure reported
            // below as ffmpeg reports it when it ends on its own.
            platform::kill_child(*process);
            break;
        }
        pending.clear();
        next = 0;
        const QByteArray chunk = process->readAll();
        if (!chunk.isEmpty()) {
            pending = splitter.feed(chunk);
            continue;
        }
        if (process->state() == QProcess::NotRunning) {
            pending = splitter.feed(process->readAll());
            pending += splitter.finish();
            at_end = true;
            continue;
        }
        if (child.tick()) {
            a.outcome = Outcome::Stalled;
            a.quiet_secs = child.quiet_secs();
            break;
        }
        // A short wait, never a blocking read: a silent ffmpeg must not delay a cancel.
        process->waitForReadyRead(READ_WAIT_MS);
    }
    a.speed = parser.last_speed();
    a.wrote_media = parser.wrote_output();
    a.output_seconds = parser.output_seconds();
    if (a.gave_up && a.outcome == Outcome::Exited) {
        a.failed = true;
        a.exit_code = 1;
        a.error_tail = parser.tail();
        return a;
    }
    if (a.outcome != Outcome::Exited) {
        return a;  // the guard kills and reaps the child
    }
    process->waitForFinished(-1);
    if (process->exitStatus() == QProcess::CrashExit) {
        a.failed = true;
#ifdef Q_OS_WIN
        a.exit_code = process->exitCode();
#else
        a.exit_code = -process->exitCode();  // killed by a signal: its number, negated
#endif
        if (a.exit_code == 0) {
            a.exit_code = -1;
        }
    } else {
        a.exit_code = process->exitCode();
        a.failed = a.exit_code != 0;
    }
    a.error_tail = parser.tail();
    return a;
}

// Marks the first hardware feature of a failed command as failed; its log entry, or nothing
// when no hardware was in use.
std::optional<LogEntry> take_fallback(const BuildResult& b) {
    if (b.zerocopy) {
        mark_zerocopy_failed();
        return log_of(LogKind::ZeroCopyFailed);
    }
    if (b.hwscale) {
        mark_hwscale_failed();
        return log_of(LogKind::GpuScaleFailed);
    }
    if (b.hwdec) {
        mark_decoder_failed(*b.hwdec);
        LogEntry e = log_of(LogKind::HwDecodeFailed);
        e.name = *b.hwdec;
        return e;
    }
    if (b.hw) {
        mark_encoder_failed(*b.hw);
        LogEntry e = log_of(LogKind::HwEncodeFailed);
        e.name = *b.hw;
        return e;
    }
    return std::nullopt;
}

}  // namespace

std::optional<QString> create_output_dir(const QString& output_path) {
    return make_dirs(QFileInfo(QFileInfo(output_path).absoluteFilePath()).absolutePath());
}

EncodeResult run_encode(const EncodeJob& job) {
    const QString& input_path = job.input_path;
    const QString& output_path = job.output_path;
    const BatchOptions& o = job.options;
    const double duration = job.duration;
    const ProgressCallback& progress_cb = job.progress;
    const LogCallback& log_cb = job.log;
    const QString& ffmpeg = job.ffmpeg;
    const std::atomic_bool* cancel = job.cancel;
    const QString& vcodec = job.vcodec;
    const QString& pix_fmt = job.pix_fmt;
    const EncodeWatch& watch = job.watch;
    const RateControl& rate = job.rate;
    const MediaInfo* media = job.media;
    // HEVC and AV1 carry their mastering metadata in the stream: it is read from the first
    // frame only when the picture is kept HDR and the container did not say it.
    std::optional<MediaInfo> with_metadata;
    if (media != nullptr && rate.pass != 1 &&
        plan_hdr(media->colour, o).action == HdrAction::Keep &&
        !(media->colour.mastering && media->colour.light)) {
        with_metadata = *media;
        complete_hdr_metadata(input_path, *with_metadata, ffmpeg, cancel);
        media = &*with_metadata;
    }
    if (log_cb && media != nullptr && rate.pass != 1) {
        for (const LogEntry& note : dropped_stream_entries(
                 o, plan_streams(o, media->streams, !media->chapters.empty(), false))) {
            log_cb(note);
        }
    }
    // Each failed hardware feature is turned off for good and the extra streams are dropped at
    // most once, so this loop ends after at most a handful of restarts (the extra streams,
    // zero-copy or GPU scaling, one decoder, three encoders).
    bool drop_extra_streams = false;
    for (;;) {
        const QString program = ffmpeg.isEmpty() ? find_ffmpeg() : ffmpeg;
        if (const auto why = create_output_dir(output_path)) {
            return failure(failure_of(FailureKind::NoOutputDir, *why), 0.0);
        }
        // The passes of two share one statistics file, which only a software encoder writes.
        BuildResult b = rate.pass != 0 ? build_args_with(input_path, output_path, o, duration,
                                                         program, HwChoice{}, rate, media)
                                       : build_args(input_path, output_path, o, duration, program,
                                                    vcodec, pix_fmt, rate, media);
        if (drop_extra_streams) {
            b.cmd = without_subtitles_and_data(b.cmd);
        }
        // The first pass writes no output time; its frames tell how far it is.
        const Attempt a = run_child(b.cmd.first(), b.cmd.mid(1), output_path, duration, progress_cb,
                                    log_cb, cancel, watch, rate.pass == 1 ? rate.frames : 0.0);
        if (a.outcome == Outcome::Cancelled) {
            return cancelled_at(a.speed);
        }
        if (a.outcome == Outcome::Stalled) {
            // A hung encoder is not retried here without the hardware: the worker's retry
            // starts it over once, and each attempt may wait the whole limit.
            Failure why = failure_of(FailureKind::Stalled);
            why.seconds = a.quiet_secs;
            if (log_cb) {
                log_cb(log_failure(why));
            }
            return failure(why, a.speed);
        }
        if (a.failed) {
            // A refused subtitle or data stream stops ffmpeg before it writes any media; the
            // picture and the sound are still wanted. Checked before the hardware fallback, so
            // the hardware is not blamed for the container.
            if (a.stream_refused && !a.wrote_media && !drop_extra_streams) {
                drop_extra_streams = true;
                if (log_cb) {
                    LogEntry e = log_of(LogKind::ExtraStreamsDropped);
                    e.other = o.encode.format;
                    log_cb(e);
                }
                continue;
            }
            if (const auto line = take_fallback(b)) {
                if (log_cb) {
                    log_cb(*line);
                }
                continue;
            }
            Failure why = failure_of(FailureKind::ExitCode, a.error_tail);
            why.exit_code = a.exit_code;
            return failure(why, a.speed);
        }
        if (a.output_unfinished) {
            // Not a hardware fault: the output could not be completed, whatever the encoder.
            return failure(failure_of(FailureKind::OutputUnfinished, a.error_tail), a.speed);
        }
        if (rate.pass == 1) {
            EncodeResult r;
            r.ok = true;
            r.output_seconds = a.output_seconds;
            r.speed = a.speed;
            return r;
        }
        const QFileInfo out(output_path);
        if (!out.exists()) {
            return failure(failure_of(FailureKind::OutputMissing), a.speed);
        }
        // A gallery sorts by date: the output keeps the source's modification time.
        copy_modification_time(input_path, output_path);
        EncodeResult r;
        r.ok = true;
        r.output_size = out.size();
        r.output_path = output_path;
        r.output_seconds = a.output_seconds;
        r.speed = a.speed;
        return r;
    }
}

}  // namespace torvix
