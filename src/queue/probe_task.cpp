#include "queue/probe_task.h"

#include "ffmpeg/probe.h"

namespace torvix {

ProbeSignals::ProbeSignals(QObject* parent) : QObject(parent) {
    qRegisterMetaType<torvix::MediaInfo>("torvix::MediaInfo");
}

ProbeTask::ProbeTask(QString tid, QString path, QString ffmpeg, ProbeSignals* carrier)
    : tid_(std::move(tid)), path_(std::move(path)), ffmpeg_(std::move(ffmpeg)), signals_(carrier) {
    setAutoDelete(true);
}

void ProbeTask::run() {
    MediaInfo info;
    try {
        info = probe_media(path_, ffmpeg_);
    } catch (...) {
        info = MediaInfo{};
    }
    if (ProbeSignals* s = signals_.data()) {
        emit s->done(tid_, info);
    }
}

}  // namespace torvix
