#include "queue/encode_worker.h"

#include "core/output_paths.h"
#include "core/partial_output.h"
#include "ffmpeg/failure_reason.h"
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

EncodeResult failed(const QString& error, bool cancelled = false) {
    EncodeResult r;
    r.error = error;
    r.cancelled = cancelled;
    return r;
}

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
    if (const auto* ffmpeg = dynamic_cast<const FfmpegError*>(&e)) {
        return ffmpeg->message();
    }
    return QString::fromUtf8(e.what());
}

}  // namespace

EncodeWorker::EncodeWorker(Task task, BatchOptions options, QObject* parent)
    : QThread(parent), task_(std::move(task)), options_(std::move(options)) {
    qRegisterMetaType<torvix::EncodeResult>("torvix::EncodeResult");
    qRegisterMetaType<torvix::MediaInfo>("torvix::MediaInfo");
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
        pass_log_line(what);
        result = failed(QStringLiteral("线程异常：") + message_of(e));
    } catch (...) {
        const QString what = QStringLiteral("unknown exception (EncodeWorker::run, step: %1)")
                                 .arg(QString::fromLatin1(step_));
        qCWarning(log_queue).noquote() << "encode of" << task_.input_path << "failed:" << what;
        pass_log_line(what);
        result = failed(QStringLiteral("线程异常：未知错误"));
    }
    flush_held_log();
    emit encode_finished(id, result);
}

void EncodeWorker::pass_log_line(const QString& line) {
    if (log_lines_sent_ < TASK_LOG_LINES) {
        ++log_lines_sent_;
        emit log(task_.id, line);
        return;
    }
    held_log_.push_back(line);
    if (held_log_.size() > static_cast<size_t>(TASK_LOG_LINES)) {
        held_log_.pop_front();
        ++log_lines_dropped_;
    }
}

void EncodeWorker::flush_held_log() {
    if (log_lines_dropped_ > 0) {
        emit log(task_.id, QStringLiteral("…（省略 %1 行输出）").arg(log_lines_dropped_));
    }
    for (const QString& line : held_log_) {
        emit log(task_.id, line);
    }
    held_log_.clear();
    log_lines_dropped_ = 0;
}

