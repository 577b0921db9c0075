/*
 * Fills in Qt platform variables that are unset or empty and keeps the others.
 */
#include "support/offscreen_platform.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace torvix::test {

void use_offscreen_platform() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
#ifdef Q_OS_WIN
    if (qEnvironmentVariableIsEmpty("QT_QPA_FONTDIR")) {
        wchar_t windows[MAX_PATH] = {};
        const UINT n = GetWindowsDirectoryW(windows, MAX_PATH);
        // On success n is the length without the terminator; a buffer that is too small gives the
        // size needed instead, so MAX_PATH or more is rejected.
        if (n > 0 && n < MAX_PATH) {
            qputenv("QT_QPA_FONTDIR",
                    QString::fromWCharArray(windows, static_cast<int>(n)).toUtf8() + "\\Fonts");
        }
    }
#endif
}

}  // namespace torvix::test
