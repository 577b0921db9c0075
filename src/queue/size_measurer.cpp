#include "queue/size_measurer.h"

#include "core/quality_target.h"
#include "core/target_size.h"

#include "queue/log_category.h"
#include "queue/quality_search.h"

#include <QThread>
#include <algorithm>
#include <exception>

namespace torvix {

std::optional<MeasuredSize> measure_estimate(const QString& ffmpeg, const QString& input_path,
                                             const MediaInfo& media, const BatchOptions& o,
                                             const std::atomic<bool>& cancel,
                                             std::optional<Failure>* error) {
    if (target_quality_applies(o)) {
        return measure_quality_size(ffmpeg, input_path, media, o, cancel, error);
    }
    return measure_output_size(ffmpeg, input_path, media, o, cancel, error);
}

struct SizeMeasurer::Job {
    QString id;
    FileStamp file;
    BatchOptions options;  // as the measure runs them, the file's own cuts in
    std::atomic<bool> cancel{false};
    // Written by the thread before it ends, read after.
    std::optional<MeasuredSize> result;
    std::optional<Failure> error;
};

SizeMeasurer::SizeMeasurer(const TaskList& tasks, const BatchOptions& options, const RunState& run,
                           SizeMeasure measure, FfmpegFinder ffmpeg, QObject* parent)
    : QObject(parent),
      tasks_(tasks),
      options_(options),
      run_(run),
      measure_(std::move(measure)),
      ffmpeg_(std::move(ffmpeg)) {}

SizeMeasurer::~SizeMeasurer() {
    shutdown();
}

QString SizeMeasurer::current_id() const {
    return job_ ? job_->id : QString();
}

bool SizeMeasurer::wanted(const Task& t) const {
    if (!is_pending(t.status) || !t.media || !(t.media->duration > 0.0) || t.source_size <= 0) {
        return false;
    }
    if (estimates_.measured(t, options_) != nullptr) {
        return false;
    }
    const EncodeOptions key = encode_options(options_for(options_, t));
    return std::none_of(failed_.begin(), failed_.end(), [&](const auto& f) {
        return f.first.path == t.input_path && f.first.size == t.source_size && f.second == key;
    });
}

bool SizeMeasurer::may_start() const {
    return !closed_ && !job_ && !run_.running.load() && measure_ &&
           run_mode(options_) == RunMode::Encode && !target_size_applies(options_);
}

void SizeMeasurer::kick() {
    if (!may_start()) {
        return;
    }
    for (const Task& t : tasks_) {
        if (wanted(t)) {
            start(t);
            return;
        }
    }
}

void SizeMeasurer::start(const Task& t) {
    const std::optional<QString> ffmpeg = ffmpeg_ ? ffmpeg_() : std::nullopt;
    if (!ffmpeg) {
        return;
    }
    std::optional<FileStamp> file = stamp_file(t.input_path);
    if (!file) {
        failed_.push_back(
            {FileStamp{t.input_path, t.source_size, 0}, encode_options(options_for(options_, t))});
        QMetaObject::invokeMethod(this, &SizeMeasurer::kick, Qt::QueuedConnection);
        return;
    }
    if (file->size != t.source_size) {
        // The file changed since its row was made (it was still being copied, or was replaced):
        // a figure measured now would never match the row, which would ask for it again and
        // again. The formula stands in.
        qCInfo(log_queue).noquote() << "not measured, changed since it was added:" << t.input_path;
        failed_.push_back({FileStamp{t.input_path, t.source_size, file->mtime_ms},
                           encode_options(options_for(options_, t))});
        QMetaObject::invokeMethod(this, &SizeMeasurer::kick, Qt::QueuedConnection);
        return;
    }
    estimates_.note_file(*file);
    auto job = std::make_shared<Job>();
    job->id = t.id;
    job->file = *file;
    // The file's own cuts are part of what is measured.
    const BatchOptions options = options_for(options_, t);
    job->options = options;
    job_ = job;
    // The thread works on copies: the list and the options may change while it runs.
    thread_ = QThread::create([job, measure = measure_, path = t.input_path, media = *t.media,
                               options, ffmpeg = *ffmpeg] {
        try {
            job->result = measure(ffmpeg, path, media, options, job->cancel, &job->error);
        } catch (const std::exception& e) {
            job->error = failure_of(FailureKind::Internal, QString::fromUtf8(e.what()));
        } catch (...) {
            // `measure` is injected (measure_output_size, or a test's) and may throw anything; the
            // thread must not end.
            job->error = failure_of(FailureKind::Internal, QStringLiteral("unknown exception"));
        }
    });
    thread_->setObjectName(QStringLiteral("size-measure"));
    connect(thread_, &QThread::finished, this, &SizeMeasurer::on_thread_done);
    // Idle priority by default: on Linux the thread is scheduled only when nothing else wants the
    // processor, and the ffmpeg it starts inherits that.
    thread_->start(priority_);
    emit started(t.id);
}

void SizeMeasurer::on_thread_done() {
    const std::shared_ptr<Job> job = std::exchange(job_, nullptr);
    if (thread_ != nullptr) {
        thread_->deleteLater();
        thread_ = nullptr;
    }
    if (!job) {
        return;
    }
    if (!job->cancel.load()) {
        if (job->result && job->result->total_bytes > 0) {
            estimates_.store(job->file, job->options, *job->result);
            emit measured(job->id);
        } else {
            qCWarning(log_queue).noquote()
                << "no size measurement for" << job->file.path << "-"
                << (job->error ? failure_log_text(*job->error) : QStringLiteral("cancelled"));
            failed_.push_back({job->file, encode_options(job->options)});
        }
    }
    emit finished(job->id);
    if (!closed_) {
        kick();
    }
}

void SizeMeasurer::cancel_job() {
    if (job_) {
        job_->cancel.store(true);
    }
}

void SizeMeasurer::media_changed(const QString& id) {
    const Task* t = tasks_.find(id);
    if (t == nullptr) {
        return;
    }
    if (const auto file = stamp_file(t->input_path)) {
        // Not while that very file is measured: its result belongs to the stamp taken then.
        if (!(job_ && job_->file.path == file->path)) {
            estimates_.note_file(*file);
        }
    }
    // Idle, no other row was wanted at the last look (every change that can make one wanted
    // looks again), so only this one can be: a probe result costs one row, not the list.
    if (may_start() && wanted(*t)) {
        start(*t);
    }
}

void SizeMeasurer::pause_for_run() {
    cancel_job();
}

void SizeMeasurer::options_changed() {
    const Task* t = job_ ? tasks_.find(job_->id) : nullptr;
    if (job_ && (t == nullptr ||
                 !(encode_options(job_->options) == encode_options(options_for(options_, *t))))) {
        cancel_job();
    }
    kick();
}

void SizeMeasurer::list_changed() {
    if (job_ && tasks_.find(job_->id) == nullptr) {
        cancel_job();
    }
    kick();
}

void SizeMeasurer::shutdown() {
    closed_ = true;
    cancel_job();
    if (thread_ != nullptr) {
        thread_->wait();
        delete thread_;
        thread_ = nullptr;
    }
    job_.reset();
}

}  // namespace torvix
