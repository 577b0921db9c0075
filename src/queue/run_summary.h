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

}  // namespace torvix
