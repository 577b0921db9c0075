#pragma once

#include "app/splash_screen.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <atomic>
#include <functional>

namespace torvix {

// The start-up cover: the splash stays up until the minimum time has passed and the start-up
// update check has reported, and never longer than the ceiling. With a forced update pending the
// main window is never shown; the forced-update screen takes over from the splash.
class BootSequence : public QObject {
    Q_OBJECT
public:
    struct Times {
        int min_ms = 900;
        int ceiling_ms = 3500;
    };

    // `show_main` shows and raises the main window; `force_pending` is the flag the update check
    // sets from its thread when it found a forced update.
    BootSequence(std::function<void()> show_main, const std::atomic<bool>& force_pending,
                 Times times, QObject* parent = nullptr);
    ~BootSequence() override;

    void start_boot();
    void on_boot_min();
    void on_boot_hard();
    void on_boot_update_done();
    // The update flow clears this when a check starts.
    void set_update_checked(bool checked) { update_checked_ = checked; }

    SplashScreen* splash() const { return splash_; }
    // Closes and drops the splash (the forced-update screen does this when it opens).
    void close_splash();
    // The forced-update screen let the user go on with this version: the window it held back
    // comes now; one already shown is left as it is.
    void show_held_main();

    bool started() const { return boot_started_; }
    bool finished() const { return boot_finished_; }
    bool update_checked() const { return update_checked_; }
    bool ceiling_released() const { return boot_update_ceiling_; }

private:
    void try_finish_boot();
    void finish_boot();

    std::function<void()> show_main_;
    const std::atomic<bool>& force_pending_;
    Times times_;
    QPointer<SplashScreen> splash_;
    QTimer boot_timer_;
    QTimer boot_hard_;
    bool boot_started_ = false;
    bool boot_min_elapsed_ = false;
    bool boot_hard_fired_ = false;
    bool boot_finished_ = false;
    bool main_shown_ = false;
    bool update_checked_ = false;
    bool boot_update_ceiling_ = false;
};

}  // namespace torvix
