#include "queue/queue_saver.h"

#include "queue/log_category.h"
#include "queue/queue_file.h"

#include <QElapsedTimer>

namespace torvix {

QueueSaver::QueueSaver(const TaskList& tasks, QString path, QObject* parent)
    : QObject(parent), tasks_(tasks), path_(std::move(path)) {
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

void QueueSaver::mark_dirty() {
    want_spare(tasks_.tasks().size());
    dirty_ = true;
    if (!timer_.isActive()) {
        timer_.start();
    }
}

void QueueSaver::save_now() {
    timer_.stop();
    dirty_ = false;
    Snapshot snap;
    {
        std::lock_guard guard(lock_);
        snap.tasks.swap(spare_);
    }
    const std::vector<Task>& rows = tasks_.tasks();
    snap.tasks.assign(rows.begin(), rows.end());
    snap.seq = tasks_.seq;
    {
        std::lock_guard guard(lock_);
        pending_ = std::move(snap);
    }
    wake_.notify_all();
}

void QueueSaver::flush() {
    if (dirty_) {
        save_now();
    }
    std::unique_lock guard(lock_);
    idle_.wait(guard, [this] { return !pending_ && !busy_; });
}

void QueueSaver::run_writer() {
    std::unique_lock guard(lock_);
    while (true) {
        wake_.wait(guard, [this] {
            return pending_ || stop_ || spare_wanted_ > spare_.capacity();
        });
        if (!pending_ && !stop_) {
            // Make the buffer of the next copy here, touching every page of it, so the GUI
            // thread's copy neither allocates nor faults memory in. Copies made meanwhile keep
            // using what they have.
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
        if (!pending_) {
            break;  // stopping, and nothing left to write
        }
        Snapshot snap = std::move(*pending_);
        pending_.reset();
        busy_ = true;
        guard.unlock();

        QElapsedTimer clock;
        clock.start();
        const bool ok = write_queue_file(path_, queue_document(snap.tasks, snap.seq));
        last_write_us_ = clock.nsecsElapsed() / 1000;
        ++writes_done_;
        // The rows are freed here, off the GUI thread, like the rest of the work; their buffer
        // goes back for the next copy.
        snap.tasks.clear();
        // Told on the GUI thread, where the saver lives.
        QMetaObject::invokeMethod(
            this, [this, ok] { emit saved(ok); }, Qt::QueuedConnection);

        guard.lock();
        if (spare_.capacity() < snap.tasks.capacity()) {
            spare_.swap(snap.tasks);
        }
        busy_ = false;
        idle_.notify_all();
    }
}

}  // namespace torvix
