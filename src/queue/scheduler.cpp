#include "queue/scheduler.h"

#include "core/formatting.h"
#include "core/profiles.h"
#include "queue/encode_worker.h"
#include "queue/run_members.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <algorithm>

namespace torvix {

namespace {

double now_secs() {
    return static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
}

const QString& queued() {
    static const QString s = QString::fromLatin1(STATUS_QUEUED);
    return s;
}

bool is_encoding_status(const QString& status) {
    return status == QLatin1String(STATUS_ENCODING);
}

}  // namespace

void _delete_partial(const Task& t, int tries, int pause_ms) {
    if (!t.output_path || t.output_path->isEmpty()) {
        return;
    }
    const QString out = *t.output_path;
    const QFileInfo out_info(out);
    const QFileInfo in_info(t.input_path);
    // Never the source: not by name in the platform's own comparison, and not through a link.
    if (_norm_path(out_info.absoluteFilePath()) == _norm_path(in_info.absoluteFilePath())) {
        return;
    }
    if (out_info.exists() && in_info.exists() &&
        out_info.canonicalFilePath() == in_info.canonicalFilePath()) {
        return;
    }
    for (int i = 0; i < tries; ++i) {
        if (!QFileInfo::exists(out) && !QFileInfo(out).isSymLink()) {
            return;
        }
        if (QFile::remove(out)) {
            return;
        }
        // The killed ffmpeg may still hold the file for a moment.
        if (i + 1 < tries) {
            QThread::msleep(static_cast<unsigned long>(pause_ms));
        }
    }
}

Scheduler::Scheduler(TaskList& tasks, Settings& settings, RunState& run, RunView& view,
                     WorkerFactory factory, QObject* parent)
    : QObject(parent),
      tasks_(tasks),
      settings_(settings),
      run_(run),
      view_(view),
      factory_(std::move(factory)) {
    if (!factory_) {
        factory_ = [](const Task& t, const Settings& s) { return new EncodeWorker(t, s); };
    }
    qRegisterMetaType<torvix::EncodeResult>("torvix::EncodeResult");
}

Scheduler::~Scheduler() {
    // Workers still alive are not ours to destroy while their thread runs; each deletes itself
    // when its thread ends.
    for (const QPointer<EncodeWorker>& w : _workers) {
        if (w != nullptr) {
            w->disconnect(this);
        }
    }
}

// ---- starting -------------------------------------------------------------------------------

void Scheduler::start_queue() {
    if (run_.running.load()) {
        view_.toast(QStringLiteral("正在压缩中…"));
        return;
    }
    if (!settings_bool(settings_, "compress_enabled", true) && !is_copy_trim(settings_)) {
        view_.toast(QStringLiteral(
            "请先开启「压缩」，或在「压缩」关闭时勾选「去片头片尾」极速剪切"));
        return;
    }
    view_.commit_panel();
    QSet<QString> pool;
    for (const Task& t : tasks_) {
        if (is_pending(t.status)) {
            pool.insert(t.id);
        }
    }
    if (pool.isEmpty()) {
        view_.toast(QStringLiteral("没有可压缩的任务（已完成的不会重复压缩）"));
        return;
    }
    run_._run_ids = std::move(pool);
    run_._run_scope = true;
    run_.running.store(true);
    _stop_requested = false;
    run_._run_t0 = now_secs();
    view_.run_started();
    _assign_output_paths();
    view_.start_smooth();
    view_.sync_start_button();
    view_.sync_run_badges(true);
    view_.set_params_enabled(false);
    _concurrency = _effective_concurrency();
    process_next();
}

int Scheduler::_effective_concurrency() const {
    if (!settings_bool(settings_, "gpu_enabled", false)) {
        return 1;
    }
    int n = processor_count ? processor_count() : QThread::idealThreadCount();
    if (n <= 0) {
        n = 4;
    }
    return std::clamp(n, 2, 4);
}

void Scheduler::_assign_output_paths() {
    _planned.clear();
    for (Task& t : tasks_) {
        if (is_pending(t.status) && _in_run(t, run_)) {
            t.output_path = compute_output_path(t.input_path, t.rel_dir, settings_, &_planned);
        }
    }
}

// ---- filling slots --------------------------------------------------------------------------

void Scheduler::process_next() {
    if (!run_.running.load()) {
        if (!_stop_requested) {
            view_.set_params_enabled(true);
            view_.refresh_copy_mode_ui();
        }
        return;
    }
    if (_stop_requested) {
        return;
    }
    const auto next_eligible = [this]() -> Task* {
        for (Task& t : tasks_) {
            if (is_pending(t.status) && _in_run(t, run_)) {
                return &t;
            }
        }
        return nullptr;
    };
    _workers.removeAll(nullptr);
    while (_workers.size() < _concurrency) {
        Task* t = next_eligible();
        if (t == nullptr) {
            break;
        }
        start_worker(*t);
    }
    if (_workers.isEmpty() && next_eligible() == nullptr) {
        run_.running.store(false);
        leave_run();
        finish_queue();
        view_.update_status();
    }
}

void Scheduler::start_worker(Task& t) {
    const QString id = t.id;
    t.status = QString::fromLatin1(STATUS_ENCODING);
    t.progress = 0.0;
    view_.paint_progress(id, 0.0);
    view_.set_target(id, 0.0);
    if (!t.output_path || t.output_path->isEmpty()) {
        // Joined the run after it started: a name no task of this run has taken.
        t.output_path = compute_output_path(t.input_path, t.rel_dir, settings_, &_planned);
    }
    run_._cur_tid = id;
    run_._cur_duration = 0.0;
    run_._speed = 0.0;
    run_._job_t0 = now_secs();
    view_.focus_changed();
    view_.start_smooth();
    view_.update_row(id);
    view_.sync_row_buttons();
    if (_workers.isEmpty()) {
        view_.focus_row(id);
    }
    view_.update_status();

    EncodeWorker* w = factory_(t, settings_);
    connect(w, &EncodeWorker::progress, this, &Scheduler::on_progress, Qt::QueuedConnection);
    connect(w, &EncodeWorker::log, this, &Scheduler::on_log, Qt::QueuedConnection);
    connect(w, &EncodeWorker::probed, this, &Scheduler::on_probed, Qt::QueuedConnection);
    connect(
        w, &EncodeWorker::encode_finished, this,
        [this, w](const QString& tid, const EncodeResult& r) {
            forget_worker(w);
            record_result_of(tid, r);
        },
        Qt::QueuedConnection);
    connect(w, &QThread::finished, w, &QObject::deleteLater);
    _workers.append(w);
    w->start();
}

// ---- worker signals -------------------------------------------------------------------------

void Scheduler::on_probed(const QString& tid, double duration) {
    Q_UNUSED(tid);
    run_._cur_duration = duration > 0 ? duration : 0.0;
    run_._job_t0 = now_secs();
    view_.focus_changed();
}

void Scheduler::on_log(const QString& tid, const QString& line) {
    if (Task* t = tasks_.find(tid)) {
        t->log.append(line);
    }
}

void Scheduler::on_progress(const QString& tid, double fraction) {
    Task* t = tasks_.find(tid);
    if (t == nullptr) {
        return;
    }
    t->progress = fraction;
    view_.set_target(tid, fraction);
    view_.start_smooth();
}

void Scheduler::on_worker_finished(const QString& tid, const EncodeResult& result) {
    forget_worker(worker_of(tid));
    record_result_of(tid, result);
}

void Scheduler::record_result_of(const QString& tid, const EncodeResult& result) {
    Task* t = tasks_.find(tid);
    if (t == nullptr) {
        process_next();
        return;
    }
    run_._speed = 0.0;
    if (run_._cur_tid == tid) {
        run_._cur_tid.reset();
        for (const QPointer<EncodeWorker>& w : _workers) {
            if (w != nullptr) {
                run_._cur_tid = w->task_id();
                break;
            }
        }
    }
    const QString name = t->input_name;
    if (result.cancelled) {
        _delete_partial(*t);
        if (_stop_requested) {
            _requeue_one(*t, queued(), false);
        } else {
            run_._run_ids.remove(tid);
            _requeue_one(*t, QString::fromLatin1(STATUS_CANCELLED), false);
            view_.sync_run_badges(false);
            view_.sync_row_buttons();
            view_.apply_row_styles();
            view_.update_status();
            view_.toast(QStringLiteral("已取消：") + name);
            process_next();
            return;
        }
    } else if (result.ok) {
        t->status = QString::fromLatin1(STATUS_COMPLETED);
        t->output_size = result.output_size;
        t->progress = 1.0;
        t->requeued = false;
        view_.set_target(tid, 1.0);
        view_.paint_progress(tid, 1.0);
        view_.update_row(tid);
        view_.toast(QStringLiteral("完成：%1（%2）")
                        .arg(name, fmt_mb(result.output_size
                                              ? std::optional<double>(*result.output_size)
                                              : std::nullopt)));
    } else {
        // A failed encode leaves at best a broken file; it is the program's own, so it goes.
        _delete_partial(*t);
        t->status = QString::fromLatin1(STATUS_FAILED);
        t->error = result.error;
        view_.update_row(tid);
        view_.toast(QStringLiteral("失败：") + name);
    }
    view_.sync_run_badges(false);
    view_.sync_row_buttons();
    view_.apply_row_styles();
    if (_stop_requested) {
        if (_workers.isEmpty()) {
            complete_stop();
        }
        return;
    }
    process_next();
}

// ---- resets and stops -----------------------------------------------------------------------

void Scheduler::_requeue_one(Task& t, const QString& status, bool mark) {
    t.status = status;
    t.progress = 0.0;
    t.output_size.reset();
    t.output_path.reset();
    t.error.reset();
    t.requeued = mark;
    view_.set_target(t.id, 0.0);
    view_.paint_progress(t.id, 0.0);
    view_.update_row(t.id);
}

void Scheduler::_restore_after_stop() {
    _stop_requested = false;
    view_.set_params_enabled(true);
    view_.refresh_copy_mode_ui();
}

void Scheduler::leave_run() {
    run_._run_ids.clear();
    run_._run_scope = false;
    _clear_run_numbers(tasks_);
    view_.sync_run_badges(false);
}

void Scheduler::complete_stop() {
    _stop_requested = false;
    run_.running.store(false);
    leave_run();
    view_.sync_row_buttons();
    view_.apply_row_styles();
    view_.update_status();
    _restore_after_stop();
    const auto left = std::count_if(tasks_.begin(), tasks_.end(),
                                    [](const Task& t) { return is_pending(t.status); });
    view_.toast(QStringLiteral("已停止压缩（%1 个未完成已回到排队，临时文件已清理）").arg(left));
}

void Scheduler::stop_queue() {
    if (!run_.running.load()) {
        view_.toast(QStringLiteral("当前没有正在进行的压缩"));
        return;
    }
    _stop_requested = true;
    if (any_worker_running()) {
        cancel_all();
        // The panel does not wait for the encodes to wind down.
        view_.set_params_enabled(true);
        view_.refresh_copy_mode_ui();
        view_.toast(QStringLiteral("正在停止…"));
        return;
    }
    _stop_requested = false;
    run_.running.store(false);
    leave_run();
    view_.sync_row_buttons();
    view_.sync_start_button();
    view_.update_status();
    view_.set_params_enabled(true);
    view_.refresh_copy_mode_ui();
    view_.toast(QStringLiteral("已停止压缩"));
}

bool Scheduler::_is_encoding(const QString& tid) const {
    const Task* t = tasks_.find(tid);
    return t != nullptr && is_encoding_status(t->status);
}

void Scheduler::cancel_task(const QString& tid) {
    Task* t = tasks_.find(tid);
    if (t == nullptr) {
        return;
    }
    // During a stop the cancel joins it: the file goes back to the queue with the others.
    if (EncodeWorker* w = worker_of(tid); w != nullptr && w->isRunning()) {
        w->cancel();
        view_.toast(QStringLiteral("正在取消当前文件的压缩…"));
        return;
    }
    if (!is_encoding_status(t->status)) {
        return;
    }
    // Marked as encoding but its worker has ended: its result is on the way and, when it
    // arrives, is recorded over this.
    run_._run_ids.remove(tid);
    _requeue_one(*t, QString::fromLatin1(STATUS_CANCELLED), false);
    view_.sync_row_buttons();
    view_.apply_row_styles();
    view_.update_status();
    view_.toast(QStringLiteral("已取消：") + t->input_name);
    process_next();
}

void Scheduler::requeue_tasks() {
    if (tasks_.empty()) {
        view_.toast(QStringLiteral("任务列表为空"));
        return;
    }
    const QSet<QString> selected = view_.selected_ids();
    const bool scoped = !selected.isEmpty();
    QList<Task*> targets;
    for (Task& t : tasks_) {
        if ((!scoped || selected.contains(t.id)) && !is_encoding_status(t.status)) {
            targets << &t;
        }
    }
    if (targets.isEmpty()) {
        view_.toast(QStringLiteral("选中的任务正在压缩中，请先「停止」再重新列队"));
        return;
    }
    const bool was_running = run_.running.load();
    for (Task* t : targets) {
        t->log.clear();
        _requeue_one(*t, queued(), true);
        if (run_._run_scope) {
            run_._run_ids.insert(t->id);
        }
    }
    view_.sync_row_buttons();
    view_.apply_row_styles();
    view_.sync_start_button();
    view_.update_status();
    const QString scope = scoped ? QStringLiteral("选中的 %1 个").arg(targets.size())
                                 : QStringLiteral("全部");
    view_.toast(was_running
                    ? QStringLiteral("已把%1任务重新列队（进行中的任务不受影响，会自动接着压）")
                          .arg(scope)
                    : QStringLiteral("已把%1任务重新列队，可调整参数后再次开始").arg(scope));
}

void Scheduler::clear_queue() {
    const bool was_running = run_.running.load();
    if (any_worker_running()) {
        _stop_requested = false;
        cancel_all();
        for (const QPointer<EncodeWorker>& w : _workers) {
            if (w != nullptr) {
                w->wait(WORKER_WAIT_MS);
            }
        }
        for (const Task& t : tasks_) {
            if (is_encoding_status(t.status)) {
                _delete_partial(t);
            }
        }
    }
    // A worker still winding down deletes itself when its thread ends; its late result finds
    // no task.
    _workers.clear();
    run_.running.store(false);
    _stop_requested = false;
    tasks_.clear();
    run_._run_ids.clear();
    run_._run_scope = false;
    run_._cur_tid.reset();
    _planned.clear();
    view_.forget_rows();
    view_.refresh_table();
    if (was_running) {
        // The run is over: the panel is usable again at once, not only when a late result comes.
        view_.set_params_enabled(true);
        view_.refresh_copy_mode_ui();
    }
    view_.update_status();
    view_.toast(QStringLiteral("已清空任务列表"));
}

// ---- the end of a run -----------------------------------------------------------------------

void Scheduler::finish_queue() {
    for (Task& t : tasks_) {
        if (t.status == QLatin1String(STATUS_COMPLETED)) {
            t.progress = 1.0;
            view_.set_target(t.id, 1.0);
            view_.paint_progress(t.id, 1.0);
        }
    }
    view_.start_smooth();
    leave_run();
    view_.sync_row_buttons();
    view_.sync_start_button();
    view_.update_status();
    view_.set_params_enabled(true);
    view_.refresh_copy_mode_ui();
    const auto n = std::count_if(tasks_.begin(), tasks_.end(), [](const Task& t) {
        return t.status == QLatin1String(STATUS_COMPLETED);
    });
    if (settings_bool(settings_, "shutdown.enabled", false)) {
        view_.start_shutdown_countdown();
    } else {
        view_.toast(QStringLiteral("本轮压缩完成（累计完成 %1 个）").arg(n));
    }
}

// ---- queue jump -----------------------------------------------------------------------------

void Scheduler::jump_queue(const QString& tid) {
    if (!run_.running.load()) {
        view_.toast(QStringLiteral("请先开始压缩，才能插队到「压缩中」下方"));
        return;
    }
    const auto encoding = std::find_if(tasks_.begin(), tasks_.end(), [](const Task& t) {
        return is_encoding_status(t.status);
    });
    if (encoding == tasks_.end()) {
        view_.toast(QStringLiteral("当前没有正在压缩的任务，无法插队"));
        return;
    }
    const int enc_row = static_cast<int>(encoding - tasks_.begin());
    if (encoding->id == tid) {
        return;
    }
    const int row = tasks_.index_of(tid);
    if (row < 0) {
        return;
    }
    const Task& t = tasks_.at(row);
    if (!is_pending(t.status) || !run_._run_ids.contains(tid)) {
        view_.toast(QStringLiteral("只有「排队中」的任务可以插队"));
        return;
    }
    const QString name = t.input_name;
    if (row == enc_row + 1) {
        view_.toast(QStringLiteral("「%1」已经是下一条，无需插队").arg(name));
        return;
    }
    // Take the task out, then put it directly under the encoding row; the rest keep their order.
    std::vector<int> order;
    order.reserve(static_cast<size_t>(tasks_.size()));
    for (int i = 0; i < tasks_.size(); ++i) {
        if (i != row) {
            order.push_back(i);
        }
    }
    const auto at = std::find(order.begin(), order.end(), enc_row);
    order.insert(at + 1, row);
    tasks_.reorder_by_indices(order);

    _number_run(tasks_, run_);
    view_.refresh_table(QSet<QString>{tid});
    view_.sync_run_badges(false);
    view_.sync_row_buttons();
    view_.apply_row_styles();
    view_.play_jump_animation(tasks_.index_of(tid));
    view_.toast(QStringLiteral("已插队：「%1」将紧接当前任务压缩").arg(name));
}

// ---- workers --------------------------------------------------------------------------------

EncodeWorker* Scheduler::worker_of(const QString& tid) const {
    for (const QPointer<EncodeWorker>& w : _workers) {
        if (w != nullptr && w->task_id() == tid) {
            return w;
        }
    }
    return nullptr;
}

bool Scheduler::any_worker_running() const {
    return std::any_of(_workers.begin(), _workers.end(), [](const QPointer<EncodeWorker>& w) {
        return w != nullptr && w->isRunning();
    });
}

bool Scheduler::workers_alive() const {
    return any_worker_running();
}

void Scheduler::forget_worker(EncodeWorker* w) {
    if (w == nullptr) {
        return;
    }
    const auto it = std::find_if(_workers.begin(), _workers.end(),
                                 [w](const QPointer<EncodeWorker>& p) { return p.data() == w; });
    if (it != _workers.end()) {
        _workers.erase(it);
    }
}

void Scheduler::cancel_all() {
    for (const QPointer<EncodeWorker>& w : _workers) {
        if (w != nullptr && w->isRunning()) {
            w->cancel();
        }
    }
}

void Scheduler::shutdown() {
    cancel_all();
    for (const QPointer<EncodeWorker>& w : _workers) {
        if (w != nullptr) {
            w->wait(WORKER_WAIT_MS);
        }
    }
    // Closing in the middle of a run leaves no half-written output behind.
    for (const Task& t : tasks_) {
        if (is_encoding_status(t.status)) {
            _delete_partial(t);
        }
    }
}

}  // namespace torvix
