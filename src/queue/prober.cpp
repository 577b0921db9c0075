#include "queue/prober.h"

#include "ffmpeg/ffmpeg_locate.h"
#include "ffmpeg/probe.h"
#include "queue/log_category.h"

#include <QFileInfo>
#include <exception>

namespace torvix {

Prober::Prober(TaskList& tasks, std::function<void(const QString&)> media_changed, QObject* parent)
    : QObject(parent),
      tasks_(tasks),
      media_changed_(std::move(media_changed)),
      finder_([] { return find_ffmpeg(); }),
      _probe_sig(new ProbeSignals(this)) {
    _probe_pool.setMaxThreadCount(PROBE_THREADS);
    _probe_pool.setObjectName(QStringLiteral("probe"));
    connect(_probe_sig, &ProbeSignals::done, this, &Prober::_on_probed_media, Qt::QueuedConnection);
}

Prober::~Prober() {
    shutdown();
}

void Prober::cancel_probes() {
    stop_->store(true);
    _probe_pool.clear();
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
    if (ids.empty()) {
        return;
    }
    const std::optional<QString> ffmpeg = _ensure_ffmpeg();
    if (!ffmpeg) {
        return;
    }
    for (const QString& id : ids) {
        start(id, *ffmpeg);
    }
}

void Prober::start(const QString& id, const QString& ffmpeg) {
    const Task* t = tasks_.find(id);
    if (t == nullptr || closed_) {
        return;
    }
    _probe_pool.start(new ProbeTask(id, t->input_path, ffmpeg, _probe_sig, stop_, deadline_ms_));
}

MediaInfo Prober::probe_now(const QString& path, int limit_ms) {
    const std::optional<QString> ffmpeg = _ensure_ffmpeg();
    if (!ffmpeg) {
        return {};
    }
    // The window waits for this one: the deadline is the limit.
    return probe_media(path, *ffmpeg, nullptr, limit_ms);
}

void Prober::_on_probed_media(const QString& id, const MediaInfo& info) {
    try {
        Task* t = tasks_.find(id);
        if (t == nullptr) {
            return;  // removed while it was probed
        }
        t->media = info;
        if (media_changed_) {
            media_changed_(id);
        }
    } catch (const std::exception& e) {
        qCWarning(log_queue).noquote()
            << "probe result of task" << id << "not applied:" << e.what();
    } catch (...) {
        qCWarning(log_queue).noquote()
            << "probe result of task" << id << "not applied: unknown exception";
    }
}

}  // namespace torvix
