#pragma once

#include "platform/taskbar_progress.h"

#include <QObject>
#include <QString>
#include <memory>

class QDBusConnection;

namespace torvix::platform {

// A system notification, for news the user should see while working in another window.
// Windows: a balloon of a notification-area icon that is there only for the message (Windows 10
// and later show it as a toast); the icon goes when the balloon closes or is clicked. Linux:
// org.freedesktop.Notifications on the session bus, each notice replacing the one before.
// Sent without waiting; a desktop that cannot show it is logged, never reported.
class DesktopNotice : public QObject {
    Q_OBJECT
public:
    static constexpr const char* APP_NAME = "托维视频压缩器";

    explicit DesktopNotice(WindowHandle window, QObject* parent = nullptr);
#ifndef Q_OS_WIN
    // Test seam: the notice goes to `bus` instead of the session bus.
    DesktopNotice(const QDBusConnection& bus, QObject* parent = nullptr);
#endif
    ~DesktopNotice() override;
    DesktopNotice(const DesktopNotice&) = delete;
    DesktopNotice& operator=(const DesktopNotice&) = delete;

    void show(const QString& title, const QString& body);
    // The name the notices come from (the notification area's tip, the notification's sender):
    // the program's name in the interface language; APP_NAME until set.
    void set_app_name(const QString& name) {
        app_name_ = name;
    }

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
    QString app_name_ = QString::fromUtf8(APP_NAME);
};

}  // namespace torvix::platform
