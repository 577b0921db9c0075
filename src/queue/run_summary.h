#pragma once

#include "queue/task.h"

#include <QHash>
#include <QString>

namespace torvix {

// What one run did with its files: how many came out, were skipped as larger, failed or were
// cancelled, and the space the kept outputs saved.
struct RunSummary {
    int done = 0;     // completed, output kept
    int skipped = 0;  // completed, the larger output dropped and the source kept
    int failed = 0;
    int cancelled = 0;
    long long saved = 0;  // source minus output bytes over the kept outputs; below 0 they grew
    // Every file the run took came out or was skipped as larger: nothing failed or was cancelled.
    bool clean() const { return failed == 0 && cancelled == 0; }
    bool empty() const { return done + skipped + failed + cancelled == 0; }
};

// The outcome of each file of a run, by task id: a file encoded again in the same run counts
// once, with its last outcome.
class RunOutcomes {
public:
    void clear() { outcomes_.clear(); }
    // Notes the task's outcome if it has one (completed, failed or cancelled).
    void record(const Task& t);
    // The task waits to be encoded again: its earlier outcome no longer stands.
    void forget(const QString& id) { outcomes_.remove(id); }
    RunSummary summary() const;

private:
    struct Outcome {
        TaskStatus status = TaskStatus::Queued;
        bool larger_dropped = false;
        long long saved = 0;
    };
    QHash<QString, Outcome> outcomes_;
};

// "完成 2 个，跳过 1 个（压缩后更大），失败 1 个，节省 12.3 MB": the parts that apply, the
// saving left out when not `with_saving`.
QString run_outcome_text(const RunSummary& s, bool with_saving = true);
// The toast at the end of a run: "本轮压缩完成：…" when nothing failed or was cancelled, else
// "本轮压缩结束：…"; the list's count of finished files follows when earlier runs added to it.
QString run_end_message(const RunSummary& s, int completed_in_list);
// The stop's message: what the run did before it, and how many of its files went back to the
// queue.
QString stop_message(const RunSummary& s, int requeued);
// The countdown's text under "即将自动关机": the counts when something failed or was cancelled;
// its spaces do not break.
QString shutdown_note(const RunSummary& s);

}  // namespace torvix
