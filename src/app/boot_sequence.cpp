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
    _boot_timer.setSingleShot(true);
    _boot_hard.setSingleShot(true);
    // Coarse timers may fire up to 5 % early: the window must not appear before its floor.
    _boot_timer.setTimerType(Qt::PreciseTimer);
    _boot_hard.setTimerType(Qt::PreciseTimer);
    connect(&_boot_timer, &QTimer::timeout, this, &BootSequence::_on_boot_min);
    connect(&_boot_hard, &QTimer::timeout, this, &BootSequence::_on_boot_hard);
}

BootSequence::~BootSequence() {
    delete _splash.data();
}

void BootSequence::start_boot() {
    if (_boot_started) {
        return;
    }
    _boot_started = true;
    _boot_min_elapsed = false;
    _splash = new SplashScreen(QString::fromUtf8(APP_VERSION));
    _splash->show();
    _center_on_screen(_splash);
    _boot_timer.start(times_.min_ms);
    _boot_hard.start(times_.ceiling_ms);
}

void BootSequence::_on_boot_min() {
    _boot_min_elapsed = true;
    _try_finish_boot();
}

void BootSequence::_on_boot_update_done() {
    _update_checked = true;
    _try_finish_boot();
}

void BootSequence::_on_boot_hard() {
    _boot_hard_fired = true;
    _boot_update_ceiling = true;
    _boot_min_elapsed = true;
    _try_finish_boot();
}

void BootSequence::_try_finish_boot() {
    if (_boot_finished || _splash == nullptr) {
        return;
    }
    if (!(_boot_min_elapsed || _boot_hard_fired)) {
        return;
    }
    if (!(_update_checked || _boot_update_ceiling)) {
        return;
    }
    _finish_boot();
}

void BootSequence::_finish_boot() {
    if (_boot_finished) {
        return;
    }
    _boot_finished = true;
    _boot_timer.stop();
    _boot_hard.stop();
    if (force_pending_.load()) {
        return;  // the forced-update screen closes the splash when it opens
    }
    main_shown_ = true;
    show_main_();
    close_splash();
}

void BootSequence::show_held_main() {
    if (main_shown_) {
        return;
    }
    _boot_finished = true;
    _boot_timer.stop();
    _boot_hard.stop();
    main_shown_ = true;
    show_main_();
    close_splash();
}

void BootSequence::close_splash() {
    if (_splash != nullptr) {
        _splash->close();
        _splash->deleteLater();
        _splash = nullptr;
    }
}

}  // namespace torvix
