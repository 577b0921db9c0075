#pragma once

// A fixed, endless run of changes to a task list, the same in the writing helper and in the test
// that kills it: rows appended, changed, removed and now and then put in another order, so the
// saver writes journal lines of every kind, whole snapshots, and folds the journal into fresh
// snapshots between them.
#include "queue/queue_saver.h"
#include "queue/task_list.h"

#include <QString>
#include <algorithm>
#include <cstdint>
#include <tuple>
#include <vector>

namespace torvix::test {

// What the check compares of a row.
using RowView = std::tuple<QString, QString, TaskStatus, long long>;

inline std::vector<RowView> row_views(const std::vector<Task>& tasks) {
    std::vector<RowView> out;
    out.reserve(tasks.size());
    for (const Task& t : tasks) {
        out.emplace_back(t.id, t.input_name, t.status, t.output_size.value_or(-1));
    }
    return out;
}

// Change number `k` (from 1) applied to `list`, and told to `saver` when there is one.
inline void apply_change(TaskList& list, int k, QueueSaver* saver) {
    // A small generator of its own: the same numbers on every machine.
    std::uint32_t x = static_cast<std::uint32_t>(k) * 2654435761U;
    x ^= x >> 15;
    const auto pick = [&x](int n) {
        x = x * 1103515245U + 12345U;
        return static_cast<int>((x >> 8) % static_cast<std::uint32_t>(n));
    };
    const int what = list.size() < 5 ? 0 : pick(20);
    if (what < 8) {
        Task t;
        t.seq = ++list.seq;
        t.id = QStringLiteral("r%1").arg(t.seq);
        t.input_path = QStringLiteral("/no such folder/片%1.mp4").arg(t.seq);
        t.input_name = QStringLiteral("片%1.mp4").arg(t.seq);
        t.source_size = 1000 + t.seq;
        list.append(std::move(t));
        if (saver != nullptr) {
            saver->mark_membership();
        }
    } else if (what < 16) {
        const int row = pick(list.size());
        Task& t = list.at(row);
        static constexpr TaskStatus kinds[] = {TaskStatus::Queued, TaskStatus::Completed,
                                               TaskStatus::Failed, TaskStatus::Cancelled};
        t.status = kinds[pick(4)];
        t.output_size = 100LL * k;
        if (saver != nullptr) {
            saver->mark_rows(row, row);
        }
    } else if (what < 19) {
        const QString id = list.at(pick(list.size())).id;
        list.remove_if([&id](const Task& t) { return t.id == id; });
        if (saver != nullptr) {
            saver->mark_membership();
        }
    } else {
        // The last row goes first: a sort or a drop.
        std::vector<int> order(static_cast<size_t>(list.size()));
        for (int i = 0; i < list.size(); ++i) {
            order[static_cast<size_t>(i)] = (i + list.size() - 1) % list.size();
        }
        list.reorder_by_indices(order);
        if (saver != nullptr) {
            saver->mark_membership();
        }
    }
}

// The rows after the first `k` changes.
inline std::vector<RowView> state_after(int k) {
    TaskList list;
    for (int i = 1; i <= k; ++i) {
        apply_change(list, i, nullptr);
    }
    return row_views(list.tasks());
}

}  // namespace torvix::test
