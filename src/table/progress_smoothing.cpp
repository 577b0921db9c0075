// Run badges and the gliding progress bars of the task table.
#include "table/table_controller.h"
#include "table/task_model.h"

#include <QTimer>

namespace torvix {

void TableController::_sync_run_badges(bool renumber) {
    if (renumber) {
        _number_run(tasks_, run_);
    }
    model_->column_changed(COL_STATUS);
}

void TableController::_sync_status_badges() {
    model_->column_changed(COL_STATUS);
}

void TableController::_start_smooth() {
    if (!_smooth_timer->isActive()) {
        _smooth_timer->start();
    }
}

void TableController::_smooth_tick() {
    bool moving = false;
    for (int row = 0; row < tasks_.size(); ++row) {
        const Task& t = tasks_.at(row);
        const bool had = _disp.contains(t.id);
        const double before = _disp.value(t.id, 0.0);
        double cur = before;
        if (t.status == TaskStatus::Completed) {
            cur = 1.0;
            _target.insert(t.id, 1.0);
        } else {
            const double tgt = _target.value(t.id, 0.0);
            if (cur < tgt) {
                cur += (tgt - cur) * SMOOTH_STEP;
                if (tgt - cur < SMOOTH_SNAP) {
                    cur = tgt;
                }
                moving = true;
            } else if (cur > tgt) {
                cur = tgt;
            }
        }
        _disp.insert(t.id, cur);
        // Only a changed value needs painting; with thousands of rows that is what keeps the
        // tick cheap.
        if (cur != before || !had) {
            model_->row_changed(row, COL_PROGRESS);
        }
    }
    emit progress_moved();
    if (!moving && !run_.running.load()) {
        _smooth_timer->stop();
    }
}

void TableController::_paint_row(const QString& tid, double disp) {
    const int row = tasks_.index_of(tid);
    if (row < 0) {
        return;
    }
    _disp.insert(tid, disp);
    model_->row_changed(row, COL_PROGRESS);
}

std::vector<StatusTask> TableController::status_tasks() const {
    std::vector<StatusTask> out;
    out.reserve(static_cast<size_t>(tasks_.size()));
    for (const Task& t : tasks_) {
        out.push_back({t.id, t.status, _row_progress(t, _disp), t.media ? t.media->duration : 0.0,
                       t.stalled});
    }
    return out;
}

void TableController::show_progress(const QString& id, double fraction) {
    _target.insert(id, fraction);
    _paint_row(id, fraction);
    _start_smooth();
}

void TableController::glide_progress(const QString& id, double fraction) {
    _target.insert(id, fraction);
    _start_smooth();
}

void TableController::encode_started(const QString& id, bool first) {
    _sync_all_row_buttons();
    if (first) {
        follow_row(tasks_.index_of(id));
    }
}

void TableController::refresh_run_view() {
    _sync_run_badges(false);
    _sync_all_row_buttons();
    _apply_row_styles(true);
    emit rows_or_selection_changed();
}

void TableController::forget_rows() {
    _disp.clear();
    _target.clear();
    _smooth_timer->stop();
    _ctx_row.reset();
    _anchor_row.reset();
    clear_sort_state();
}

}  // namespace torvix
