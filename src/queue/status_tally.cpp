/*
 * Turns task rows into whole-number sums and keeps them current by taking out a row's old share
 * and adding its new one. Full counts and single updates share add_row, so both round alike. The
 * tally stores a copy of each row because the old share is recomputed from it.
 */
#include "queue/status_tally.h"

#include "queue/task_status.h"

#include <cmath>

namespace torvix {

namespace {

long long units(double value, double unit) {
    // NaN and infinity count as 0, since llround gives no usable result for them.
    return std::isfinite(value) ? std::llround(value * unit) : 0;
}

// One row's share of every figure, with `sign` +1 to add it and -1 to take it out.
void add_row(StatusFigures& f, const StatusTask& t, int sign) {
    const bool failed = t.status == TaskStatus::Failed;
    f.count += sign;
    f.completed += t.status == TaskStatus::Completed ? sign : 0;
    f.failed += failed ? sign : 0;
    f.stalled_encoding += t.stalled && is_encoding(t.status) ? sign : 0;
    f.progress_units += sign * units(failed ? 1.0 : t.row_progress, StatusFigures::PROGRESS_UNIT);
    // A 10 s file of the run at 0.25 adds 10,240,000 to the total and 2,560,000 to done and
    // settled; if failed, settled gets the full 10,240,000.
    if (t.duration > 0.0 && t.in_run) {
        f.run_total_units += sign * units(t.duration, StatusFigures::DURATION_UNIT);
        f.run_done_units += sign * units(t.duration * t.row_progress, StatusFigures::DURATION_UNIT);
        f.run_settled_units += sign * units(t.duration * (failed ? 1.0 : t.row_progress),
                                            StatusFigures::DURATION_UNIT);
    }
}

}  // namespace

StatusFigures status_figures(const std::vector<StatusTask>& tasks) {
    StatusFigures f;
    for (const StatusTask& t : tasks) {
        add_row(f, t, 1);
    }
    return f;
}

void StatusTally::add(const StatusTask& t, int sign) {
    add_row(figures_, t, sign);
}

void StatusTally::set(const StatusTask& t) {
    const auto it = rows_.find(t.id);
    if (it != rows_.end()) {
        // Must precede the overwrite, while the stored row still holds the values that were added.
        add(*it, -1);
        *it = t;
    } else {
        rows_.insert(t.id, t);
    }
    add(t, 1);
}

void StatusTally::remove(const QString& id) {
    const auto it = rows_.find(id);
    if (it != rows_.end()) {
        add(*it, -1);
        rows_.erase(it);
    }
}

void StatusTally::rebuild(const std::vector<StatusTask>& tasks) {
    ++rebuilds_;
    rows_.clear();
    rows_.reserve(static_cast<qsizetype>(tasks.size()));
    figures_ = {};
    // An id listed twice counts once here, the last row winning; status_figures counts both.
    for (const StatusTask& t : tasks) {
        set(t);
    }
}

std::optional<StatusTask> StatusTally::task(const QString& id) const {
    const auto it = rows_.constFind(id);
    if (it == rows_.constEnd()) {
        return std::nullopt;
    }
    return *it;
}

}  // namespace torvix