EncodeResult EncodeWorker::encode() {
    const QString id = task_.id;

    step_ = "find ffmpeg";
    QString ffmpeg;
    try {
        ffmpeg = find_ffmpeg();
    } catch (const FfmpegError& e) {
        return failed(e.message());
    }

    step_ = "output path";
    // The scheduler plans every path before it starts a worker; this is the fallback for a task
    // started without one. The path is not written back to the task.
    const QString output_path =
        task_.output_path && !task_.output_path->isEmpty()
            ? *task_.output_path
            : compute_output_path(task_.input_path, task_.rel_dir, options_, nullptr);
    // ffmpeg writes under a temporary name of the program's own (and may replace that);
    // nothing appears under the final name before the output is complete.
    const QString partial = partial_output_path(output_path);

    step_ = "duration";
    if (!reread_changed_source(ffmpeg)) {
        return failed(QStringLiteral("已取消"), true);
    }
    double duration = task_.media ? task_.media->duration : 0.0;
    if (!(duration > 0)) {
        try {
            duration = probe_duration(task_.input_path, ffmpeg, &cancel_, probe_deadline_ms_);
        } catch (const FfmpegError& e) {
            if (cancelled()) {
                return failed(QStringLiteral("已取消"), true);
            }
            return failed(e.message());
        }
    }
    emit probed(id, duration);

    if (cancelled()) {
        return failed(QStringLiteral("已取消"), true);
    }

    step_ = "target size";
    // A file that cannot be held to its size fails here, before any folder or ffmpeg.
    std::optional<TargetPlan> plan;
    if (target_size_applies(options_)) {
        plan = plan_for_target(duration);
        if (plan->refusal && !plan->source_under) {
            pass_log_line(*plan->refusal);
            return failed(*plan->refusal);
        }
        if (plan->source_under) {
            pass_log_line(QStringLiteral("源文件已小于目标体积（%1 MB）：按预设正常压缩")
                              .arg(options_.encode.target_mb));
        }
    }

    step_ = "quality search";
    // "智能画质": the CRF is picked on samples before anything is written.
    BatchOptions encode_options = options_;
    std::optional<QualityChoice> quality;
    double search_share = 0.0;
    if (target_quality_applies(options_)) {
        QualitySearchJob search;
        search.ffmpeg = ffmpeg;
        search.input_path = task_.input_path;
        if (task_.media) {
            search.media = *task_.media;
        }
        search.media.duration = duration;
        search.options = options_;
        search.policy = quality_policy_;
        search.cancel = &cancel_;
        search.pause = &pause_;
        search.progress = [this, &id](double f) { emit progress(id, f * QUALITY_SEARCH_SHARE); };
        search.log = [this](const QString& line) { pass_log_line(line); };
        const QualitySearchOutcome found = run_quality_search(search);
        if (found.cancelled || cancelled()) {
            return failed(QStringLiteral("已取消"), true);
        }
        if (found.choice) {
            quality = found.choice;
            encode_options = with_crf(options_, quality->crf);
        } else {
            // The measuring failed (a comparison filter this ffmpeg lacks in practice, a sample
            // it could not cut): the file is still compressed, at the level's usual CRF.
            const int crf = typical_crf(options_.encode.quality_level);
            pass_log_line(found.error);
            pass_log_line(QStringLiteral("智能画质：无法分析，按「%1」的常用 CRF %2 压缩")
                              .arg(quality_level_name(options_.encode.quality_level))
                              .arg(crf));
            encode_options = with_crf(options_, crf);
        }
        search_share = QUALITY_SEARCH_SHARE;
    }

    step_ = "output folder";
    // Made only now that ffmpeg is about to write, so a file that fails before leaves no folder;
    // the run takes back the ones it made that end up empty.
    {
        CreatedFolders local;
        CreatedFolders& folders = folders_ ? *folders_ : local;
        if (const auto why = folders.create_for(output_path)) {
            return failed(QString::fromUtf8(MSG_NO_OUTPUT_DIR) + *why);
        }
    }

    step_ = "encode";
    const QString vcodec = task_.media ? QString::fromStdString(task_.media->vcodec) : QString();
    const QString pix_fmt = task_.media ? QString::fromStdString(task_.media->pix_fmt) : QString();
    EncodeWatch watch;
    watch.pause = &pause_;
    watch.stall = stall_limits_;
    watch.stalled = [this, &id](bool on) { emit stalled(id, on); };
    EncodeResult result;
    // A source within the target is encoded by the preset; only an output of it that came out
    // over the target is held to the target after all.
    bool by_preset = plan && plan->source_under;
    for (int attempt = 1;; ++attempt) {
        bool over_target = false;
        if (plan && !by_preset) {
            TargetJob job;
            job.input_path = task_.input_path;
            job.output_path = partial;
            job.options = options_;
            job.duration = duration;
            job.plan = *plan;
            job.ffmpeg = ffmpeg;
            job.vcodec = vcodec;
            job.pix_fmt = pix_fmt;
            job.media = task_.media ? &*task_.media : nullptr;
            job.cancel = &cancel_;
            job.watch = watch;
            job.progress = [this, &id](double f) { emit progress(id, f); };
            job.log = [this](const QString& line) { pass_log_line(line); };
            job.margin = target_margin_;
            TargetOutcome outcome = run_target_encode(job);
            result = std::move(outcome.result);
            over_target = outcome.over_target;
        } else {
            result = run_encode(
                task_.input_path, partial, encode_options, duration,
                [this, &id, search_share](double f) {
                    emit progress(id, search_share + f * (1.0 - search_share));
                },
                [this](const QString& line) { pass_log_line(line); }, ffmpeg, &cancel_, vcodec,
                pix_fmt, watch, {}, task_.media ? &*task_.media : nullptr);
        }
        if (by_preset && result.ok && result.output_size.value_or(0) > plan->target &&
            !plan->refusal) {
            pass_log_line(QStringLiteral("按预设压缩后（%1 字节）超过目标体积，改按目标体积压缩")
                              .arg(*result.output_size));
            by_preset = false;
            --attempt;
            continue;
        }
        if (result.ok || result.cancelled || over_target || attempt >= MAX_RETRIES + 1) {
            break;
        }
        pass_log_line(QStringLiteral("第 %1 次失败，自动重试…").arg(attempt));
    }
    result.quality = quality;
    if (!result.ok) {
        return result;
    }

    step_ = "check";
    // A result is judged by what the file is: its header must open and tell its length. What
    // ffmpeg reported as it wrote can be wrong both ways: a full disk at the index leaves a file
    // that does not open after a full output time, and sparse frames leave the last reported
    // time a frame interval short of the real end.
    const double expected = effective_duration(duration, options_);
    const long long size = result.output_size.value_or(0);
    double seconds = result.output_seconds;
    if (size > 0) {
        const ReadBack back = read_back(partial, ffmpeg);
        if (back.cancelled) {
            return failed(QStringLiteral("已取消"), true);
        }
        if (back.why) {
            pass_log_line(*back.why);
            return failed(*back.why);
        }
        seconds = back.seconds;
    }
    const RunMode mode = run_mode(options_);
    if (const auto why = output_shortfall(size, seconds, expected, mode)) {
        pass_log_line(*why);
        return failed(*why);
    }
    step_ = "size";
    if (drop_if_larger(result, partial)) {
        result.larger_dropped = true;
        result.output_path.clear();
        return result;
    }
    step_ = "move";
    return keep_output(std::move(result), partial, output_path);
}

EncodeWorker::ReadBack EncodeWorker::read_back(const QString& partial, const QString& ffmpeg) {
    ReadBack back;
    try {
        back.seconds = probe_duration(partial, ffmpeg, &cancel_, probe_deadline_ms_);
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
            back.why = QString::fromUtf8(MSG_DISK_FULL);
        } else {
            back.why = QString::fromUtf8(MSG_OUTPUT_UNREADABLE) + QLatin1Char('\n') + e.message();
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
    pass_log_line(QStringLiteral("源文件在加入列表后有变化，已重新读取其信息"));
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
    pass_log_line(QStringLiteral("压缩后（%1 字节）比源文件（%2 字节）更大，已删除输出、保留原文件")
                      .arg(*result.output_size)
                      .arg(source_size));
    return true;
}

EncodeResult EncodeWorker::keep_output(EncodeResult result, const QString& partial,
                                       const QString& planned) {
    const CommitResult kept =
        commit_output(partial, planned, task_.input_path, options_, reserved_);
    if (kept.path.isEmpty()) {
        return failed(QStringLiteral("无法保存输出文件：") + kept.error);
    }
    if (kept.path != planned) {
        pass_log_line(taken_name_note(planned, kept.path));
    }
    result.output_path = kept.path;
    return result;
}

}  // namespace torvix
