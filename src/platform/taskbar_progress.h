#pragma once

#include <QObject>
#include <functional>
#include <memory>

class QDBusConnection;

namespace torvix::platform {

// The native handle of the program's window (an HWND on Windows); 0 while there is none.
using WindowHandle = std::function<quintptr()>;

enum class TaskbarState {
    None,    // no progress on the button
    Normal,  // green
    Paused,  // yellow
    Error,   // red
};

// The run's progress on the program's taskbar button. Windows: ITaskbarList3 on the window,
// made at the first use and told again when Explorer makes the button anew ("TaskbarButtonCreated",
// after Explorer restarts). Linux: the com.canonical.Unity.LauncherEntry "Update" signal on the
// session bus, which docks and KDE's task manager show; it knows no paused look, so a paused run
// keeps its progress showing, and a failure sets "urgent".
//
// A refusal (no taskbar, no bus) is logged once and never shown to the user. GUI thread only.
class TaskbarProgress : public QObject {
    Q_OBJECT
public:
    // The application's id on the Linux side: its desktop file.
    static constexpr const char* APP_URI = "application://torvix-compressor.desktop";
    static constexpr const char* ENTRY_PATH =
        "/com/canonical/unity/launcherentry/torvix_compressor";

    explicit TaskbarProgress(WindowHandle window, QObject* parent = nullptr);
#ifndef Q_OS_WIN
    // Test seam: the signal goes out on `bus` instead of the session bus.
    TaskbarProgress(const QDBusConnection& bus, QObject* parent = nullptr);
#endif
    ~TaskbarProgress() override;
    TaskbarProgress(const TaskbarProgress&) = delete;
    TaskbarProgress& operator=(const TaskbarProgress&) = delete;

    // `fraction` from 0 to 1; ignored for None. Repeating what is shown sends nothing.
    void show(TaskbarState state, double fraction);
    TaskbarState state() const {
        return state_;
    }
    // What is shown, in thousandths.
    int permille() const {
        return permille_;
    }

private:
    struct Impl;
    void apply();

    std::unique_ptr<Impl> d_;
    TaskbarState state_ = TaskbarState::None;
    int permille_ = 0;
};

}  // namespace torvix::platform
