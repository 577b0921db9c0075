#pragma once

#include <QObject>
#include <memory>

class QDBusConnection;

namespace torvix::platform {

// Keeps the machine from going to sleep while a run encodes. Windows: SetThreadExecutionState
// with ES_SYSTEM_REQUIRED on the thread that holds it (the GUI thread), cleared on release.
// Linux: a "sleep" inhibitor of logind, asked for on the system bus; the file descriptor logind
// hands back keeps it, and closing it lets the machine sleep again. A machine without logind
// simply sleeps as it likes: that is logged, never shown to the user.
//
// GUI thread only. hold() and release() may be called any number of times in any order; the last
// call wins.
class SleepGuard : public QObject {
    Q_OBJECT
public:
    explicit SleepGuard(QObject* parent = nullptr);
#ifndef Q_OS_WIN
    // Test seam: logind is asked on `bus` instead of the system bus.
    explicit SleepGuard(const QDBusConnection& bus, QObject* parent = nullptr);
#endif
    ~SleepGuard() override;
    SleepGuard(const SleepGuard&) = delete;
    SleepGuard& operator=(const SleepGuard&) = delete;

    void hold();
    void release();
    // hold() was the last call.
    bool wanted() const {
        return wanted_;
    }
    // The system keeps the machine awake for us now. On Linux that comes with logind's answer,
    // a moment after hold(), and never when logind is missing or refuses.
    bool held() const {
        return held_;
    }

signals:
    void held_changed(bool held);

private:
    struct Impl;
    void set_held(bool on);

    std::unique_ptr<Impl> d_;
    bool wanted_ = false;
    bool held_ = false;
};

}  // namespace torvix::platform
