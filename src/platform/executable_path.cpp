/*
 * Finds the file of the running program or of another process by asking the system, and gives it
 * as an absolute path.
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
    // A result of 32768 means the path was cut to fit the buffer, so like 0 it counts as a failure
    // and argv0 is used.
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

QString process_executable(qint64 pid) {
    if (pid <= 0) {
        return {};
    }
#ifdef Q_OS_WIN
    const HANDLE process =
        OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
    if (process == nullptr) {
        return {};
    }
    QString path;
    DWORD code = 0;
    wchar_t buffer[32768];
    DWORD n = 32768;
    // An exited process can still be opened while someone holds a handle to it, hence the check
    // for STILL_ACTIVE. n goes in as the buffer size and comes back as the length without the
    // terminator.
    if (GetExitCodeProcess(process, &code) && code == STILL_ACTIVE &&
        QueryFullProcessImageNameW(process, 0, buffer, &n)) {
        path = QFileInfo(QString::fromWCharArray(buffer, static_cast<int>(n))).absoluteFilePath();
    }
    CloseHandle(process);
    return path;
#else
    return QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).canonicalFilePath();
#endif
}

}  // namespace torvix::platform
