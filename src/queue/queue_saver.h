#pragma once

#include "queue/queue_journal.h"
#include "queue/task_list.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace torvix {

// Keeps the queue file in step with the task list without holding up the GUI thread: a change
// only marks what changed; at most once every SAVE_DELAY_MS the GUI thread copies the changed
// rows (the records share their texts, so a copy is cheap) and a writer thread of its own turns
// them into journal lines beside the snapshot (queue_journal.h), so what a save costs follows
// what changed, not the list's length. Rows moved within the list are handed over as the new
// order of ids; the whole list is copied only for the first save and when a change did not say
// which rows it touched. The writer folds the journal into a fresh snapshot itself, from the
// rows it already wrote.
class QueueSaver : public QObject {
    Q_OBJECT
public:
    static constexpr int SAVE_DELAY_MS = 1000;

    // `compact_min_bytes`: the journal's size before it is folded into a fresh snapshot (at
    // least the snapshot's own size), QueueStore::COMPACT_MIN_BYTES unless a test wants it
    // small.
    QueueSaver(const TaskList& tasks, QString path, QObject* parent = nullptr,
               qint64 compact_min_bytes = QueueStore::COMPACT_MIN_BYTES);
    // Finishes the write in progress and the copies waiting for it; a change not yet copied is
    // not saved (flush() first to keep it).
    ~QueueSaver() override;

    // Anything may have changed: the next save writes the whole list. GUI thread.
    void mark_dirty();
    // One task's record changed (a task no longer in the list is skipped). GUI thread.
    void mark_task(const QString& id);
    // The records of rows `first` to `last` changed. GUI thread.
    void mark_rows(int first, int last);
    // Rows were added, removed or moved (records appended at the end are written as such,
    // removals as such; any other move writes the whole list). GUI thread.
    void mark_membership();
    bool dirty() const { return dirty_; }
    // Copies what changed now and hands it to the writer, without waiting. GUI thread.
    void save_now();
    // Saves what is dirty and waits until everything handed over is on disk (the window
    // closes). GUI thread.
    void flush();

    // What the writer did, for the log and for measurements: saves written (each a run of
    // journal lines or a fresh snapshot), fresh snapshots among them.
    int writes_done() const { return writes_done_.load(); }
    int snapshots_done() const { return snapshots_done_.load(); }
    // Microseconds the last write took on the writer thread (JSON and file together).
    long long last_write_us() const { return last_write_us_.load(); }
    // Rows the last save copied on the GUI thread.
    int last_rows_copied() const { return last_rows_copied_; }

signals:
    // A save reached the disk (`ok`) or failed; emitted on the GUI thread afterwards.
    void saved(bool ok);

private:
    // One save: the whole list (`full`), or the rows removed and the rows written since the
    // last one, with the whole new order when rows moved.
    struct Batch {
        bool full = false;
        std::vector<Task> tasks;
        std::vector<QString> removed;
        std::optional<std::vector<QString>> order;
        long long seq = 0;
    };
    void run_writer();
    void touch();
    // Compares the list with the order the writer knows: the rows removed from it and the rows
    // appended after it; false when rows moved or came in between.
    bool membership_change(std::vector<QString>& removed, std::vector<int>& appended) const;

    const TaskList& tasks_;
    const QString path_;
    const qint64 compact_min_bytes_;
    QTimer timer_;
    bool dirty_ = false;
    // GUI thread: what changed since the last save.
    bool everything_ = true;  // the first save writes the whole list
    bool membership_ = false;
    QSet<QString> changed_;
    // GUI thread: the ids in the order the writer was last given them.
    std::vector<QString> saved_order_;
    int last_rows_copied_ = 0;

    std::mutex lock_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<Batch> pending_;
    bool busy_ = false;
    bool stop_ = false;
    std::atomic<int> writes_done_{0};
    std::atomic<int> snapshots_done_{0};
    std::atomic<long long> last_write_us_{0};
    std::thread writer_;
};

}  // namespace torvix
