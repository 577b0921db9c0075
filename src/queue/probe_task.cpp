#include "queue/probe_task.h"

#include "ffmpeg/probe.h"

namespace torvix {

ProbeSignals::ProbeSignals(QObject* parent) : QObject(parent) {
    qRegisterMetaType<torvix::MediaInfo>("torvix::MediaInfo");
}

ProbeTask::ProbeTask(QString tid, QString path, QString ffmpeg, ProbeSignals* carrier,
                     std::shared_ptr<std::atomic<bool>> cancel)
    : cancel_(std::move(cancel)),
      tid_(std::move(tid)),
      path_(std::move(path)),
      ffmpeg_(std::move(ffmpeg)),
      signals_(carrier) {
    setAutoDelete(true);
}

void ProbeTask::run() {
    MediaInfo info;
    try {
        info = probe_media(path_, ffmpeg_, cancel_.get());
    } catch (...) {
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
