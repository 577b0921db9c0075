#include "queue/encode_worker.h"

#include "core/output_paths.h"
#include "core/partial_output.h"
#include "ffmpeg/ffmpeg_error.h"
#include "ffmpeg/ffmpeg_locate.h"
#include "ffmpeg/probe.h"
#include "queue/log_category.h"
#include "queue/output_check.h"
#include "queue/output_commit.h"
#include "queue/quality_search.h"
#include "queue/target_encode.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#if defined(__GNUC__)
#include <cxxabi.h>
#endif
#include <algorithm>
#include <cstdlib>
#include <exception>
#include <memory>
#include <typeinfo>

namespace torvix {

namespace {

EncodeResult failed(Failure why) {
    EncodeResult r;
    r.failure = std::move(why);
    return r;
}

EncodeResult cancelled_result() {
    EncodeResult r;
    r.cancelled = true;
    return r;
}

// __cxa_demangle returns a malloc'ed buffer, so the pointer frees it with std::free. It turns
// St13runtime_error into std::runtime_error; when it fails, the raw name is used.
QString type_name(const std::type_info& type) {
#if defined(__GNUC__)
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    return QString::fromUtf8(status == 0 && name ? name.get() : type.name());
#else
    return QString::fromUtf8(type.name());  // MSVC's type names are readable already
#endif
}

QString message_of(const std::exception& e) {
    return QString::fromUtf8(e.what());
}

}  // namespace

EncodeWorker::EncodeWorker(Task task, BatchOptions options, QObject* parent)
    : QThread(parent), task_(std::move(task)), options_(std::move(options)) {
    qRegisterMetaType<torvix::EncodeResult>("torvix::EncodeResult");
    qRegisterMetaType<torvix::MediaInfo>("torvix::MediaInfo");
    qRegisterMetaType<torvix::LogEntry>("torvix::LogEntry");
}

void EncodeWorker::run() {
    const QString id = task_.id;
    EncodeResult result;
    try {
        result = encode();
    } catch (const std::exception& e) {
        const QString what =
            QStringLiteral("%1: %2 (EncodeWorker::run, step: %3)")
                .arg(type_name(typeid(e)), message_of(e), QString::fromLatin1(step_));
        qCWarning(log_queue).noquote() << "encode of" << task_.input_path << "failed:" << what;
        pass_log_line(log_line(what));
        result = failed(failure_of(FailureKind::Internal, message_of(e)));
    } catch (...) {
        // A callback or a library may throw something that is no std::exception.
        const QString what = QStringLiteral("unknown exception (EncodeWorker::run, step: %1)")
                                 .arg(QString::fromLatin1(step_));
        qCWarning(log_queue).noquote() << "encode of" << task_.input_path << "failed:" << what;
        pass_log_line(log_line(what));
        result = failed(failure_of(FailureKind::Internal));
    }
    flush_held_log();
    emit encode_finished(id, result);
}

void EncodeWorker::pass_log_line(const LogEntry& entry) {
    if (log_lines_sent_ < TASK_LOG_LINES) {
        ++log_lines_sent_;
        emit log(task_.id, entry);
        return;
    }
    held_log_.push_back(entry);
    if (held_log_.size() > static_cast<size_t>(TASK_LOG_LINES)) {
        held_log_.pop_front();
        ++log_lines_dropped_;
    }
}

void EncodeWorker::flush_held_log() {
    if (log_lines_dropped_ > 0) {
        LogEntry held = log_of(LogKind::LinesHeld);
        held.count = static_cast<int>(log_lines_dropped_);
        emit log(task_.id, held);
    }
    for (const LogEntry& entry : held_log_) {
        emit log(task_.id, entry);
    }
    held_log_.clear();
    log_lines_dropped_ = 0;
}

EncodeResult EncodeWorker::encode() {
    step_ = "find ffmpeg";
    QString ffmpeg;
    try {
        ffmpeg = find_ffmpeg();
    } catch (const FfmpegError& e) {
        return failed(e.failure());
    }

    step_ = "output path";
    // The scheduler plans every path before it starts a worker; this is the fallback for a task
    // started without one. The path is not written back to the task.
    const QString output_path =
        task_.output_path && !task_.output_path->isEmpty()
            ? *task_.output_path
            : compute_output_path(task_.input_path, task_.rel_dir, options_, nullptr);

    step_ = "duration";
    if (!reread_changed_source(ffmpeg)) {
        return cancelled_result();
    }
    double duration = task_.media ? task_.media->duration : 0.0;
    if (!(duration > 0)) {
        try {
            duration = probe_duration(task_.input_path, ffmpeg, &cancel_, probe_deadline_ms_);
        } catch (const Cancelled&) {
            return cancelled_result();
        } catch (const FfmpegError& e) {
            if (cancelled()) {
                return cancelled_result();
            }
            return failed(e.failure());
        }
    }
    emit probed(task_.id, duration);
    if (cancelled()) {
        return cancelled_result();
    }

    Run run;
    run.ffmpeg = ffmpeg;
    run.output_path = output_path;
    // ffmpeg writes under a temporary name of the program's own (and may replace that);
    // nothing appears under the final name before the output is complete.
    run.partial = partial_output_path(output_path);
    run.duration = duration;
    EncodeResult result;
    if (target_size_applies(options_)) {
        result = encode_to_target(run);
    } else if (target_quality_applies(options_)) {
        result = encode_by_quality(run);
    } else {
        result = encode_by_preset(run);
    }
    if (!result.ok) {
        return result;
    }
    return check_and_keep(std::move(result), run);
}

EncodeResult EncodeWorker::encode_by_preset(const Run& run) {
    if (auto why = make_output_folder(run)) {
        return failed(*why);
    }
    step_ = "encode";
    return with_retry([&] { return Attempt{preset_encode(run, options_, 0.0), false}; });
}

EncodeResult EncodeWorker::encode_by_quality(const Run& run) {
    step_ = "quality search";
    // "智能画质": the CRF is picked on samples before anything is written.
    QualitySearchJob search;
    search.ffmpeg = run.ffmpeg;
    search.input_path = task_.input_path;
    if (task_.media) {
        search.media = *task_.media;
    }
    search.media.duration = run.duration;
    search.options = options_;
    search.policy = quality_policy_;
    search.cancel = &cancel_;
    search.pause = &pause_;
    search.progress = [this](double f) { emit progress(task_.id, f * QUALITY_SEARCH_SHARE); };
    search.log = [this](const LogEntry& entry) { pass_log_line(entry); };
    const QualitySearchOutcome found = run_quality_search(search);
    if (found.cancelled || cancelled()) {
        return cancelled_result();
    }
    BatchOptions encode_options;
    if (found.choice) {
        encode_options = with_crf(options_, found.choice->crf);
    } else {
        // The measuring failed (a comparison filter this ffmpeg lacks in practice, a sample
        // it could not cut): the file is still compressed, at the level's usual CRF.
        const int crf = typical_crf(options_.encode.quality_level);
        if (found.error) {
            pass_log_line(log_failure(*found.error));
        }
        LogEntry unmeasured = log_of(LogKind::QualityUnmeasured);
        unmeasured.level = options_.encode.quality_level;
        unmeasured.crf = crf;
        pass_log_line(unmeasured);
        encode_options = with_crf(options_, crf);
    }
    if (auto why = make_output_folder(run)) {
        return failed(*why);
    }
    step_ = "encode";
    EncodeResult result = with_retry([&] {
        return Attempt{preset_encode(run, encode_options, QUALITY_SEARCH_SHARE), false};
    });
    result.quality = found.choice;
    return result;
}

EncodeResult EncodeWorker::encode_to_target(const Run& run) {
    step_ = "target size";
    // A file that cannot be held to its size fails here, before any folder or ffmpeg.
    const TargetPlan plan = plan_for_target(run.duration);
    if (plan.refusal && !plan.source_under) {
        return failed(*plan.refusal);
    }
    if (plan.source_under) {
        LogEntry under = log_of(LogKind::TargetSourceUnder);
        under.score = options_.encode.target_mb;
        pass_log_line(under);
    }
    if (auto why = make_output_folder(run)) {
        return failed(*why);
    }
    step_ = "encode";
    // A source within the target is encoded by the preset; only an output of it that came out
    // over the target is held to the target after all, in the same attempt.
    bool by_preset = plan.source_under;
    return with_retry([&] {
        if (by_preset) {
            EncodeResult preset = preset_encode(run, options_, 0.0);
            if (!(preset.ok && preset.output_size.value_or(0) > plan.target && !plan.refusal)) {
                return Attempt{std::move(preset), false};
            }
            LogEntry over = log_of(LogKind::TargetPresetOver);
            over.bytes = *preset.output_size;
            pass_log_line(over);
            by_preset = false;
        }
        TargetJob job;
        job.input_path = task_.input_path;
        job.output_path = run.partial;
        job.options = options_;
        job.duration = run.duration;
        job.plan = plan;
        job.ffmpeg = run.ffmpeg;
        job.vcodec = source_vcodec();
        job.pix_fmt = source_pix_fmt();
        job.media = task_.media ? &*task_.media : nullptr;
        job.cancel = &cancel_;
        job.watch = watch();
        job.progress = [this](double f) { emit progress(task_.id, f); };
        job.log = [this](const LogEntry& entry) { pass_log_line(entry); };
        job.margin = target_margin_;
        TargetOutcome outcome = run_target_encode(job);
        // Over the target after every redo: another attempt would end the same.
        return Attempt{std::move(outcome.result), outcome.over_target};
    });
}

EncodeResult EncodeWorker::with_retry(const std::function<Attempt()>& attempt) {
    for (int n = 1;; ++n) {
        Attempt a = attempt();
        if (a.result.ok || a.result.cancelled || a.final || n >= MAX_RETRIES + 1) {
            return std::move(a.result);
        }
        LogEntry retry = log_of(LogKind::Retry);
        retry.count = n;
        pass_log_line(retry);
    }
}

EncodeResult EncodeWorker::preset_encode(const Run& run, const BatchOptions& options,
                                         double search_share) {
    EncodeJob job;
    job.input_path = task_.input_path;
    job.output_path = run.partial;
    job.options = options;
    job.duration = run.duration;
    job.progress = [this, search_share](double f) {
        emit progress(task_.id, search_share + f * (1.0 - search_share));
    };
    job.log = [this](const LogEntry& entry) { pass_log_line(entry); };
    job.ffmpeg = run.ffmpeg;
    job.cancel = &cancel_;
    job.vcodec = source_vcodec();
    job.pix_fmt = source_pix_fmt();
    job.watch = watch();
    job.media = task_.media ? &*task_.media : nullptr;
    return run_encode(job);
}

std::optional<Failure> EncodeWorker::make_output_folder(const Run& run) {
    step_ = "output folder";
    // Made only now that ffmpeg is about to write, so a file that fails before leaves no folder;
    // the run takes back the ones it made that end up empty.
    CreatedFolders local;
    CreatedFolders& folders = folders_ ? *folders_ : local;
    if (const auto why = folders.create_for(run.output_path)) {
        return failure_of(FailureKind::NoOutputDir, *why);
    }
    return std::nullopt;
}

EncodeWatch EncodeWorker::watch() {
    EncodeWatch w;
    w.pause = &pause_;
    w.stall = stall_limits_;
    w.stalled = [this](bool on) { emit stalled(task_.id, on); };
    return w;
}

QString EncodeWorker::source_vcodec() const {
    return task_.media ? QString::fromStdString(task_.media->vcodec) : QString();
}

QString EncodeWorker::source_pix_fmt() const {
    return task_.media ? QString::fromStdString(task_.media->pix_fmt) : QString();
}

EncodeResult EncodeWorker::check_and_keep(EncodeResult result, const Run& run) {
    step_ = "check";
    // A result is judged by what the file is: its header must open and tell its length. What
    // ffmpeg reported as it wrote can be wrong both ways: a full disk at the index leaves a file
    // that does not open after a full output time, and sparse frames leave the last reported
    // time a frame interval short of the real end.
    const double expected = effective_duration(run.duration, options_);
    const long long size = result.output_size.value_or(0);
    double seconds = result.output_seconds;
    if (size > 0) {
        const ReadBack back = read_back(run.partial, run.ffmpeg);
        if (back.cancelled) {
            return cancelled_result();
        }
        if (back.why) {
            return failed(*back.why);
        }
        seconds = back.seconds;
    }
    if (const auto why = output_shortfall(size, seconds, expected, run_mode(options_))) {
        return failed(*why);
    }
    step_ = "size";
    if (drop_if_larger(result, run.partial)) {
        result.larger_dropped = true;
        result.output_path.clear();
        return result;
    }
    step_ = "move";
    return keep_output(std::move(result), run.partial, run.output_path);
}

EncodeWorker::ReadBack EncodeWorker::read_back(const QString& partial, const QString& ffmpeg) {
    ReadBack back;
    try {
        back.seconds = probe_duration(partial, ffmpeg, &cancel_, probe_deadline_ms_);
        return back;
    } catch (const Cancelled&) {
        back.cancelled = true;
        return back;
    } catch (const FfmpegError& e) {
        if (cancelled()) {
            back.cancelled = true;
            return back;
        }
        // The few bytes an index needs are what a nearly full disk cannot give; ffmpeg's own
        // words then say only that the file is damaged.
        const QStorageInfo disk(QFileInfo(partial).absolutePath());
        const qint64 size = QFileInfo(partial).size();
        if (disk.isValid() && disk.bytesAvailable() >= 0 &&
            disk.bytesAvailable() < std::max<qint64>(LOW_SPACE_BYTES, size / 50)) {
            Failure full = failure_of(FailureKind::DiskFull);
            full.free_bytes = disk.bytesAvailable();
            back.why = full;
        } else {
            // The probe's own failure, its kind kept as the read's.
            Failure unreadable = e.failure();
            unreadable.read_kind = unreadable.kind;
            unreadable.kind = FailureKind::OutputUnreadable;
            back.why = unreadable;
        }
        return back;
    }
}

bool EncodeWorker::reread_changed_source(const QString& ffmpeg) {
    // A file replaced (or still being written) after its row was made would be encoded, checked
    // and shown by the figures of the old one: a longer file "complete" at a fraction of its
    // length, a shorter complete one failed as cut short. A missing file is left to ffmpeg.
    const QFileInfo source(task_.input_path);
    if (!source.isFile()) {
        return true;
    }
    const long long size = source.size();
    const qint64 mtime = source.lastModified().toMSecsSinceEpoch();
    if (size == task_.source_size && (task_.source_mtime == 0 || mtime == task_.source_mtime)) {
        return true;
    }
    pass_log_line(log_of(LogKind::SourceChanged));
    MediaInfo media = probe_media(task_.input_path, ffmpeg, &cancel_, probe_deadline_ms_);
    if (cancelled()) {
        return false;
    }
    task_.source_size = size;
    task_.source_mtime = mtime;
    task_.media = media;
    emit source_changed(task_.id, size, mtime, media);
    return true;
}

TargetPlan EncodeWorker::plan_for_target(double duration) const {
    TargetSource src;
    const QFileInfo source(task_.input_path);
    src.size = source.exists() ? source.size() : task_.source_size;
    src.duration = duration;
    if (task_.media) {
        src.width = task_.media->width;
        src.height = task_.media->height;
        src.fps = task_.media->fps;
        src.has_audio = task_.media->has_audio;
        src.sound_tracks = sound_tracks(*task_.media);
    }
    return plan_target(options_, src, target_margin_);
}

bool EncodeWorker::drop_if_larger(const EncodeResult& result, const QString& partial) {
    if (!options_.keep_source_if_larger || !result.output_size) {
        return false;
    }
    const QFileInfo source(task_.input_path);
    const long long source_size = source.exists() ? source.size() : task_.source_size;
    if (*result.output_size <= source_size) {
        return false;
    }
    if (!QFile::remove(partial)) {
        // Left for the scheduler's clean-up of the temporary name.
        qCWarning(log_queue).noquote() << "larger output not deleted:" << partial;
    }
    LogEntry larger = log_of(LogKind::LargerDropped);
    larger.bytes = *result.output_size;
    larger.other_bytes = source_size;
    pass_log_line(larger);
    return true;
}

EncodeResult EncodeWorker::keep_output(EncodeResult result, const QString& partial,
                                       const QString& planned) {
    const CommitResult kept =
        commit_output(partial, planned, task_.input_path, options_, reserved_);
    if (kept.failure) {
        return failed(*kept.failure);
    }
    if (kept.path != planned) {
        LogEntry taken = log_of(LogKind::NameTaken);
        taken.name = planned;
        taken.other = kept.path;
        pass_log_line(taken);
    }
    result.output_path = kept.path;
    return result;
}

}  // namespace torvix
