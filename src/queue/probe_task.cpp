/*
 * Probes a run of files on a pool thread and sends the records out through a signal. run() passes
 * chunks to report() while the batch probe reads them, then sends empty records for the requests
 * it did not reach. The cancel flag and the carrier are looked at again for each chunk, so a job
 * can fall silent midway.
 */
#include "queue/probe_task.h"

#include "ffmpeg/batch_probe.h"
#include "queue/log_category.h"

#include <QStringList>
#include <exception>

namespace torvix {

ProbeSignals::ProbeSignals(QObject* parent) : QObject(parent) {
    // A queued connection copies its arguments into an event, which needs their types registered
    // by name.
    qRegisterMetaType<torvix::MediaInfo>("torvix::MediaInfo");
    qRegisterMetaType<QVector<torvix::ProbeResult>>("QVector<torvix::ProbeResult>");
}

BatchProbeTask::BatchProbeTask(std::vector<ProbeRequest> requests, QString ffmpeg,
                               ProbeSignals* carrier, quint64 round,
                               std::shared_ptr<std::atomic<bool>> cancel, int deadline_ms)
    : requests_(std::move(requests)),
      ffmpeg_(std::move(ffmpeg)),
      signals_(carrier),
      round_(round),
      cancel_(std::move(cancel)),
      deadline_ms_(deadline_ms) {
    setAutoDelete(true);
}

void BatchProbeTask::report(QVector<ProbeResult>&& results) {
    if (results.isEmpty() || (cancel_ && cancel_->load())) {
        return;
    }
    if (ProbeSignals* s = signals_.data()) {
        emit s->done(round_, results);
    }
}

void BatchProbeTask::run() {
    QStringList paths;
    paths.reserve(static_cast<qsizetype>(requests_.size()));
    for (const ProbeRequest& r : requests_) {
        paths << r.path;
    }
    // The prober shows records in queue order and waits for each one, so a file that could not
    // be described still gets its record.
    size_t reported = 0;
    try {
        probe_media_batch(
            paths, ffmpeg_,
            [&](BatchRecords&& records) {
                QVector<ProbeResult> results;
                results.reserve(static_cast<qsizetype>(records.size()));
                for (auto& [index, info] : records) {
                    const ProbeRequest& r = requests_[static_cast<size_t>(index)];
                    results.push_back({r.seq, r.task_id, std::move(info)});
                    // One past the last index read: with 8 requests and records up to index 4 it
                    // is 5, and the loop after the probe fills in 5, 6 and 7.
                    reported = static_cast<size_t>(index) + 1;
                }
                report(std::move(results));
            },
            cancel_.get(), deadline_ms_);
    } catch (const std::exception& e) {
        qCWarning(log_queue).noquote()
            << "background probe of" << paths.size() - reported << "files failed:" << e.what();
    } catch (...) {
        // `report` is the caller's callback and may throw anything; the pool thread must not end.
        qCWarning(log_queue).noquote() << "background probe of" << paths.size() - reported
                                       << "files failed: unknown exception";
    }
    QVector<ProbeResult> missing;
    // Also reached after an exception, which is why both handlers only log and let the job go on.
    for (size_t i = reported; i < requests_.size(); ++i) {
        missing.push_back({requests_[i].seq, requests_[i].task_id, MediaInfo{}});
    }
    // Nothing is sent when no request was left over, since report() drops an empty list.
    report(std::move(missing));
}

}  // namespace torvix
