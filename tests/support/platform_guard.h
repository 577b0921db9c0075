#pragma once

#include "platform/power_off.h"
#include "platform/reveal.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace torvix::test {

// Every test program starts with these: powering the machine off, revealing a file and opening
// a folder fail the test instead of reaching the desktop (or the power button) of the machine.
inline void install_platform_guards() {
    platform::set_power_off_handler([] {
        ADD_FAILURE() << "a test tried to power the machine off";
        return false;
    });
    platform::set_reveal_handler([](const QString& path) {
        ADD_FAILURE() << "a test tried to reveal " << path.toStdString();
        return QString();
    });
    platform::set_open_folder_handler([](const QString& dir) {
        ADD_FAILURE() << "a test tried to open " << dir.toStdString();
        return QString();
    });
}

// Every test program starts with this too: the sleep inhibitor, the taskbar progress and the
// notifications of the runs that tests make never reach the machine's own logind or desktop. A
// test that wants to see them starts a bus of its own (support/desktop_bus.h).
inline void keep_off_desktop_buses() {
#ifndef Q_OS_WIN
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/torvix-test-bus");
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/torvix-test-bus");
#endif
}

// Records the calls a test expects instead of carrying them out; the guards return afterwards.
class PlatformCalls {
public:
    PlatformCalls() {
        platform::set_power_off_handler([this] {
            ++power_offs;
            return true;
        });
        platform::set_reveal_handler([this](const QString& path) {
            revealed << path;
            return reveal_error;
        });
        platform::set_open_folder_handler([this](const QString& dir) {
            opened << dir;
            return open_error;
        });
    }
    ~PlatformCalls() { install_platform_guards(); }
    PlatformCalls(const PlatformCalls&) = delete;
    PlatformCalls& operator=(const PlatformCalls&) = delete;

    int power_offs = 0;
    QStringList revealed;
    QStringList opened;
    QString reveal_error;  // what the next reveal answers; empty: success
    QString open_error;
};

}  // namespace torvix::test
