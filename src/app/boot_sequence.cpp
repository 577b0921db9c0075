/*
 * Holds a splash on screen until both the minimum time and the update check's report are in, then
 * shows the main window. The timer slots and the report set flags and call try_finish_boot(),
 * which passes on to finish_boot() once both conditions hold. start_boot() has to come first,
 * because try_finish_boot() does nothing without a splash.
 */
#include "app/boot_sequence.h"

#include "app/splash_screen.h"
#include "core/app_info.h"

namespace torvix {

BootSequence::BootSequence(std::function<void()> show_main, const std::atomic<bool>& force_pending,
                           Times times, QObject* parent)
    : QObject(parent),
      show_main_(std::move(show_main)),
      force_pending_(force_pending),
      times_(times) {
    boot_timer_.setSingleShot(true);
    boot_hard_.setSingleShot(true);
    // Coarse timers may fire up to 5 % early: the window must not appear before its floor.
    boot_timer_.setTimerType(Qt::PreciseTimer);
    boot_hard_.setTimerType(Qt::PreciseTimer);
    connect(&boot_timer_, &QTimer::timeout, this, &BootSequence::on_boot_min);
    connect(&boot_hard_, &QTimer::timeout, this, &BootSequence::on_boot_hard);
}

BootSequence::~BootSequence() {
    delete splash_.data();
}

void BootSequence::start_boot() {
    if (boot_started_) {
        return;
    }
    boot_started_ = true;
    boot_min_elapsed_ = false;
    splash_ = new SplashScreen(QString::fromUtf8(APP_VERSION));
    splash_->show();
    center_on_screen(splash_);
    boot_timer_.start(times_.min_ms);
    boot_hard_.start(times_.ceiling_ms);
}

void BootSequence::on_boot_min() {
    boot_min_elapsed_ = true;
    try_finish_boot();
}

void BootSequence::on_boot_update_done() {
    update_checked_ = true;
    try_finish_boot();
}

// Satisfies both conditions at once, so a check that never reports cannot hold the splash past the
// ceiling.
void BootSequence::on_boot_hard() {
    boot_hard_fired_ = true;
    boot_update_ceiling_ = true;
    boot_min_elapsed_ = true;
    try_finish_boot();
}

// With the default times, a report at 400 ms finishes at 900 ms, and one at 2000 ms finishes right
// then.
void BootSequence::try_finish_boot() {
    if (boot_finished_ || splash_ == nullptr) {
        return;
    }
    if (!(boot_min_elapsed_ || boot_hard_fired_)) {
        return;
    }
    if (!(update_checked_ || boot_update_ceiling_)) {
        return;
    }
    finish_boot();
}

void BootSequence::finish_boot() {
    if (boot_finished_) {
        return;
    }
    boot_finished_ = true;
    boot_timer_.stop();
    boot_hard_.stop();
    // main_shown_ stays false on this path, which lets show_held_main() still bring the window up
    // later.
    if (force_pending_.load()) {
        return;  // the forced-update screen closes the splash when it opens
    }
    main_shown_ = true;
    show_main_();
    close_splash();
}

// Tests main_shown_ because finish_boot() has already set boot_finished_ when it held the window
// back.
void BootSequence::show_held_main() {
    if (main_shown_) {
        return;
    }
    boot_finished_ = true;
    boot_timer_.stop();
    boot_hard_.stop();
    main_shown_ = true;
    show_main_();
    close_splash();
}

void BootSequence::close_splash() {
    if (splash_ != nullptr) {
        splash_->close();
        splash_->deleteLater();
        splash_ = nullptr;
    }
}

}  // namespace torvix
