#pragma once

#include "core/batch_options.h"
#include "ffmpeg/sample_measure.h"
#include "queue/run_state.h"
#include "queue/size_estimates.h"
#include "queue/task_list.h"

#include <QObject>
#include <QString>
#include <QThread>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace torvix {

// What measures one file's output size: measure_output_size, or a test's own.
using SizeMeasure = std::function<std::optional<MeasuredSize>(
    const QString& ffmpeg, const QString& input_path, const MediaInfo& media, const BatchOptions& o,
    const std::atomic<bool>& cancel, std::optional<Failure>* error)>;

// How the window and the command line measure: "智能画质" from its own search (whose choice the
// encode then reuses), every other mode from encoded samples (measure_output_size).
std::optional<MeasuredSize> measure_estimate(const QString& ffmpeg, const QString& input_path,
                                             const MediaInfo& media, const BatchOptions& o,
                                             const std::atomic<bool>& cancel,
                                             std::optional<Failure>* error);

// Measures the output size of the listed files in the background, so the table can show a
// figure taken from the file's own content instead of the formula's: one file at a time, in list
// order, on a thread of its own at the lowest priority (the ffmpeg it starts inherits it), and
// never while a run encodes. Results go into estimates(), per file and encode options.
//
// GUI thread only. A measurement that is no longer wanted (its row went, the options changed, a
// run started, the window closes) is cancelled; one cancelled by a run is redone after it.
class SizeMeasurer : public QObject {
    Q_OBJECT
public:
    using FfmpegFinder = std::function<std::optional<QString>()>;

    SizeMeasurer(const TaskList& tasks, const BatchOptions& options, const RunState& run,
                 SizeMeasure measure, FfmpegFinder ffmpeg, QObject* parent = nullptr);
    ~SizeMeasurer() override;

    SizeEstimates& estimates() { return estimates_; }
    const SizeEstimates& estimates() const { return estimates_; }

    // Starts measuring the first file of the list that still needs it, unless a measurement
    // still runs (or winds down), a run is going, or the measurer was shut down.
    void kick();
    // A task's probe record landed: its file is stamped afresh (a changed file loses its old
    // measurements) and measuring goes on.
    void media_changed(const QString& id);
    // A run starts: the measurement going is cancelled; it is redone once the run is over.
    void pause_for_run();
    // The options changed: a measurement under other encode options is cancelled.
    void options_changed();
    // Rows went: a measurement of a task no longer listed is cancelled.
    void list_changed();
    // The window closes: cancels what runs and waits for it; nothing starts afterwards.
    void shutdown();

    // The priority of the measuring threads started from now on (the lowest, idle, unless a test
    // that waits for measurements on a busy machine raises it).
    void set_priority(QThread::Priority p) { priority_ = p; }

    // Whether a measuring thread still runs (a cancelled one included, until it has ended).
    bool busy() const { return job_ != nullptr; }
    // The task measured now; empty when none.
    QString current_id() const;

signals:
    // A file's measurement started.
    void started(const QString& id);
    // A measurement was stored: the task's estimate changed.
    void measured(const QString& id);
    // The measuring thread ended (done, failed or cancelled).
    void finished(const QString& id);

private:
    struct Job;
    bool wanted(const Task& t) const;
    // Nothing stops a measurement from starting now (no job, no run, options that measure).
    bool may_start() const;
    void start(const Task& t);
    void on_thread_done();
    void cancel_job();

    const TaskList& tasks_;
    const BatchOptions& options_;
    const RunState& run_;
    SizeMeasure measure_;
    FfmpegFinder ffmpeg_;
    SizeEstimates estimates_;
    std::shared_ptr<Job> job_;
    QThread* thread_ = nullptr;
    bool closed_ = false;
    QThread::Priority priority_ = QThread::IdlePriority;
    // Files that could not be measured under these options are not tried again.
    std::vector<std::pair<FileStamp, EncodeOptions>> failed_;
};

}  // namespace torvix
