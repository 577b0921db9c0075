#pragma once

#include "core/output_paths.h"
#include "core/settings.h"
#include "ffmpeg/encode_runner.h"
#include "queue/run_state.h"
#include "queue/run_view.h"
#include "queue/task_list.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

namespace torvix {

class EncodeWorker;

// Makes the encode thread for one task (not started). The default builds an EncodeWorker; tests
// hand in workers that report what they are told to.
using WorkerFactory = std::function<EncodeWorker*(const Task& task, const Settings& settings)>;

// Turns the task list into a batch run: fixes the run set, plans the outputs, keeps up to
// `_concurrency` encodes going, always taking the next eligible task from the top of the list at
// the moment a slot frees, records every result and ends the run when nothing is left. Also the
// run-level commands: start, stop, cancel one file, re-queue, clear, queue jump.
//
// Widget-free: it talks to the front end through RunView and runs headless in tests. GUI thread
// only; each encode runs on its own worker thread and reports through queued signals.
class Scheduler : public QObject {
    Q_OBJECT
public:
    static constexpr int WORKER_WAIT_MS = 3000;
    static constexpr int PARTIAL_DELETE_TRIES = 6;
    static constexpr int PARTIAL_DELETE_PAUSE_MS = 150;

    Scheduler(TaskList& tasks, Settings& settings, RunState& run, RunView& view,
              WorkerFactory factory = {}, QObject* parent = nullptr);
    ~Scheduler() override;

    // Run commands.
    void start_queue();
    void stop_queue();
    void cancel_task(const QString& tid);
    void requeue_tasks();
    void clear_queue();
    void jump_queue(const QString& tid);

    int _effective_concurrency() const;
    void _assign_output_paths();
    void process_next();
    int concurrency() const { return _concurrency; }

    // What every worker reports while it runs; its result goes to record_result_of().
    void on_probed(const QString& tid, double duration);
    void on_log(const QString& tid, const QString& line);
    void on_progress(const QString& tid, double fraction);

    // The workers that have not reported back yet, in start order.
    const QList<QPointer<EncodeWorker>>& workers() const { return _workers; }
    // Whether any encode thread still runs.
    bool workers_alive() const;
    // Asks every running encode to stop, without waiting.
    void cancel_all();
    // The window closes: every encode is asked to stop and waited for, at most
    // WORKER_WAIT_MS each, and the outputs they left half-written are deleted.
    void shutdown();

    // How many logical processors the encode limit sees; tests replace it.
    std::function<int()> processor_count;

private:
    void start_worker(Task& t);
    void record_result_of(const QString& tid, const EncodeResult& result);
    void _requeue_one(Task& t, const QString& status, bool mark);
    void _restore_after_stop();
    // The settings card usable again, with the fast-cut rule applied.
    void unlock_panel();
    void complete_stop();
    void finish_queue();
    // Leaves the run: flags down, run set emptied, run numbers cleared, badges repainted.
    void leave_run();
    EncodeWorker* worker_of(const QString& tid) const;
    // Cancels every encode, waits for each at most WORKER_WAIT_MS and deletes the outputs they
    // left half-written.
    void end_encodes();
    void forget_worker(EncodeWorker* w);

    TaskList& tasks_;
    Settings& settings_;
    RunState& run_;
    RunView& view_;
    WorkerFactory factory_;

    bool _stop_requested = false;
    bool closing_ = false;  // the window closes: late results change nothing and start nothing
    QList<QPointer<EncodeWorker>> _workers;
    int _concurrency = 1;
    // Every output path planned in this run, so a task that joins later gets a free name too.
    UsedPaths _planned;
};

// Deletes the unfinished output of an interrupted encode: never the task's own source, and with
// a few short pauses in case the killed ffmpeg still holds the file. A file that stays is only
// logged, never reported to the user.
void _delete_partial(const Task& t, int tries = Scheduler::PARTIAL_DELETE_TRIES,
                     int pause_ms = Scheduler::PARTIAL_DELETE_PAUSE_MS);

}  // namespace torvix
