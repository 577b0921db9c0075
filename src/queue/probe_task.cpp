#include "queue/probe_task.h"

#include "ffmpeg/probe.h"
#include "queue/log_category.h"

#include <exception>

namespace torvix {

ProbeSignals::ProbeSignals(QObject* parent) : QObject(parent) {
    qRegisterMetaType<torvix::MediaInfo>("torvix::MediaInfo");
}

ProbeTask::ProbeTask(QString tid, QString path, QString ffmpeg, ProbeSignals* carrier,
                     std::shared_ptr<std::atomic<bool>> cancel, int deadline_ms)
    : cancel_(std::move(cancel)),
      tid_(std::move(tid)),
      path_(std::move(path)),
      ffmpeg_(std::move(ffmpeg)),
      deadline_ms_(deadline_ms),
      signals_(carrier) {
    setAutoDelete(true);
}

void ProbeTask::run() {
    MediaInfo info;
    try {
        info = probe_media(path_, ffmpeg_, cancel_.get(), deadline_ms_);
    } catch (const std::exception& e) {
        qCWarning(log_queue).noquote() << "background probe of" << path_ << "failed:" << e.what();
        info = MediaInfo{};
    } catch (...) {
        qCWarning(log_queue).noquote()
            << "background probe of" << path_ << "failed: unknown exception";
        info = MediaInfo{};
    }
    if (cancel_ && cancel_->load()) {
        return;
    }
    if (ProbeSignals* s = signals_.data()) {
        emit s->done(tid_, info);
    }
}

}  // namespace torvix
