#include "queue/prober.h"

#include "ffmpeg/batch_probe.h"
#include "ffmpeg/ffmpeg_locate.h"
#include "ffmpeg/probe.h"
#include "queue/log_category.h"

#include <QFileInfo>
#include <algorithm>
#include <exception>

namespace torvix {

Prober::Prober(TaskList& tasks, QObject* parent)
    : QObject(parent),
      tasks_(tasks),
      finder_([] { return find_ffmpeg(); }),
      probe_sig_(new ProbeSignals(this)) {
    probe_pool_.setMaxThreadCount(PROBE_THREADS);
    probe_pool_.setObjectName(QStringLiteral("probe"));
    connect(probe_sig_, &ProbeSignals::done, this, &Prober::on_probed_batch, Qt::QueuedConnection);
}

Prober::~Prober() {
    shutdown();
}

void Prober::cancel_probes() {
    stop_->store(true);
    probe_pool_.clear();
    ++round_;
    waiting_.clear();
    release_seq_ = next_seq_;
    if (!closed_) {
        stop_ = std::make_shared<std::atomic<bool>>(false);
    }
}

void Prober::shutdown() {
    closed_ = true;
    cancel_probes();
    probe_pool_.waitForDone();
}

std::optional<QString> Prober::ensure_ffmpeg() {
    if (ffmpeg_cache_ && QFileInfo(*ffmpeg_cache_).isFile()) {
        return ffmpeg_cache_;
    }
    ffmpeg_cache_.reset();
    try {
        const QString found = finder_ ? finder_() : QString();
        if (!found.isEmpty()) {
            ffmpeg_cache_ = found;
        }
    } catch (const std::exception& e) {
        // No ffmpeg yet: files wait unprobed and the search is repeated for the next ones.
        qCWarning(log_queue) << "ffmpeg not found for probing:" << e.what();
    } catch (...) {
        // finder_ is injected: find_ffmpeg throws FfmpegError (above), a test's may throw anything.
        qCWarning(log_queue) << "ffmpeg not found for probing: unknown exception";
    }
    return ffmpeg_cache_;
}

void Prober::queue_probes(const std::vector<QString>& ids) {
    if (ids.empty() || closed_) {
        return;
    }
    const std::optional<QString> ffmpeg = ensure_ffmpeg();
    if (!ffmpeg) {
        return;
    }
    std::vector<ProbeRequest> requests;
    requests.reserve(ids.size());
    for (const QString& id : ids) {
        if (const Task* t = tasks_.find(id)) {
            requests.push_back({next_seq_++, id, t->input_path});
        }
    }
    // Enough runs to keep every probe thread busy, none longer than one ffmpeg should take.
    const size_t threads = PROBE_THREADS;
    const size_t run = std::clamp<size_t>((requests.size() + threads - 1) / threads, 1,
                                          static_cast<size_t>(MAX_BATCH_FILES));
    for (size_t from = 0; from < requests.size(); from += run) {
        const auto first = requests.begin() + static_cast<std::ptrdiff_t>(from);
        const auto last =
            requests.begin() + static_cast<std::ptrdiff_t>(std::min(from + run, requests.size()));
        probe_pool_.start(new BatchProbeTask(std::vector<ProbeRequest>(first, last), *ffmpeg,
                                             probe_sig_, round_, stop_, deadline_ms_));
    }
}

MediaInfo Prober::probe_now(const QString& path, int limit_ms) {
    const std::optional<QString> ffmpeg = ensure_ffmpeg();
    if (!ffmpeg) {
        return {};
    }
    // The window waits for this one: the deadline is the limit.
    return probe_media(path, *ffmpeg, nullptr, limit_ms);
}

void Prober::on_probed_batch(quint64 round, const QVector<ProbeResult>& results) {
    if (round != round_) {
        return;  // probed for a list that was emptied since
    }
    for (const ProbeResult& r : results) {
        if (r.seq >= release_seq_) {
            waiting_.insert_or_assign(r.seq, r);
        }
    }
    // Each record leaves the queue before it is passed on: whoever hears of it may clear the
    // list or shut the prober down, which empties the queue and starts a new round.
    const quint64 delivering = round_;
    while (round_ == delivering && !waiting_.empty() && waiting_.begin()->first == release_seq_) {
        const ProbeResult r = std::move(waiting_.begin()->second);
        waiting_.erase(waiting_.begin());
        ++release_seq_;
        apply(r);
    }
}

void Prober::apply(const ProbeResult& result) {
    try {
        Task* t = tasks_.find(result.task_id);
        if (t == nullptr) {
            return;  // removed while it was probed
        }
        t->media = result.info;
        emit media_changed(result.task_id);
    } catch (const std::exception& e) {
        qCWarning(log_queue).noquote()
            << "probe result of task" << result.task_id << "not applied:" << e.what();
    } catch (...) {
        // media_changed_ is the window's callback and may throw anything; the other results still
        // apply.
        qCWarning(log_queue).noquote()
            << "probe result of task" << result.task_id << "not applied: unknown exception";
    }
}

}  // namespace torvix
