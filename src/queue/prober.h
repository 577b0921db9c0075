#pragma once

#include "queue/probe_task.h"
#include "queue/task_list.h"

#include <QObject>
#include <QThreadPool>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace torvix {

// Probes new tasks on a pool of PROBE_THREADS threads, many files to one ffmpeg, and stores each
// result in its record on the GUI thread, in the order the files were queued. Without an ffmpeg
// executable nothing is probed.
class Prober : public QObject {
    Q_OBJECT
public:
    using Finder = std::function<QString()>;  // throws when there is no ffmpeg

    explicit Prober(TaskList& tasks, QObject* parent = nullptr);
    ~Prober() override;

    // Replaces how ffmpeg is searched for; the next request searches anew.
    void set_finder(Finder finder) {
        finder_ = std::move(finder);
        ffmpeg_cache_.reset();
    }

    // The ffmpeg path, cached while it still names a file; searched again otherwise.
    std::optional<QString> ensure_ffmpeg();
    // Many tasks at once: ffmpeg is looked up once for the whole batch. The files are shared out
    // among the probe threads in runs of consecutive files (MAX_BATCH_FILES at most), so a few
    // files are read side by side and thousands by few ffmpeg runs; one file is probed at once.
    void queue_probes(const std::vector<QString>& ids);
    // Stores the records of a chunk; a record is passed on only after every record queued before
    // it, so the rows fill in list order.
    void on_probed_batch(quint64 round, const QVector<torvix::ProbeResult>& results);
    // Probes one file now and waits for it (the info dialog of a task not probed yet), at most
    // `limit_ms`: a probe that takes longer is stopped and gives the empty record, as does a
    // missing ffmpeg.
    MediaInfo probe_now(const QString& path, int limit_ms = PROBE_NOW_LIMIT_MS);
    static constexpr int PROBE_NOW_LIMIT_MS = 15000;
    // How long each background probe may take; a probe still running then is stopped, its
    // task keeps the empty record and the thread goes on to the next file. For probes queued
    // from now on.
    void set_probe_deadline(int ms) { deadline_ms_ = ms; }
    // The list was emptied: drops the probes still waiting and stops the running ones (their
    // ffmpeg is killed within READ_WAIT_MS) without waiting for them; later requests are probed.
    void cancel_probes();
    // Drops the probes still waiting, stops the running ones and waits for them; no probe is
    // started afterwards.
    void shutdown();

    QThreadPool* pool() { return &probe_pool_; }
    ProbeSignals* carrier() { return probe_sig_; }

signals:
    // The media record of a task was stored.
    void media_changed(const QString& id);

private:
    void apply(const ProbeResult& result);

    TaskList& tasks_;
    Finder finder_;
    QThreadPool probe_pool_;
    ProbeSignals* probe_sig_;
    std::optional<QString> ffmpeg_cache_;
    // Shared with the probes queued since the last cancel; each cancel starts a new one.
    std::shared_ptr<std::atomic<bool>> stop_ = std::make_shared<std::atomic<bool>>(false);
    bool closed_ = false;
    int deadline_ms_ = PROBE_DEADLINE_MS;
    // Queue order: the number of the next file queued and of the next record to pass on; records
    // that arrived ahead of an earlier one wait here. Each cancel starts a new round and drops
    // whatever the previous round still reports.
    quint64 next_seq_ = 0;
    quint64 release_seq_ = 0;
    quint64 round_ = 0;
    std::map<quint64, ProbeResult> waiting_;
};

}  // namespace torvix
