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
      _probe_sig(new ProbeSignals(this)) {
    _probe_pool.setMaxThreadCount(PROBE_THREADS);
    _probe_pool.setObjectName(QStringLiteral("probe"));
    connect(_probe_sig, &ProbeSignals::done, this, &Prober::_on_probed_batch, Qt::QueuedConnection);
}

Prober::~Prober() {
    shutdown();
}

void Prober::cancel_probes() {
    stop_->store(true);
    _probe_pool.clear();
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
    _probe_pool.waitForDone();
}

std::optional<QString> Prober::_ensure_ffmpeg() {
    if (_ffmpeg_cache && QFileInfo(*_ffmpeg_cache).isFile()) {
        return _ffmpeg_cache;
    }
    _ffmpeg_cache.reset();
    try {
        const QString found = finder_ ? finder_() : QString();
        if (!found.isEmpty()) {
            _ffmpeg_cache = found;
        }
    } catch (const std::exception& e) {
        // No ffmpeg yet: files wait unprobed and the search is repeated for the next ones.
        qCWarning(log_queue) << "ffmpeg not found for probing:" << e.what();
    } catch (...) {
        qCWarning(log_queue) << "ffmpeg not found for probing: unknown exception";
    }
    return _ffmpeg_cache;
}

void Prober::queue_probes(const std::vector<QString>& ids) {
    if (ids.empty() || closed_) {
        return;
    }
    const std::optional<QString> ffmpeg = _ensure_ffmpeg();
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
        _probe_pool.start(new BatchProbeTask(std::vector<ProbeRequest>(first, last), *ffmpeg,
                                             _probe_sig, round_, stop_, deadline_ms_));
    }
}

MediaInfo Prober::probe_now(const QString& path, int limit_ms) {
    const std::optional<QString> ffmpeg = _ensure_ffmpeg();
    if (!ffmpeg) {
        return {};
    }
    // The window waits for this one: the deadline is the limit.
    return probe_media(path, *ffmpeg, nullptr, limit_ms);
}

void Prober::_on_probed_batch(quint64 round, const QVector<ProbeResult>& results) {
    if (round != round_) {
        return;  // probed for a list that was emptied since
    }
    for (const ProbeResult& r : results) {
        if (r.seq >= release_seq_) {
            waiting_.insert_or_assign(r.seq, r);
        }
    }
    while (!waiting_.empty() && waiting_.begin()->first == release_seq_) {
        apply(waiting_.begin()->second);
        waiting_.erase(waiting_.begin());
        ++release_seq_;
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
        qCWarning(log_queue).noquote()
            << "probe result of task" << result.task_id << "not applied: unknown exception";
    }
}

}  // namespace torvix
