/*
 * Builds a text that tells the current user apart from others on the machine.
 */
#include "platform/user_id.h"

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace torvix::platform {

QString current_user_id() {
#ifdef Q_OS_WIN
    wchar_t name[257];
    DWORD size = 257;
    // On success size counts the terminating null, so 1 means an empty name and size - 1 drops the
    // null.
    if (GetUserNameW(name, &size) && size > 1) {
        return qEnvironmentVariable("USERDOMAIN") + QLatin1Char('\\') +
               QString::fromWCharArray(name, static_cast<int>(size - 1));
    }
    const QString fallback = qEnvironmentVariable("USERNAME");
    return fallback.isEmpty() ? QStringLiteral("user") : fallback;
#else
    return QStringLiteral("uid%1").arg(static_cast<qulonglong>(::getuid()));
#endif
}

}  // namespace torvix::platform
