// The pulse over a row that a queue jump has just moved.
#include "table/table_controller.h"
#include "table/task_table.h"

#include <QTimer>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace torvix {

// Uses deleteLater because _jump_tick calls this from inside the timer's own timeout signal. The
// null pointer afterwards means that no pulse is running.
void TableController::drop_jump_timer() {
    if (_jump_timer != nullptr) {
        _jump_timer->stop();
        _jump_timer->deleteLater();
        _jump_timer = nullptr;
    }
}

void TableController::_play_jump_animation(int row) {
    if (!tasks_.valid_row(row)) {
        return;
    }
    if (_jump_timer != nullptr) {
        // A new jump ends the pulse of the previous one where it stands.
        drop_jump_timer();
        // _jump_row still names the old row here; the assignment below overwrites it.
        _set_row_flash(_jump_row, 0.0);
    }
    _jump_row = row;
    _jump_step = 0;
    _jump_steps = JUMP_STEPS;
    _jump_timer = new QTimer(this);
    _jump_timer->setInterval(std::max(1, JUMP_PULSE_MS / _jump_steps));
    connect(_jump_timer, &QTimer::timeout, this, &TableController::_jump_tick);
    _jump_timer->start();
}

void TableController::_jump_tick() {
    // The test is > and not >=, so step _jump_steps still draws a frame with alpha 0 and the tick
    // after it cleans up.
    if (_jump_step > _jump_steps) {
        drop_jump_timer();
        _set_row_flash(_jump_row, 0.0);
        _sync_status_badges();
        _apply_row_styles(true);
        return;
    }
    // 4π over the whole run makes two pulses: alpha is 0 at the start, 1 at a quarter, 0 at half,
    // 1 at three quarters and 0 at the end.
    const double phase = static_cast<double>(_jump_step) / _jump_steps * 4.0 * std::numbers::pi;
    _set_row_flash(_jump_row, (1.0 - std::cos(phase)) / 2.0);
    ++_jump_step;
}

void TableController::_set_row_flash(int row, double alpha) {
    if (!tasks_.valid_row(row)) {
        table_->set_row_flash(-1, 0.0);
        return;
    }
    table_->set_row_flash(row, alpha);
}

}  // namespace torvix
