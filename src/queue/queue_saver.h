#pragma once

#include "queue/task_list.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace torvix {

// Keeps the queue file in step with the task list without holding up the GUI thread: a change
// only marks the list dirty; at most once every SAVE_DELAY_MS the GUI thread copies the rows
// (the records share their texts, so the copy is cheap) and a writer thread of its own turns
// the copy into JSON and saves it atomically. A newer copy handed over before the writer got
// to the previous one replaces it, so a busy list never queues up saves.
class QueueSaver : public QObject {
    Q_OBJECT
public:
    static constexpr int SAVE_DELAY_MS = 1000;

    QueueSaver(const TaskList& tasks, QString path, QObject* parent = nullptr);
    // Finishes the write in progress and the copy waiting for it; a change not yet copied is
    // not saved (flush() first to keep it).
    ~QueueSaver() override;

    // The list changed: a save follows within SAVE_DELAY_MS. GUI thread.
    void mark_dirty();
    bool dirty() const { return dirty_; }
    // Copies the list now and hands it to the writer, without waiting. GUI thread.
    void save_now();
    // Saves what is dirty and waits until everything handed over is on disk (the window
    // closes). GUI thread.
    void flush();

    // What the writer did, for the log and for measurements.
    int writes_done() const { return writes_done_.load(); }
    // Microseconds the last write took on the writer thread (JSON and file together).
    long long last_write_us() const { return last_write_us_.load(); }

signals:
    // A save reached the disk (`ok`) or failed; emitted on the GUI thread afterwards.
    void saved(bool ok);

private:
    struct Snapshot {
        std::vector<Task> tasks;
        long long seq = 0;
    };
    void run_writer();
    // Asks the writer to have a buffer for `rows` copies ready in spare_. GUI thread.
    void want_spare(std::size_t rows);

    const TaskList& tasks_;
    const QString path_;
    QTimer timer_;
    bool dirty_ = false;

    std::mutex lock_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::optional<Snapshot> pending_;
    // The buffer of the last copy written, emptied by the writer and handed back, so the next
    // copy fills memory that is already there instead of faulting fresh pages in on the GUI
    // thread.
    std::vector<Task> spare_;
    // The size of buffer the writer is asked to make ready (and to touch page by page) before
    // the next copy needs it: the list grew, and a save follows within SAVE_DELAY_MS.
    std::size_t spare_wanted_ = 0;
    // GUI thread: the largest spare buffer asked for so far.
    std::size_t spare_asked_ = 0;
    bool busy_ = false;
    bool stop_ = false;
    std::atomic<int> writes_done_{0};
    std::atomic<long long> last_write_us_{0};
    std::thread writer_;
};

}  // namespace torvix
