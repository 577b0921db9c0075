/*
 * Marks made on the GUI thread collect in a few flags and a set of ids, and a single-shot timer
 * turns them into one Batch of copied rows. save_now gives the batch one of three shapes: the
 * whole list, a new order with the rows that changed, or removals plus changed and appended rows.
 * Batches pass through pending_ under lock_ to the writer thread, which owns the QueueStore and
 * takes them in the order queued. saved_order_ follows what was handed over, not what has reached
 * the disk, so the next batch is worked out against the one before it.
 */
#include "queue/queue_saver.h"

#include "queue/log_category.h"
#include "queue/queue_file.h"

#include <QElapsedTimer>
#include <algorithm>

namespace torvix {

QueueSaver::QueueSaver(const TaskList& tasks, QString path, QObject* parent,
                       qint64 compact_min_bytes)
    : QObject(parent),
      tasks_(tasks),
      path_(std::move(path)),
      compact_min_bytes_(compact_min_bytes) {
    timer_.setSingleShot(true);
    timer_.setInterval(SAVE_DELAY_MS);
    connect(&timer_, &QTimer::timeout, this, &QueueSaver::save_now);
    // Started in the body, when the path, the lock and the queue that run_writer uses are already
    // constructed.
    writer_ = std::thread([this] { run_writer(); });
}

QueueSaver::~QueueSaver() {
    {
        std::lock_guard guard(lock_);
        // Set under lock_, so the writer cannot test its wait condition, miss the change and then
        // sleep through the notify.
        stop_ = true;
    }
    wake_.notify_all();
    writer_.join();
}

void QueueSaver::touch() {
    dirty_ = true;
    // A running timer is not started again, so steady changes cannot keep putting the save off:
    // changes at 0, 400 and 900 ms share the save at 1000 ms.
    if (!timer_.isActive()) {
        timer_.start();
    }
}

void QueueSaver::mark_dirty() {
    everything_ = true;
    touch();
}

void QueueSaver::mark_task(const QString& id) {
    // No ids are needed once everything_ is set, since a full batch copies every row.
    if (!everything_) {
        changed_.insert(id);
    }
    touch();
}

void QueueSaver::mark_rows(int first, int last) {
    if (!everything_) {
        for (int row = std::max(first, 0); row <= last && tasks_.valid_row(row); ++row) {
            changed_.insert(tasks_.at(row).id);
        }
    }
    touch();
}

void QueueSaver::mark_membership() {
    membership_ = true;
    touch();
}

bool QueueSaver::membership_change(std::vector<QString>& removed,
                                   std::vector<int>& appended) const {
    // One walk of both orders: the list must be the saved order with some rows taken out and
    // some added at its end.
    const int rows = tasks_.size();
    int row = 0;
    // Saved A B C against a list A C D gives removed B and appended row 2 (D). Saved A B against B
    // A, or against A X B, stops at a saved id that is still listed but not at the expected row,
    // and returns false.
    for (const QString& id : saved_order_) {
        if (row < rows && tasks_.at(row).id == id) {
            ++row;
        } else if (tasks_.index_of(id) < 0) {
            removed.push_back(id);
        } else {
            return false;
        }
    }
    for (; row < rows; ++row) {
        appended.push_back(row);
    }
    return true;
}

void QueueSaver::save_now() {
    timer_.stop();
    dirty_ = false;
    Batch batch;
    batch.seq = tasks_.seq;
    const std::vector<Task>& rows = tasks_.tasks();
    std::vector<int> appended;
    // A walk that gives up may already have put ids into batch.removed, so the branch for moved
    // rows empties it: there the order itself says which rows stay.
    const bool moved = !everything_ && membership_ && !membership_change(batch.removed, appended);
    if (everything_) {
        batch.full = true;
        batch.tasks.assign(rows.begin(), rows.end());
        saved_order_.clear();
        saved_order_.reserve(rows.size());
        for (const Task& t : rows) {
            saved_order_.push_back(t.id);
        }
    } else if (moved) {
        // The new order as ids, the rows that changed, and those the writer has not seen.
        batch.removed.clear();
        // Taken from saved_order_ before it is replaced below; afterwards the new rows would pass
        // for known ones.
        const QSet<QString> known(saved_order_.begin(), saved_order_.end());
        std::vector<QString> order;
        order.reserve(rows.size());
        for (const Task& t : rows) {
            order.push_back(t.id);
            if (!known.contains(t.id) || changed_.contains(t.id)) {
                batch.tasks.push_back(t);
            }
        }
        saved_order_ = order;
        batch.order = std::move(order);
    } else {
        QSet<QString> added;
        for (const int row : appended) {
            added.insert(rows[static_cast<size_t>(row)].id);
        }
        batch.tasks.reserve(static_cast<size_t>(changed_.size()) + appended.size());
        for (const QString& id : std::as_const(changed_)) {
            // An appended row may be marked as changed too. It is left to the loop below, which
            // writes it once and in list order; a QSet has no dependable order, and the store
            // appends new rows in the order given.
            if (const Task* t = tasks_.find(id); t != nullptr && !added.contains(id)) {
                batch.tasks.push_back(*t);
            }
        }
        for (const int row : appended) {
            batch.tasks.push_back(rows[static_cast<size_t>(row)]);
        }
        if (!batch.removed.empty()) {
            const QSet<QString> gone(batch.removed.begin(), batch.removed.end());
            std::erase_if(saved_order_, [&gone](const QString& id) { return gone.contains(id); });
        }
        for (const int row : appended) {
            saved_order_.push_back(rows[static_cast<size_t>(row)].id);
        }
    }
    last_rows_copied_ = static_cast<int>(batch.tasks.size());
    everything_ = false;
    membership_ = false;
    changed_.clear();
    {
        std::lock_guard guard(lock_);
        if (batch.full) {
            pending_.clear();  // the whole list holds whatever they would have written
        }
        pending_.push_back(std::move(batch));
    }
    wake_.notify_all();
}

void QueueSaver::flush() {
    if (dirty_) {
        save_now();
    }
    std::unique_lock guard(lock_);
    // The saved signals of the batches waited for are queued to this thread, so they arrive after
    // flush has returned to the event loop.
    idle_.wait(guard, [this] { return pending_.empty() && !busy_; });
}

void QueueSaver::run_writer() {
    QueueStore store(path_, compact_min_bytes_);
    std::unique_lock guard(lock_);
    while (true) {
        // stop_ ends the wait but not the work: the loop is left only once pending_ is empty, so
        // batches already queued are still written.
        wake_.wait(guard, [this] { return !pending_.empty() || stop_; });
        if (pending_.empty()) {
            break;  // stopping, and nothing left to write
        }
        Batch batch = std::move(pending_.front());
        pending_.pop_front();
        // Set before the lock is released; otherwise flush could find pending_ empty while this
        // batch is still being written.
        busy_ = true;
        guard.unlock();

        QElapsedTimer clock;
        clock.start();
        const int snapshots_before = store.snapshots_written();
        bool ok = false;
        if (batch.full) {
            ok = store.write_all(batch.tasks, batch.seq);
        } else if (batch.order) {
            ok = store.write_order(*batch.order, batch.tasks, batch.seq);
        } else {
            ok = store.write_changes(batch.removed, batch.tasks, batch.seq);
        }
        last_write_us_ = clock.nsecsElapsed() / 1000;
        snapshots_done_ += store.snapshots_written() - snapshots_before;
        ++writes_done_;
        // The rows are freed here, off the GUI thread, like the rest of the work.
        batch = {};
        // Told on the GUI thread, where the saver lives.
        QMetaObject::invokeMethod(
            this, [this, ok] { emit saved(ok); }, Qt::QueuedConnection);

        guard.lock();
        busy_ = false;
        idle_.notify_all();
    }
}

}  // namespace torvix
