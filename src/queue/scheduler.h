#pragma once

#include "core/batch_options.h"
#include "core/created_folders.h"
#include "core/output_paths.h"
#include "ffmpeg/encode_runner.h"
#include "queue/notice.h"
#include "queue/run_state.h"
#include "queue/run_summary.h"
#include "queue/task_list.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <algorithm>
#include <functional>
#include <memory>

namespace torvix {

class EncodeWorker;

// Makes the encode thread for one task (not started). The default builds an EncodeWorker; tests
// hand in workers that report what they are told to.
using WorkerFactory = std::function<EncodeWorker*(const Task& task, const BatchOptions& options)>;

// Turns the task list into a batch run: fixes the run set, plans the outputs, keeps up to
// `concurrency_` encodes going, always taking the next eligible task from the top of the list at
// the moment a slot frees, records every result and ends the run when nothing is left. Also the
// run-level commands: start, stop, cancel one file, re-queue, clear, queue jump.
//
// Widget-free: it says what happened through its signals and leaves it to the table, the status
// bar and the panel to show it, so it runs headless in tests. GUI thread only; each encode runs
// on its own worker thread and reports through queued signals.
class Scheduler : public QObject {
    Q_OBJECT
public:
    static constexpr int WORKER_WAIT_MS = 3000;
    static constexpr int PARTIAL_DELETE_TRIES = 6;
    static constexpr int PARTIAL_DELETE_PAUSE_MS = 150;

    Scheduler(TaskList& tasks, RunState& run, WorkerFactory factory = {},
              QObject* parent = nullptr);
    ~Scheduler() override;

    // Run commands. A start takes the options the run goes by; they are read once, here (what
    // the user may change during a run reaches it through set_shutdown_when_done).
    void start_queue(const BatchOptions& options);
    void stop_queue();
    void cancel_task(const QString& tid);
    // Re-queues the `selected` tasks, or every task when nothing is selected.
    void requeue_tasks(const QSet<QString>& selected = {});
    void clear_queue();
    void jump_queue(const QString& tid);
    // Holds the whole run still: every ffmpeg of the run is suspended and nothing new starts,
    // not even the end of the run; the run's clocks stand still. Resuming lets everything go
    // on where it was. A stop, a clear or the window's close also end a pause.
    void pause_queue();
    void resume_queue();
    void toggle_pause();
    bool paused() const { return run_.paused; }

    // How many encodes `options` let run at once: the number set_jobs() fixed, else one in
    // software and 2 to 4 on the graphics card.
    int effective_concurrency(const BatchOptions& options) const;
    // A fixed number of encodes at once for the runs started from now on (the command line's
    // --jobs); 0 gives the rule above back.
    void set_jobs(int jobs) { jobs_ = std::max(0, jobs); }
    // Outside a run the queued files take the names these options give them (a new format, a
    // new extension); a running batch keeps the names it planned.
    void plan_queued_outputs(const BatchOptions& options);
    // The automatic shutdown switch, which stays usable during a run: read at the run's end.
    void set_shutdown_when_done(bool on);
    void process_next();
    int concurrency() const { return concurrency_; }

    // What every worker reports while it runs; its result goes to record_result_of().
    void on_probed(const QString& tid, double duration);
    void on_source_changed(const QString& tid, long long size, qint64 mtime_ms,
                           const torvix::MediaInfo& media);
    void on_log(const QString& tid, const torvix::LogEntry& entry);
    void on_progress(const QString& tid, double fraction);
    void on_stalled(const QString& tid, bool stalled);

    // What the run in progress, or the last one, did with its files so far.
    RunSummary run_summary() const { return outcomes_.summary(); }

    // The workers that have not reported back yet, in start order.
    const QList<QPointer<EncodeWorker>>& workers() const { return workers_; }
    // Whether any encode thread still runs.
    bool workers_alive() const;
    // How many encodes are going (their threads still run).
    int encodes_in_progress() const;
    // Asks every running encode to stop, without waiting.
    void cancel_all();
    // The window closes: every encode is asked to stop and waited for, at most
    // WORKER_WAIT_MS each, and the outputs they left half-written are deleted.
    void shutdown();

    // The output folders each run makes are written to `path` while it lasts, so that a run
    // killed before its end leaves them to the next; what an earlier run left listed there, and
    // empty, goes now, and again at each start. None (the default): not listed.
    void keep_folder_list(const QString& path);

