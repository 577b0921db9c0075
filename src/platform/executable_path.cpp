/*
 * Asks the system for the running program's path and falls back to argv0, resolved against the
 * current directory, when that gives nothing.
 */
#include "platform/executable_path.h"

#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace torvix::platform {

QString executable_file(const char* argv0) {
#ifdef Q_OS_WIN
    wchar_t buffer[32768];
    const DWORD n = GetModuleFileNameW(nullptr, buffer, 32768);
    // 0 means failure and the full buffer size means a truncated path.
    if (n > 0 && n < 32768) {
        return QFileInfo(QString::fromWCharArray(buffer, static_cast<int>(n))).absoluteFilePath();
    }
#else
    const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    if (!exe.isEmpty()) {
        return exe;
    }
#endif
    return QFileInfo(QFile::decodeName(argv0)).absoluteFilePath();
}

}  // namespace torvix::platform
