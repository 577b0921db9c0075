#pragma once

#include "core/media_info.h"
#include "ffmpeg/probe.h"

#include <QObject>
#include <QPointer>
#include <QRunnable>
#include <QString>
#include <atomic>
#include <memory>

namespace torvix {

// At most this many probes run at once (the size of the window's probe pool).
inline constexpr int PROBE_THREADS = 3;

// Carries probe results to the GUI thread; one instance, owned by the window.
class ProbeSignals : public QObject {
    Q_OBJECT
public:
    explicit ProbeSignals(QObject* parent = nullptr);

signals:
    void done(const QString& task_id, const torvix::MediaInfo& info);
};

// A pool job that probes one file and reports its media info record (the empty record when
// anything fails). The pool deletes it after it ran. The owner of `carrier` waits for the pool
// before destroying it; a carrier that is already gone is skipped.
class ProbeTask : public QRunnable {
public:
    // `cancel`, when given, stops a running probe (its ffmpeg is killed) and skips the report.
    // A probe still running after `deadline_ms` is stopped and reports the empty record.
    ProbeTask(QString tid, QString path, QString ffmpeg, ProbeSignals* carrier,
              std::shared_ptr<std::atomic<bool>> cancel = nullptr,
              int deadline_ms = PROBE_DEADLINE_MS);
    void run() override;

private:
    std::shared_ptr<std::atomic<bool>> cancel_;
    QString tid_;
    QString path_;
    QString ffmpeg_;
    int deadline_ms_;
    QPointer<ProbeSignals> signals_;
};

}  // namespace torvix
