#pragma once

#include "core/media_info.h"
#include "ffmpeg/probe.h"

#include <QObject>
#include <QPointer>
#include <QRunnable>
#include <QString>
#include <QVector>
#include <atomic>
#include <memory>
#include <vector>

namespace torvix {

// At most this many probe jobs run at once (the size of the window's probe pool).
inline constexpr int PROBE_THREADS = 3;

// A file waiting for its probe. `seq` numbers the files in the order they were queued.
struct ProbeRequest {
    quint64 seq = 0;
    QString task_id;
    QString path;
};

// One file's record.
struct ProbeResult {
    quint64 seq = 0;
    QString task_id;
    MediaInfo info;
};

// Carries probe results to the GUI thread; one instance, owned by the Prober.
class ProbeSignals : public QObject {
    Q_OBJECT
public:
    explicit ProbeSignals(QObject* parent = nullptr);

signals:
    // Records as they are read, in queue order within one job; `round` tells the prober which
    // cancel they came before.
    void done(quint64 round, const QVector<torvix::ProbeResult>& results);
};

// A pool job that probes a run of files with as few ffmpeg processes as it takes and reports
// their records in chunks, in order, as they are read. Every request gets exactly one record
// (the empty one when anything fails) unless `cancel` turns true: then its ffmpeg is killed and
// nothing more is reported. The pool deletes it after it ran; a carrier already gone is skipped.
class BatchProbeTask : public QRunnable {
public:
    BatchProbeTask(std::vector<ProbeRequest> requests, QString ffmpeg, ProbeSignals* carrier,
                   quint64 round, std::shared_ptr<std::atomic<bool>> cancel = nullptr,
                   int deadline_ms = PROBE_DEADLINE_MS);
    void run() override;

private:
    void report(QVector<ProbeResult>&& results);

    std::vector<ProbeRequest> requests_;
    QString ffmpeg_;
    QPointer<ProbeSignals> signals_;
    quint64 round_;
    std::shared_ptr<std::atomic<bool>> cancel_;
    int deadline_ms_;
};

}  // namespace torvix
