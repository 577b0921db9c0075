#include "queue/target_encode.h"

#include "core/file_times.h"
#include "ffmpeg/command_builder.h"
#include "ffmpeg/hw_select.h"
#include "ffmpeg/tool_child.h"
#include "queue/log_category.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <filesystem>
#include <system_error>

namespace torvix {

namespace {

// Deletes the statistics files (x264's "-0.log" and ".mbtree", x265's and VP9's own) whatever
// the outcome.
struct PassLogCleanup {
    QString prefix;
    ~PassLogCleanup() {
        const QFileInfo info(prefix);
        QDir dir = info.absoluteDir();
        // Compared as text: a name filter would read brackets in the name as a pattern.
        for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden)) {
            if (name.startsWith(info.fileName()) && !dir.remove(name)) {
                qCWarning(log_queue).noquote()
                    << "pass statistics not deleted:" << dir.filePath(name);
            }
        }
    }
};

// A note of the target's: an output of `size` bytes against `target`, the rate (b/s) it names.
LogEntry sized(LogKind kind, long long size, long long target, long long bps = 0) {
    LogEntry e = log_of(kind);
    e.bytes = size;
    e.other_bytes = target;
    e.kbps = bps / 1000;
    return e;
}

// Moves a redo's file over the output in one step; a failed move leaves the output as it was
// (and says so in the log).
bool moved_over(const QString& from, const QString& output) {
    std::error_code failed;
    std::filesystem::rename(std::filesystem::path(from.toStdU16String()),
                            std::filesystem::path(output.toStdU16String()), failed);
    if (failed) {
        qCWarning(log_queue).noquote()
            << "redo not moved into place:" << from << QString::fromStdString(failed.message());
    }
    return !failed;
}

// The copy an audio redo writes, beside the output under the statistics' prefix: it goes with
// them on every way out unless it replaces the output.
const char* const AUDIO_SUFFIX = ".audio";

// An output over the target keeps its picture when its sound can make the room: the sound of
// `encoded` (the output, or a raised redo beside it) is encoded again at a lower rate into a
// copy, which replaces the output once it is under the target (a second try aims along the line
// through the first). Nothing when the sound cannot make the room, a try failed or neither got
// under. A cancel comes back as the cancelled result.
template <typename Note>
std::optional<EncodeResult> audio_makes_room(const TargetJob& job, const TargetPlan& plan,
                                             const QString& prefix, const EncodeResult& encoded,
                                             Note note) {
    if (!audio_redo_keeps_timing(job.options)) {
        return std::nullopt;
    }
    static const std::atomic_bool never{false};
    const std::atomic_bool& cancel = job.cancel != nullptr ? *job.cancel : never;
    const QString copy = prefix + AUDIO_SUFFIX + output_ext(job.options);
    AudioTry last{plan.audio_bps, encoded.output_size.value_or(0)};
    std::optional<AudioTry> before;
    for (int attempt = 0; attempt < 2; ++attempt) {
        const auto bps = yielded_audio_bps(plan, last, before, job.margin);
        if (!bps) {
            return std::nullopt;
        }
        note(sized(LogKind::TargetAudioLowered, last.size, plan.target, *bps));
        ToolChildOptions options;
        options.pause = job.watch.pause;
        const QStringList cmd =
            build_audio_redo_args(encoded.output_path, copy, job.options, *bps, job.ffmpeg);
        const ToolChildRun run = run_tool_child(cmd.first(), cmd.mid(1), cancel, options);
        if (run.cancelled) {
            EncodeResult out;
            out.cancelled = true;
            return out;
        }
        if (run.failed) {
            LogEntry failed = log_of(LogKind::TargetAudioFailed);
            failed.failure = run.why;
            note(failed);
            return std::nullopt;
        }
        const long long size = QFileInfo(copy).size();
        if (size <= plan.target) {
            if (!moved_over(copy, job.output_path)) {
                return std::nullopt;
            }
            copy_modification_time(job.input_path, job.output_path);
            note(sized(LogKind::TargetOutput, size, plan.target));
            EncodeResult out = encoded;
            out.output_path = job.output_path;
            out.output_size = size;
            return out;
        }
        before = last;
        last = {*bps, size};
    }
    return std::nullopt;
}

// The second output of a raised redo, beside the first under the statistics' prefix: it goes
// with them on every way out unless it is the better one.
const char* const REDO_SUFFIX = ".redo";

