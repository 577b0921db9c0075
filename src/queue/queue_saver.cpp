#include "queue/queue_saver.h"

#include "queue/log_category.h"
#include "queue/queue_file.h"

#include <algorithm>

#include <QElapsedTimer>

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
    writer_ = std::thread([this] { run_writer(); });
    want_spare(tasks_.tasks().size());
}

QueueSaver::~QueueSaver() {
    {
        std::lock_guard guard(lock_);
        stop_ = true;
    }
    wake_.notify_all();
    writer_.join();
}

void QueueSaver::want_spare(std::size_t rows) {
    if (rows <= spare_asked_) {
        return;
    }
    // Room to grow, so a list filling up a few rows at a time does not ask on every change.
    spare_asked_ = rows + rows / 2 + 64;
    {
        std::lock_guard guard(lock_);
        spare_wanted_ = spare_asked_;
    }
    wake_.notify_all();
}

void QueueSaver::touch() {
    dirty_ = true;
    if (!timer_.isActive()) {
        timer_.start();
    }
}

void QueueSaver::mark_dirty() {
    want_spare(tasks_.tasks().size());
    everything_ = true;
    touch();
}

void QueueSaver::mark_task(const QString& id) {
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
    std::vector<int> appended;
    if (!everything_ && membership_ && !membership_change(batch.removed, appended)) {
        everything_ = true;
    }
    const std::vector<Task>& rows = tasks_.tasks();
    if (everything_) {
        batch.full = true;
        batch.removed.clear();
        {
            std::lock_guard guard(lock_);
            batch.tasks.swap(spare_);
        }
        batch.tasks.assign(rows.begin(), rows.end());
        saved_order_.clear();
        saved_order_.reserve(rows.size());
        for (const Task& t : rows) {
            saved_order_.push_back(t.id);
        }
    } else {
        QSet<QString> added;
        for (const int row : appended) {
            added.insert(rows[static_cast<size_t>(row)].id);
        }
        batch.tasks.reserve(static_cast<size_t>(changed_.size()) + appended.size());
        for (const QString& id : std::as_const(changed_)) {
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
    idle_.wait(guard, [this] { return pending_.empty() && !busy_; });
}

void QueueSaver::run_writer() {
    QueueStore store(path_, compact_min_bytes_);
    std::unique_lock guard(lock_);
    while (true) {
        wake_.wait(guard, [this] {
            return !pending_.empty() || stop_ || spare_wanted_ > spare_.capacity();
        });
        if (pending_.empty() && !stop_) {
            // Make the buffer of the next whole copy here, touching every page of it, so the
            // GUI thread's copy neither allocates nor faults memory in. Copies made meanwhile
            // keep using what they have.
            const std::size_t rows = spare_wanted_;
            guard.unlock();
            std::vector<Task> ready(rows);
            ready.clear();
            guard.lock();
            if (spare_.capacity() < ready.capacity()) {
                spare_.swap(ready);
            }
            if (spare_wanted_ <= rows) {
                spare_wanted_ = 0;
            }
            guard.unlock();
            ready = {};  // the smaller buffer it replaced, freed outside the lock
            guard.lock();
            continue;
        }
        if (pending_.empty()) {
            break;  // stopping, and nothing left to write
        }
        Batch batch = std::move(pending_.front());
        pending_.pop_front();
        busy_ = true;
        guard.unlock();

        QElapsedTimer clock;
        clock.start();
        const int snapshots_before = store.snapshots_written();
        const bool ok = batch.full ? store.write_all(batch.tasks, batch.seq)
                                   : store.write_changes(batch.removed, batch.tasks, batch.seq);
        last_write_us_ = clock.nsecsElapsed() / 1000;
        snapshots_done_ += store.snapshots_written() - snapshots_before;
        ++writes_done_;
        // The rows are freed here, off the GUI thread, like the rest of the work; the buffer
        // of a whole copy goes back for the next one.
        batch.tasks.clear();
        // Told on the GUI thread, where the saver lives.
        QMetaObject::invokeMethod(
            this, [this, ok] { emit saved(ok); }, Qt::QueuedConnection);

        guard.lock();
        if (batch.full && spare_.capacity() < batch.tasks.capacity()) {
            spare_.swap(batch.tasks);
        }
        busy_ = false;
        idle_.notify_all();
    }
}

}  // namespace torvix
