// The pulse over a row that a queue jump has just moved.
#include "table/table_controller.h"
#include "table/task_table.h"

#include <QTimer>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace torvix {

// Uses deleteLater because jump_tick calls this from the timer's own timeout signal. The null
// pointer marks that no pulse is running.
void TableController::drop_jump_timer() {
    if (jump_timer_ != nullptr) {
        jump_timer_->stop();
        jump_timer_->deleteLater();
        jump_timer_ = nullptr;
    }
}

void TableController::play_jump_animation(int row) {
    if (!tasks_.valid_row(row)) {
        return;
    }
    if (jump_timer_ != nullptr) {
        // A new jump ends the pulse of the previous one where it stands.
        drop_jump_timer();
        // Must come before jump_row_ is overwritten, or the previous row would keep its highlight.
        set_row_flash(jump_row_, 0.0);
    }
    jump_row_ = row;
    jump_step_ = 0;
    jump_steps_ = JUMP_STEPS;
    jump_timer_ = new QTimer(this);
    jump_timer_->setInterval(std::max(1, JUMP_PULSE_MS / jump_steps_));
    connect(jump_timer_, &QTimer::timeout, this, &TableController::jump_tick);
    jump_timer_->start();
}

void TableController::jump_tick() {
    // Strictly greater, so the step equal to jump_steps_ is still drawn, at alpha 0, before the
    // clean-up tick.
    if (jump_step_ > jump_steps_) {
        drop_jump_timer();
        set_row_flash(jump_row_, 0.0);
        sync_status_badges();
        apply_row_styles(true);
        return;
    }
    // 4π over the run makes two pulses: with 40 steps, alpha peaks at 1 on steps 10 and 30 and
    // returns to 0 on 20 and 40.
    const double phase = static_cast<double>(jump_step_) / jump_steps_ * 4.0 * std::numbers::pi;
    set_row_flash(jump_row_, (1.0 - std::cos(phase)) / 2.0);
    ++jump_step_;
}

void TableController::set_row_flash(int row, double alpha) {
    if (!tasks_.valid_row(row)) {
        table_->set_row_flash(-1, 0.0);
        return;
    }
    table_->set_row_flash(row, alpha);
}

}  // namespace torvix