    // How many logical processors the encode limit sees; tests replace it.
    std::function<int()> processor_count;
    // How long an encode may go without progress; given to every worker at its start.
    StallLimits stall_limits;

signals:
    // Something to tell the user, as values (the words: table/engine_text.h).
    void notice(const torvix::Notice& n);
    // The run began: its set is fixed, its outputs planned, its waiting tasks numbered.
    void run_started();
    // While a run lasts the batch options are locked; they are free again when it ends, or as
    // soon as a stop is asked for.
    void run_lock_changed(bool locked);
    // One task's status, result or progress changed.
    void task_changed(const QString& id);
    // Statuses, run numbers or the run state changed for several tasks at once.
    void tasks_changed();
    // A row's progress: shown at once (`progress_set`) or a new target to glide to.
    void progress_set(const QString& id, double fraction);
    void progress_target(const QString& id, double fraction);
    // An encode started; `first` when it is the only one going.
    void encode_started(const QString& id, bool first);
    // An encode found its source changed since the row was made and took its new figures
    // (size, media); `task_changed` follows.
    void source_changed(const QString& id);
    // The encode the run's remaining time follows changed or announced its length.
    void current_changed();
    // A waiting task is about to move to just below the encoding one (the list is still in its
    // old order), then it moved.
    void queue_about_to_jump(const QString& id);
    void queue_jumped(const QString& id);
    // The list was emptied.
    void list_cleared();
    // The run was paused or goes on again.
    void pause_changed(bool paused);
    // The run encoded everything it was given (never after a stop or a clear); run_summary()
    // says how it went. Comes before the run lock is lifted and before the end's message.
    void run_finished();
    // The run completed with the automatic shutdown switched on.
    void shutdown_due();

private:
    void assign_output_paths();
    void start_worker(Task& t);
    void record_result_of(const QString& tid, const EncodeResult& result);
    void requeue_one(Task& t, TaskStatus status, bool mark);
    void restore_after_stop();
    // The settings card usable again, with the fast-cut rule applied.
    void unlock_panel();
    void complete_stop();
    void finish_queue();
    // Leaves the run: flags down, run set emptied, run numbers cleared, badges repainted.
    void leave_run();
    // The run is no longer paused (stopped, cleared, ended); the workers are left as they are.
    void end_pause();
    EncodeWorker* worker_of(const QString& tid) const;
    // Cancels every encode, waits for each at most WORKER_WAIT_MS and deletes the outputs they
    // left half-written.
    void end_encodes();
    void forget_worker(EncodeWorker* w);
    // Deletes what an earlier run left half-written in the folder of `output_path`, once per run
    // and before this run writes there; the sources in the list are never touched.
    void sweep_output_folder(const QString& output_path);
    // The run is over: the output folders it created and left empty go.
    void remove_empty_folders();

    TaskList& tasks_;
    // The options of the run in progress (or of the last plan of the queued outputs).
    BatchOptions options_;
    RunState& run_;
    WorkerFactory factory_;

    bool stop_requested_ = false;
    bool closing_ = false;  // the window closes: late results change nothing and start nothing
    QList<QPointer<EncodeWorker>> workers_;
    int concurrency_ = 1;
    int jobs_ = 0;
    // Every output path planned in this run, so a task that joins later gets a free name too.
    UsedPaths planned_;
    // The output folders swept in this run (normalised).
    QSet<QString> swept_;
    // The output folders this run created; shared with its workers, which create them.
    std::shared_ptr<CreatedFolders> created_ = std::make_shared<CreatedFolders>();
    QString folder_list_;
    RunOutcomes outcomes_;
    // Each running encode's own start (run clock) and length, so the focus that passes to it
    // shows its figures and not those of the encode that had it.
    struct JobClock {
        double t0 = 0.0;
        double duration = 0.0;
    };
    QHash<QString, JobClock> job_clocks_;
    // The status bar follows `tid` (none: nothing), with its encode's own figures.
    void focus_on(const std::optional<QString>& tid);
    // The end of a pause moves every start time on by its length.
    void shift_job_clocks(double now);
};

// Deletes the temporary file of an interrupted or failed encode (the planned output's temporary
// name): never a file under the final name, never the task's own source, and with a few short
// pauses in case the killed ffmpeg still holds the file. A file that stays is only logged, never
// reported to the user.
void delete_partial(const Task& t, int tries = Scheduler::PARTIAL_DELETE_TRIES,
                    int pause_ms = Scheduler::PARTIAL_DELETE_PAUSE_MS);

}  // namespace torvix
