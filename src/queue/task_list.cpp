/*
 * Keeps the task records in one vector, with a hash from id to row beside it. Appending adds to
 * the hash directly, while a change of order or a removal rebuilds it through reindex, because
 * rows shift. Each such change also raises the revision, so a holder of copied rows can tell that
 * they are out of date. Ids handed out stay in issued_ even after their tasks are gone.
 */
#include "queue/task_list.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <algorithm>

namespace torvix {

int TaskList::index_of(const QString& id) const {
    return index_.value(id, -1);
}

// The pointer goes into the vector, so it holds until the next append, removal or reordering; keep
// the id across those and look the task up again.
Task* TaskList::find(const QString& id) {
    const int row = index_of(id);
    return row < 0 ? nullptr : &tasks_[static_cast<size_t>(row)];
}

const Task* TaskList::find(const QString& id) const {
    const int row = index_of(id);
    return row < 0 ? nullptr : &tasks_[static_cast<size_t>(row)];
}

Task TaskList::make_task(const QString& path, const QString& rel_dir, long long source_size,
                         std::optional<int> before) {
    static const QString pid = QString::number(QCoreApplication::applicationPid());
    ++seq;
    Task t;
    // "t" + epoch seconds with three decimals + process id + the records ahead of it.
    const double now = static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
    t.id = QStringLiteral("t") + QString::number(now, 'f', 3) + pid +
           QString::number(before.value_or(size()));
    // Two records made in the same millisecond with the same number ahead of them get the same
    // base id, for instance after a removal. `seq` was just counted up for this record, so it
    // tells them apart.
    if (issued_.contains(t.id)) {
        t.id += u'_' + QString::number(seq);
    }
    issued_.insert(t.id);
    t.seq = seq;
    t.input_path = path;
    t.input_name = QFileInfo(path).fileName();
    t.rel_dir = rel_dir;
    t.source_size = source_size;
    return t;
}

void TaskList::append(Task t) {
    ++revision_;
    // size() is the new record's row only before the push, and the id must be read before the
    // record is moved away.
    index_.insert(t.id, size());
    tasks_.push_back(std::move(t));
}

void TaskList::append_all(std::vector<Task> more) {
    ++revision_;
    tasks_.reserve(tasks_.size() + more.size());
    for (Task& t : more) {
        index_.insert(t.id, size());
        tasks_.push_back(std::move(t));
    }
}

void TaskList::restore(std::vector<Task> tasks, long long saved_seq) {
    ++revision_;
    for (const Task& t : tasks) {
        issued_.insert(t.id);
    }
    // With `seq` at 12 and a saved value of 7 it stays 12.
    seq = std::max(seq, saved_seq);
    set_order(std::move(tasks));
}

void TaskList::reserve(int total) {
    tasks_.reserve(static_cast<size_t>(std::max(total, 0)));
}

void TaskList::reorder_by_indices(const std::vector<int>& order) {
    ++revision_;
    // In place, cycle by cycle: no second copy of thousands of records is made.
    const size_t n = order.size();
    // With rows A, B, C and order {2, 0, 1}: A is held, row 0 takes C, row 2 takes B, and row 1,
    // whose source is the start, takes A, giving C, A, B. The walk ends on coming back to its
    // start, so a repeated index in `order` could keep it going forever.
    std::vector<bool> done(n, false);
    for (size_t start = 0; start < n; ++start) {
        if (done[start]) {
            continue;
        }
        Task held = std::move(tasks_[start]);
        size_t k = start;
        while (true) {
            done[k] = true;
            const auto from = static_cast<size_t>(order[k]);
            if (from == start) {
                tasks_[k] = std::move(held);
                break;
            }
            tasks_[k] = std::move(tasks_[from]);
            k = from;
        }
    }
    reindex();
}

void TaskList::set_order(std::vector<Task> tasks) {
    ++revision_;
    tasks_ = std::move(tasks);
    reindex();
}

int TaskList::remove_if(const std::function<bool(const Task&)>& pred) {
    const auto it = std::remove_if(tasks_.begin(), tasks_.end(), pred);
    const int removed = static_cast<int>(tasks_.end() - it);
    // When nothing matched, the order is untouched and the revision stays, so work done on copied
    // rows remains valid.
    if (removed > 0) {
        ++revision_;
    }
    tasks_.erase(it, tasks_.end());
    if (removed > 0) {
        reindex();
    }
    return removed;
}

void TaskList::clear() {
    ++revision_;
    tasks_.clear();
    index_.clear();
}

void TaskList::reindex() {
    index_.clear();
    index_.reserve(size());
    for (int i = 0; i < size(); ++i) {
        index_.insert(tasks_[static_cast<size_t>(i)].id, i);
    }
}

}  // namespace torvix