// After a second pass that landed well under the target: the same pass once more at a raised
// rate, written beside the first output. The redo is kept (moved over the first) only when it
// ended closer to the target without going over it, or went a little over and its sound made the
// room; otherwise the first output stands. A cancel of the redo cancels the encode; a redo that
// fails otherwise leaves the first output standing.
template <typename Encode, typename Note>
TargetOutcome closer_to_target(const TargetJob& job, const TargetPlan& plan, const QString& prefix,
                               const PassTry& last, TargetOutcome first, Encode encode, double from,
                               Note note) {
    const long long bps = raised_video_bps(plan, last, job.margin);
    LogEntry raised = sized(LogKind::TargetVideoRaised, last.size, plan.target, bps);
    raised.score = 100.0 * (1.0 - static_cast<double>(last.size) / plan.target);
    note(raised);
    const EncodeResult redo = encode(bps, from);
    if (redo.cancelled) {
        TargetOutcome out;
        out.result = redo;
        return out;
    }
    const long long size = redo.output_size.value_or(0);
    if (redo.ok && size > plan.target) {
        if (auto made_room = audio_makes_room(job, plan, prefix, redo, note)) {
            TargetOutcome out;
            out.result = std::move(*made_room);
            return out;
        }
    }
    if (!redo.ok || size > plan.target || size <= last.size) {
        note(redo.ok ? sized(LogKind::TargetRedoKeptFirst, size, plan.target)
                     : log_of(LogKind::TargetRedoFailed));
        return first;
    }
    if (!moved_over(redo.output_path, job.output_path)) {
        return first;
    }
    note(sized(LogKind::TargetOutput, size, plan.target));
    TargetOutcome out;
    out.result = redo;
    out.result.output_path = job.output_path;
    return out;
}

}  // namespace

QString pass_log_prefix(const QString& output_path) {
    return output_path + QStringLiteral(".pass");
}

TargetOutcome run_target_encode(const TargetJob& job) {
    const BatchOptions& o = job.options;
    const HwChoice choice = choose_hw(o, job.ffmpeg, job.vcodec, job.pix_fmt);
    const bool two = two_pass_encoder(o, choice);
    const PassLogCleanup cleanup{pass_log_prefix(job.output_path)};
    TargetPlan plan = job.plan;
    RateControl rate{plan.video_bps,          two ? 1 : 0,  cleanup.prefix,
                     plan.seconds * plan.fps, plan.seconds, plan.audio_bps};

    double shown = 0.0;
    const auto report = [&](double fraction) {
        if (fraction > shown) {
            shown = fraction;
            if (job.progress) {
                job.progress(fraction);
            }
        }
    };
    const auto encode_to = [&](const QString& path, double from, double to) {
        EncodeJob encode;
        encode.input_path = job.input_path;
        encode.output_path = path;
        encode.options = o;
        encode.duration = job.duration;
        encode.progress = [&](double f) { report(from + std::clamp(f, 0.0, 1.0) * (to - from)); };
        encode.log = job.log;
        encode.ffmpeg = job.ffmpeg;
        encode.cancel = job.cancel;
        encode.vcodec = job.vcodec;
        encode.pix_fmt = job.pix_fmt;
        encode.watch = job.watch;
        encode.rate = rate;
        encode.media = job.media;
        return run_encode(encode);
    };
    const auto encode = [&](double from, double to) {
        return encode_to(job.output_path, from, to);
    };
    const auto note = [&](const LogEntry& entry) {
        if (job.log) {
            job.log(entry);
        }
    };

    if (plan.audio_bps > 0 && plan.audio_bps < ENCODE_AUDIO_BPS) {
        note(sized(LogKind::TargetAudioSmall, 0, 0, plan.audio_bps));
    }
    TargetOutcome out;
    if (two) {
        note(sized(LogKind::TargetFirstPass, 0, plan.target, plan.video_bps));
        out.result = encode(0.0, FIRST_PASS_SHARE);
        if (!out.result.ok) {
            return out;
        }
        rate.pass = 2;
    }
    double from = two ? FIRST_PASS_SHARE : 0.0;
    std::optional<PassTry> before;
    for (int redo = 0;; ++redo) {
        out.result = encode(from, 1.0);
        if (!out.result.ok) {
            return out;
        }
        const long long size = out.result.output_size.value_or(0);
        if (size <= plan.target) {
            note(sized(LogKind::TargetOutput, size, plan.target));
            if (redo < TARGET_MAX_REDOS && !before && well_under_target(plan, size)) {
                from = shown;
                return closer_to_target(
                    job, plan, cleanup.prefix, {rate.video_bps, size}, std::move(out),
                    [&](long long bps, double f) {
                        rate.video_bps = bps;
                        return encode_to(cleanup.prefix + REDO_SUFFIX + output_ext(o), f, 1.0);
                    },
                    from, note);
            }
            return out;
        }
        if (auto made_room = audio_makes_room(job, plan, cleanup.prefix, out.result, note)) {
            out.result = std::move(*made_room);
            return out;
        }
        if (redo >= TARGET_MAX_REDOS) {
            break;
        }
        const PassTry last{rate.video_bps, size};
        rate.video_bps = lowered_video_bps(plan, last, before, job.margin);
        plan.video_bps = rate.video_bps;
        before = last;
        note(sized(LogKind::TargetVideoLowered, size, plan.target, plan.video_bps));
        // A redo fills what is left of the bar rather than starting it over.
        from = shown;
    }
    const long long size = out.result.output_size.value_or(0);
    out.result = EncodeResult{};
    Failure missed = failure_of(FailureKind::TargetMissed);
    missed.count = TARGET_MAX_REDOS;
    missed.bytes = size;
    missed.target_bytes = plan.target;
    note(log_failure(missed));
    out.result.failure = missed;
    out.over_target = true;
    return out;
}

}  // namespace torvix
