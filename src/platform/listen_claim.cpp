#include "platform/listen_claim.h"

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace torvix::platform {

#ifdef Q_OS_WIN
ListenClaim::ListenClaim(const QString& name) {
    // Machine-wide like the pipe names; a backslash in the name would name a namespace.
    const QString mutex_name = QStringLiteral("Global\\torvix-listen-") +
                               QString(name).replace(QLatin1Char('\\'), QLatin1Char('_'));
    HANDLE h = CreateMutexW(nullptr, FALSE, reinterpret_cast<LPCWSTR>(mutex_name.utf16()));
    if (h == nullptr) {
        // Another user's object of that name, or no object at all: not ours to listen under.
        return;
    }
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(h);
        return;
    }
    handle_ = h;
    held_ = true;
}

ListenClaim::~ListenClaim() {
    if (handle_ != nullptr) {
        CloseHandle(static_cast<HANDLE>(handle_));
    }
}
#else
ListenClaim::ListenClaim(const QString& /*name*/) : held_(true) {}

ListenClaim::~ListenClaim() = default;
#endif

}  // namespace torvix::platform
