#pragma once

#include "queue/run_state.h"

#include <QHash>
#include <QString>
#include <optional>
#include <vector>

namespace torvix {

// What the status bar reads of the whole list: counts and sums over every row's StatusTask.
// Progress and durations are kept as whole units (2^-32 of a file, 1/1024 ms of playing time),
// so adding a row and taking it out again leaves the sums exactly as they were, however many
// changes a long run makes.
struct StatusFigures {
    int count = 0;
    int completed = 0;
    int failed = 0;
    int stalled_encoding = 0;         // stalled while encoding
    long long progress_units = 0;     // sum of (failed ? 1 : row_progress), in PROGRESS_UNIT
    long long run_total_units = 0;    // sum of the durations of the run's files, DURATION_UNIT
    long long run_done_units = 0;     // sum of duration * row_progress over them
    long long run_settled_units = 0;  // the same with a failed file counted whole

    static constexpr double PROGRESS_UNIT = 4294967296.0;  // 2^32 units to a file
    static constexpr double DURATION_UNIT = 1024000.0;     // units to a second

    double progress_sum() const { return static_cast<double>(progress_units) / PROGRESS_UNIT; }
    double run_total() const { return static_cast<double>(run_total_units) / DURATION_UNIT; }
    double run_done() const { return static_cast<double>(run_done_units) / DURATION_UNIT; }
    double run_settled() const { return static_cast<double>(run_settled_units) / DURATION_UNIT; }
    bool operator==(const StatusFigures&) const = default;
};

// The figures of `tasks`, counted afresh.
StatusFigures status_figures(const std::vector<StatusTask>& tasks);

// The figures kept up to date row by row: a change costs the same whatever the list's length.
class StatusTally {
public:
    // The row of `t.id` now reads `t` (added when new).
    void set(const StatusTask& t);
    void remove(const QString& id);
    void rebuild(const std::vector<StatusTask>& tasks);
    const StatusFigures& figures() const { return figures_; }
    // How often it was counted afresh, for tests and measurements.
    int rebuilds() const { return rebuilds_; }
    std::optional<StatusTask> task(const QString& id) const;

private:
    void add(const StatusTask& t, int sign);

    QHash<QString, StatusTask> rows_;
    StatusFigures figures_;
    int rebuilds_ = 0;
};

}  // namespace torvix
