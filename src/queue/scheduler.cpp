/*
 * Drives a run from start to end: start_queue fixes the set of waiting tasks and plans their
 * output paths, process_next fills the free slots with workers, and each result comes back to
 * record_result_of, which updates the task and calls process_next again until nothing is left and
 * finish_queue closes the run. The workers' signals are queued, so their slots change tasks and
 * run state on the scheduler's own thread, one at a time. The running, paused, stop_requested_ and
 * closing_ flags decide whether a free slot may be filled.
 */
#include "queue/scheduler.h"

#include "core/normal_path.h"
#include "core/partial_output.h"
#include "core/profiles.h"
#include "queue/encode_worker.h"
#include "queue/run_members.h"

#include <QDateTime>
#include <QFileInfo>
#include <QThread>
#include <algorithm>

namespace torvix {

Scheduler::Scheduler(TaskList& tasks, RunState& run, WorkerFactory factory, QObject* parent)
    : QObject(parent), tasks_(tasks), run_(run), factory_(std::move(factory)) {
    if (!factory_) {
        factory_ = [](const Task& t, const BatchOptions& o) { return new EncodeWorker(t, o); };
    }
    // Queued connections carry their arguments as meta-types, so the type is registered before the
    // first worker is connected.
    qRegisterMetaType<torvix::EncodeResult>("torvix::EncodeResult");
}

Scheduler::~Scheduler() {
    // Workers still alive are not ours to destroy while their thread runs; each deletes itself
    // when its thread ends.
    for (const QPointer<EncodeWorker>& w : workers_) {
        if (w != nullptr) {
            w->disconnect(this);
        }
    }
}

// ---- starting -------------------------------------------------------------------------------

void Scheduler::start_queue(const BatchOptions& options) {
    // Tested before options_ is replaced, so a second start cannot change the settings of the run
    // in progress.
    if (run_.running.load()) {
        emit notice(notice_of(NoticeKind::AlreadyRunning));
        return;
    }
    options_ = options;
    if (run_mode(options_) == RunMode::Nothing) {
        emit notice(notice_of(NoticeKind::NothingToRun));
        return;
    }
    // The tasks waiting now make up the run. One added later stays out until its id is in run_ids,
    // because in_run goes by that set while run_scope is on.
    QSet<QString> pool;
    for (const Task& t : tasks_) {
        if (is_pending(t.status)) {
            pool.insert(t.id);
        }
    }
    if (pool.isEmpty()) {
        emit notice(notice_of(NoticeKind::NoPendingTasks));
        return;
    }
    run_.run_ids = std::move(pool);
    run_.run_scope = true;
    run_.running.store(true);
    stop_requested_ = false;
    run_.run_t0 = now_secs();
    swept_.clear();
    CreatedFolders::take_back_listed(folder_list_);
    outcomes_.clear();
    job_clocks_.clear();
    created_ = std::make_shared<CreatedFolders>(folder_list_);
    // Planning and numbering both ask in_run, so they follow run_ids and run_scope; they come
    // before process_next, which turns the first tasks to Encoding and so out of the waiting ones.
    assign_output_paths();
    number_run(tasks_, run_);
    emit run_started();
    emit run_lock_changed(true);
    concurrency_ = effective_concurrency(options_);
    process_next();
}

void Scheduler::keep_folder_list(const QString& path) {
    folder_list_ = path;
    // During a run this is left to the next start_queue, which does it before it creates that
    // run's CreatedFolders.
    if (!run_.running.load()) {
        CreatedFolders::take_back_listed(folder_list_);
    }
}

// A fixed jobs_ wins, then an encode without the GPU gets one slot. Otherwise the processor count
// is held between 2 and 4: 1 gives 2, 3 gives 3, 16 gives 4, and a count of 0 or less is taken as
// 4.
int Scheduler::effective_concurrency(const BatchOptions& options) const {
    if (jobs_ > 0) {
        return jobs_;
    }
    if (!options.encode.gpu) {
        return 1;
    }
    int n = processor_count ? processor_count() : QThread::idealThreadCount();
    if (n <= 0) {
        n = 4;
    }
    return std::clamp(n, 2, 4);
}

void Scheduler::plan_queued_outputs(const BatchOptions& options) {
    // Planning during a run would replace options_ and empty planned_, both of which workers still
    // to be started depend on.
    if (run_.running.load()) {
        return;
    }
    options_ = options;
    assign_output_paths();
}

void Scheduler::set_shutdown_when_done(bool on) {
    // finish_queue reads this when the run ends, so the switch also works in the middle of a run.
    options_.shutdown = on;
}

void Scheduler::assign_output_paths() {
    // The walk plans every waiting task afresh, so it starts with no names. The same set then goes
    // to each call, which lets a later task avoid a name given earlier.
    planned_.clear();
    for (Task& t : tasks_) {
        if (is_pending(t.status) && in_run(t, run_)) {
            t.output_path = compute_output_path(t.input_path, t.rel_dir, options_, &planned_);
        }
    }
}

// ---- filling slots --------------------------------------------------------------------------

void Scheduler::process_next() {
    if (closing_) {
        return;
    }
    if (!run_.running.load()) {
        if (!stop_requested_) {
            unlock_panel();
        }
        return;
    }
    // A paused run starts nothing and does not end: a shutdown waits for the real end.
    if (stop_requested_ || run_.paused) {
        return;
    }
    // Searches from the top each time, so the list order at the moment a slot is filled decides
    // which task is next.
    const auto next_eligible = [this]() -> Task* {
        for (Task& t : tasks_) {
            if (is_pending(t.status) && in_run(t, run_)) {
                return &t;
            }
        }
        return nullptr;
    };
    // A worker that has deleted itself leaves a null pointer, which would otherwise still count as
    // a used slot.
    workers_.removeAll(nullptr);
    while (workers_.size() < concurrency_) {
        Task* t = next_eligible();
        if (t == nullptr) {
            break;
        }
        start_worker(*t);
    }
    if (workers_.isEmpty() && next_eligible() == nullptr) {
        // Cleared before finish_queue, so that whoever handles its signals already finds the run
        // over.
        run_.running.store(false);
        leave_run();
        finish_queue();
    }
}

void Scheduler::start_worker(Task& t) {
    const QString id = t.id;
    // Takes the task out of next_eligible's reach; otherwise the loop in process_next would start
    // it again for the next slot.
    t.status = TaskStatus::Encoding;
    t.progress = 0.0;
    emit progress_set(id, 0.0);
    if (!t.output_path || t.output_path->isEmpty()) {
        // Joined the run after it started: a name no task of this run has taken.
        t.output_path = compute_output_path(t.input_path, t.rel_dir, options_, &planned_);
    }
    sweep_output_folder(*t.output_path);
    run_.speed = 0.0;
    // Has to be there before focus_on, which copies its figures from this entry. The duration
    // stays 0 until the probe reports one.
    job_clocks_.insert(id, {run_clock(run_, now_secs()), 0.0});
    focus_on(id);
    emit task_changed(id);
    // The new worker is not in workers_ yet, so the flag is true when no other encode is in
    // progress.
    emit encode_started(id, workers_.isEmpty());

    EncodeWorker* w = factory_(t, options_for(options_, t));
    // All of this is handed over before start(), after which the worker's code runs on its own
    // thread.
    w->reserve_names(planned_);
    w->note_folders_in(created_);
    w->set_stall_limits(stall_limits);
    w->set_paused(run_.paused);
    // With queued connections a worker that emits at once still cannot call back into start_worker
    // or the slot-filling loop around it.
    connect(w, &EncodeWorker::stalled, this, &Scheduler::on_stalled, Qt::QueuedConnection);
    connect(w, &EncodeWorker::progress, this, &Scheduler::on_progress, Qt::QueuedConnection);
    connect(w, &EncodeWorker::log, this, &Scheduler::on_log, Qt::QueuedConnection);
    connect(w, &EncodeWorker::probed, this, &Scheduler::on_probed, Qt::QueuedConnection);
    connect(w, &EncodeWorker::source_changed, this, &Scheduler::on_source_changed,
            Qt::QueuedConnection);
    connect(
        w, &EncodeWorker::encode_finished, this,
        [this, w](const QString& tid, const EncodeResult& r) {
            // The worker leaves the list before its result is recorded. If it stayed, it would
            // still take up a slot in process_next, could be chosen as the next focus, and would
            // keep the run from ending.
            forget_worker(w);
            record_result_of(tid, r);
        },
        Qt::QueuedConnection);
    // workers_ does not own the workers: forget_worker drops the entry, and the object lives on
    // until its thread has finished.
    connect(w, &QThread::finished, w, &QObject::deleteLater);
    workers_.append(w);
    w->start();
}

// ---- worker signals -------------------------------------------------------------------------

void Scheduler::on_probed(const QString& tid, double duration) {
    if (!job_clocks_.contains(tid)) {
        return;  // its result came first
    }
    // The clock starts again here, so the time spent probing does not count as encoding: started
    // at 100 and probed at 103, the encode counts from 103. A negative duration is stored as 0.
    job_clocks_.insert(tid, {run_clock(run_, now_secs()), duration > 0 ? duration : 0.0});
    // Another encode's probe leaves the figures of the one in focus alone.
    if (run_.cur_tid == tid) {
        focus_on(tid);
    }
}

void Scheduler::focus_on(const std::optional<QString>& tid) {
    // No task, or one without a clock, gives zeros, which clears the focus figures.
    const JobClock clock = tid ? job_clocks_.value(*tid) : JobClock{};
    run_.cur_tid = tid;
    run_.cur_duration = clock.duration;
    run_.job_t0 = clock.t0;
    emit current_changed();
}

void Scheduler::on_source_changed(const QString& tid, long long size, qint64 mtime_ms,
                                  const MediaInfo& media) {
    Task* t = tasks_.find(tid);
    if (t == nullptr) {
        return;
    }
    // The row shows the file that is encoded, not the one it was made from.
    t->source_size = size;
    t->source_mtime = mtime_ms;
    t->media = media;
    emit source_changed(tid);
    emit task_changed(tid);
}

void Scheduler::on_log(const QString& tid, const LogEntry& entry) {
    if (Task* t = tasks_.find(tid)) {
        append_log(*t, entry);
    }
}

void Scheduler::on_progress(const QString& tid, double fraction) {
    Task* t = tasks_.find(tid);
    if (t == nullptr) {
        return;
    }
    t->progress = fraction;
    emit progress_target(tid, fraction);
}

void Scheduler::record_result_of(const QString& tid, const EncodeResult& result) {
    if (closing_) {
        return;
    }
    Task* t = tasks_.find(tid);
    if (t == nullptr) {
        process_next();
        return;
    }
    run_.speed = 0.0;
    job_clocks_.remove(tid);
    // The finished worker is already out of workers_, so the focus moves to the first one still
    // there, or to none.
    if (run_.cur_tid == tid) {
        std::optional<QString> next;
        for (const QPointer<EncodeWorker>& w : workers_) {
            if (w != nullptr) {
                next = w->task_id();
                break;
            }
        }
        focus_on(next);
    }
    t->stalled = false;
    const QString name = t->input_name;
    if (result.cancelled) {
        delete_partial(*t);
        // A cancel that belongs to a stop puts the file back in the queue; a file cancelled by
        // itself leaves the run, and its slot goes to the next one.
        if (stop_requested_) {
            requeue_one(*t, TaskStatus::Queued, false);
        } else {
            // Without its id in run_ids the task fails in_run, so next_eligible passes it over
            // whatever its status.
            run_.run_ids.remove(tid);
            requeue_one(*t, TaskStatus::Cancelled, false);
            outcomes_.record(*t);
            emit tasks_changed();
            emit notice(notice_of(NoticeKind::FileCancelled, name));
            process_next();
            return;
        }
    } else if (result.ok) {
        t->status = TaskStatus::Completed;
        t->larger_dropped = result.larger_dropped;
        t->quality = result.quality;
        if (result.larger_dropped) {
            delete_partial(*t);      // gone already unless the worker could not delete it
            t->output_path.reset();  // nothing was kept
        } else if (!result.output_path.isEmpty()) {
            // With clip_1.mp4 planned and clip_2.mp4 written, taken_path keeps clip_1.mp4. This
            // has to happen before output_path is overwritten, and normalised paths keep a mere
            // difference in spelling from counting.
            if (t->output_path && normal_path(*t->output_path) != normal_path(result.output_path)) {
                t->taken_path = t->output_path;  // the info dialog still says why, after the log
            }
            t->output_path = result.output_path;  // a later number when the planned one was taken
        }
        t->output_size = result.output_size;
        t->progress = 1.0;
        t->requeued = false;
        // Comes after the status, larger_dropped and output_size are set, because record() works
        // out the saved bytes from them.
        outcomes_.record(*t);
        emit progress_set(tid, 1.0);
        emit task_changed(tid);
        Notice n = notice_of(
            result.larger_dropped ? NoticeKind::FileSkippedLarger : NoticeKind::FileDone, name);
        n.bytes = result.output_size;
        emit notice(n);
    } else {
        // A failed encode leaves at best a broken file; it is the program's own, so it goes.
        delete_partial(*t);
        t->status = TaskStatus::Failed;
        // A result without failure details also clears those of an earlier attempt.
        t->failure = result.failure ? std::optional(capped_failure(*result.failure)) : std::nullopt;
        outcomes_.record(*t);
        emit task_changed(tid);
        emit notice(notice_of(NoticeKind::FileFailed, name));
    }
    emit tasks_changed();
    if (stop_requested_) {
        // During a stop the results come in one by one; the one that leaves workers_ empty
        // completes it.
        if (workers_.isEmpty()) {
            complete_stop();
        }
        return;
    }
    process_next();
}

// ---- the end of a run -----------------------------------------------------------------------

void Scheduler::finish_queue() {
    for (Task& t : tasks_) {
        if (t.status == TaskStatus::Completed) {
            t.progress = 1.0;
            emit progress_set(t.id, 1.0);
        }
    }
    leave_run();
    remove_empty_folders();
    emit run_finished();
    unlock_panel();
    // Counts the completed tasks of the whole list, while the summary covers this run: 3 completed
    // before and 2 outputs kept now give a count of 5 and a done of 2.
    const auto n = std::count_if(tasks_.begin(), tasks_.end(),
                                 [](const Task& t) { return t.status == TaskStatus::Completed; });
    if (options_.shutdown) {
        emit shutdown_due();
    } else {
        Notice end = notice_of(NoticeKind::RunEnded);
        end.summary = outcomes_.summary();
        end.count = static_cast<int>(n);
        emit notice(end);
    }
}

// ---- workers --------------------------------------------------------------------------------

EncodeWorker* Scheduler::worker_of(const QString& tid) const {
    for (const QPointer<EncodeWorker>& w : workers_) {
        if (w != nullptr && w->task_id() == tid) {
            return w;
        }
    }
    return nullptr;
}

bool Scheduler::workers_alive() const {
    return std::any_of(workers_.begin(), workers_.end(), [](const QPointer<EncodeWorker>& w) {
        // Being in workers_ is not enough: a worker stays there until its queued result is
        // handled, and its thread may have ended by then.
        return w != nullptr && w->isRunning();
    });
}

int Scheduler::encodes_in_progress() const {
    return static_cast<int>(std::count_if(
        workers_.begin(), workers_.end(),
        [](const QPointer<EncodeWorker>& w) { return w != nullptr && w->isRunning(); }));
}

void Scheduler::forget_worker(EncodeWorker* w) {
    if (w == nullptr) {
        return;
    }
    const auto it = std::find_if(workers_.begin(), workers_.end(),
                                 [w](const QPointer<EncodeWorker>& p) { return p.data() == w; });
    if (it != workers_.end()) {
        workers_.erase(it);
    }
}

void Scheduler::sweep_output_folder(const QString& output_path) {
    const QString dir = QFileInfo(output_path).absolutePath();
    const QString key = normal_path(dir);
    // Each folder is swept once a run, before the first encode into it starts; a later sweep could
    // meet the partial files of encodes in progress.
    if (swept_.contains(key)) {
        return;
    }
    swept_.insert(key);
    remove_leftover_partials(dir, [this](const QString& path) {
        const QString candidate = normal_path(path);
        // Answers whether the path is the source of a listed task, with both sides normalised so
        // that two spellings of one file match.
        return std::any_of(tasks_.begin(), tasks_.end(), [&candidate](const Task& t) {
            return normal_path(t.input_path) == candidate;
        });
    });
}

void Scheduler::remove_empty_folders() {
    // The failed and cancelled encodes' temporary files are gone by now, so a folder holds
    // something only if an output (or somebody else's file) is in it.
    created_->remove_empty();
}

void Scheduler::cancel_all() {
    for (const QPointer<EncodeWorker>& w : workers_) {
        if (w != nullptr && w->isRunning()) {
            w->cancel();
        }
    }
}

void Scheduler::shutdown() {
    // From here on nothing is recorded and nothing new starts: the results still on their way
    // would otherwise start the next file while the window closes.
    closing_ = true;
    for (const QPointer<EncodeWorker>& w : workers_) {
        if (w != nullptr) {
            // Cut off before the encodes are cancelled, so their results change no task and the
            // statuses stay Encoding for end_encodes to find.
            w->disconnect(this);
        }
    }
    // Closing in the middle of a run leaves no half-written output behind, nor a folder made
    // for one.
    end_encodes();
    remove_empty_folders();
}

void Scheduler::end_encodes() {
    // All are told to cancel before the first wait, so they wind down side by side. Each wait is
    // limited to WORKER_WAIT_MS, so three workers hold this up for at most three times that.
    cancel_all();
    for (const QPointer<EncodeWorker>& w : workers_) {
        if (w != nullptr) {
            w->wait(WORKER_WAIT_MS);
        }
    }
    // Comes after the waits, so that a worker which ended in time no longer writes to the file
    // being deleted.
    for (const Task& t : tasks_) {
        if (is_encoding(t.status)) {
            delete_partial(t);
        }
    }
}

}  // namespace torvix
