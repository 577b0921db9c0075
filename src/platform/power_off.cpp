/*
 * Starts the system's shutdown command as a detached child, unless a handler was set first. The
 * setter and power_off share that handler through one function-local static.
 */
#include "platform/power_off.h"

#include "platform/child_process.h"

#include <QProcess>
#include <QStringList>

namespace torvix::platform {

namespace {

// Built empty on first use; while it stays empty, power_off runs the real command.
PowerOffHandler& handler() {
    static PowerOffHandler h;
    return h;
}

}  // namespace

void set_power_off_handler(PowerOffHandler h) {
    handler() = std::move(h);
}

bool power_off() {
    if (handler()) {
        return handler()();
    }
#ifdef Q_OS_WIN
    // Hidden: the console window of shutdown.exe must not flash up.
    return start_detached_hidden(QStringLiteral("shutdown"),
                                 {QStringLiteral("/s"), QStringLiteral("/t"), QStringLiteral("0")});
#else
    QProcess process;
    process.setProgram(QStringLiteral("systemctl"));
    process.setArguments({QStringLiteral("poweroff")});
    return process.startDetached();
#endif
}

}  // namespace torvix::platform
