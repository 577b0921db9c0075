// Run badges and the gliding progress bars of the task table.
#include "table/table_controller.h"

#include "queue/run_members.h"
#include "table/task_model.h"

#include <QTimer>
#include <iterator>

namespace torvix {

// The numbering has to come before the repaint, or the status cells would be painted from the old
// state. Callers pass false when only the look has changed.
void TableController::sync_run_badges(bool renumber) {
    if (renumber) {
        number_run(tasks_, run_);
    }
    model_->column_changed(COL_STATUS);
}

void TableController::sync_status_badges() {
    model_->column_changed(COL_STATUS);
}

// Starting a running QTimer begins its interval anew, so frequent progress reports could keep
// putting off the tick; hence the check.
void TableController::start_smooth() {
    if (!smooth_timer_->isActive()) {
        smooth_timer_->start();
    }
}

// Moves each gliding bar a fixed share of the way to its target. With a step of 0.25, a bar at
// 0.40 with target 0.80 goes to 0.50, then to 0.575.
void TableController::smooth_tick() {
    // Only the rows whose bar still glides are walked: with a long list and a few encodes the
    // tick costs those few rows, not the list.
    last_tick_rows_ = 0;
    for (auto it = moving_.begin(); it != moving_.end();) {
        const int row = tasks_.index_of(*it);
        // Removing a task leaves its id in moving_; it is dropped here, on the next tick.
        if (row < 0) {
            it = moving_.erase(it);
            continue;
        }
        ++last_tick_rows_;
        const Task& t = tasks_.at(row);
        // A row with no displayed value yet is painted once, even if its value stays 0.
        const bool had = disp_.contains(t.id);
        const double before = disp_.value(t.id, 0.0);
        double cur = before;
        bool settled = true;
        if (t.status == TaskStatus::Completed) {
            cur = 1.0;
            target_.insert(t.id, 1.0);
        } else {
            const double tgt = target_.value(t.id, 0.0);
            if (cur < tgt) {
                cur += (tgt - cur) * SMOOTH_STEP;
                // A share of the remaining distance never covers all of it, so the bar snaps when
                // close. The exact assignment is what makes the equality test below succeed and
                // lets the row leave moving_.
                if (tgt - cur < SMOOTH_SNAP) {
                    cur = tgt;
                }
                settled = cur == tgt;
            } else if (cur > tgt) {
                // Bars glide forward only; a lower target is taken at once.
                cur = tgt;
            }
        }
        disp_.insert(t.id, cur);
        if (cur != before || !had) {
            model_->row_changed(row, COL_PROGRESS);
        }
        it = settled ? moving_.erase(it) : std::next(it);
    }
    emit progress_moved();
    // During a run the timer goes on even with no bar moving, so progress_moved keeps being sent.
    if (moving_.isEmpty() && !run_.running.load()) {
        smooth_timer_->stop();
    }
}

void TableController::set_target(const QString& id, double fraction) {
    target_.insert(id, fraction);
    moving_.insert(id);
}

void TableController::paint_row(const QString& tid, double disp) {
    const int row = tasks_.index_of(tid);
    if (row < 0) {
        return;
    }
    disp_.insert(tid, disp);
    model_->row_changed(row, COL_PROGRESS);
}

StatusTask TableController::status_task_of(const Task& t) const {
    return {t.id,
            t.status,
            row_progress(t, disp_),
            t.media ? t.media->duration : 0.0,
            t.stalled,
            run_.running.load() && in_run(t, run_)};
}

std::vector<StatusTask> TableController::status_tasks() const {
    std::vector<StatusTask> out;
    out.reserve(static_cast<size_t>(tasks_.size()));
    for (const Task& t : tasks_) {
        out.push_back(status_task_of(t));
    }
    return out;
}

void TableController::tally_rows(int first, int last, bool inserted) {
    // Many rows repainted at once (a column of every row): one count afresh when the figures
    // are next read. Rows inserted are new to the tally, however many.
    constexpr int MANY_ROWS = 64;
    // A span of 0 to 63 is still counted row by row; 0 to 64 is put off. Once stale, later reports
    // are skipped, since the rebuild reads all rows anyway.
    if (tally_stale_ || (!inserted && last - first >= MANY_ROWS)) {
        tally_stale_ = true;
        return;
    }
    for (int row = std::max(first, 0); row <= last && tasks_.valid_row(row); ++row) {
        tally_.set(status_task_of(tasks_.at(row)));
    }
}

// A row's entry depends on the run as well as on the task, so a change in the running flag, the
// scope or the number of run ids also forces a recount. The flag is read once, so the value
// compared is the value stored.
const StatusTally& TableController::status_tally() {
    const bool running = run_.running.load();
    if (tally_stale_ || running != tally_running_ || run_.run_scope != tally_scope_ ||
        run_.run_ids.size() != tally_run_ids_) {
        tally_.rebuild(status_tasks());
        tally_stale_ = false;
        tally_running_ = running;
        tally_scope_ = run_.run_scope;
        tally_run_ids_ = run_.run_ids.size();
    }
    return tally_;
}

// Sets bar and target to the same value, so the bar jumps; glide_progress sets the target alone
// and leaves the way there to the ticks.
void TableController::show_progress(const QString& id, double fraction) {
    set_target(id, fraction);
    paint_row(id, fraction);
    start_smooth();
}

void TableController::glide_progress(const QString& id, double fraction) {
    set_target(id, fraction);
    start_smooth();
}

void TableController::encode_started(const QString& id, bool first) {
    sync_all_row_buttons();
    if (first) {
        follow_row(tasks_.index_of(id));
    }
}

void TableController::refresh_run_view() {
    sync_run_badges(false);
    sync_all_row_buttons();
    apply_row_styles(true);
    emit rows_or_selection_changed();
}

// The context and anchor marks are row numbers and would point at other tasks once the list is
// replaced, so they go along with the progress maps.
void TableController::forget_rows() {
    disp_.clear();
    target_.clear();
    moving_.clear();
    smooth_timer_->stop();
    ctx_row_.reset();
    anchor_row_.reset();
    clear_sort_state();
}

}  // namespace torvix
