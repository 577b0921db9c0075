#pragma once

#include "queue/task.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace torvix {

// The ordered task list: table order and encoding order at once. GUI thread only. Rows are
// found by task id through an index kept in step with every change of membership or order.
class TaskList {
public:
    int size() const { return static_cast<int>(tasks_.size()); }
    bool empty() const { return tasks_.empty(); }
    Task& at(int row) { return tasks_[static_cast<size_t>(row)]; }
    const Task& at(int row) const { return tasks_[static_cast<size_t>(row)]; }
    const std::vector<Task>& tasks() const { return tasks_; }
    auto begin() const { return tasks_.cbegin(); }
    auto end() const { return tasks_.cend(); }
    auto begin() { return tasks_.begin(); }
    auto end() { return tasks_.end(); }

    // The row of a task, -1 when it is not in the list.
    int index_of(const QString& id) const;
    Task* find(const QString& id);
    const Task* find(const QString& id) const;
    bool valid_row(int row) const { return row >= 0 && row < size(); }

    // A new record with status "Queued"; counts `seq` up but does not append it. `before` is the
    // number of records ahead of it (the list's length when it is appended alone).
    Task make_task(const QString& path, const QString& rel_dir, long long source_size,
                   std::optional<int> before = std::nullopt);
    void append(Task t);
    // Appends many records at once.
    void append_all(std::vector<Task> more);
    // Replaces the list with records kept from an earlier run; their ids count as handed out and
    // `seq` never goes back.
    void restore(std::vector<Task> tasks, long long seq);
    // Room for `total` records, so a large batch is appended without moving the list again.
    void reserve(int total);

    // Position k gets the task that was at position order[k]; `order` is a permutation.
    void reorder_by_indices(const std::vector<int>& order);
    // Replaces the order with the same tasks in a new sequence (a sort or a drop).
    void set_order(std::vector<Task> tasks);
    // Removes every task the predicate accepts; returns how many went.
    int remove_if(const std::function<bool(const Task&)>& pred);
    void clear();

    // Counts every record ever made; never reset, not even by clearing the list.
    long long seq = 0;

    // Goes up with every change of membership or order (not of a record's fields): work done on
    // a copy of the rows knows whether they still stand where they stood.
    quint64 revision() const { return revision_; }

private:
    void reindex();

    std::vector<Task> tasks_;
    QHash<QString, int> index_;
    // Every id handed out so far: a record made in the same millisecond as one removed before it
    // must not take over its id (a late probe result would land on the wrong file).
    QSet<QString> issued_;
    quint64 revision_ = 0;
};

}  // namespace torvix
