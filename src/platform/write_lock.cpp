#include "platform/write_lock.h"

#include <QFile>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <mutex>
#endif

namespace torvix::platform {

#ifdef Q_OS_WIN

WriterState writer_state(const QString& path) {
    const std::wstring native = path.toStdWString();
    HANDLE h = CreateFileW(native.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        return GetLastError() == ERROR_SHARING_VIOLATION ? WriterState::Writing
                                                         : WriterState::Unknown;
    }
    CloseHandle(h);
    return WriterState::None;
}

#else

namespace {

// While the lease is held, a writer opening the file makes the kernel send this process the
// lease-break signal, SIGIO unless told otherwise, whose default action ends the process. The
// lease is dropped at once anyway, so the signal carries nothing the check needs: it is ignored,
// unless the program has put a handler of its own there.
void ignore_lease_breaks() {
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction old {};
        if (::sigaction(SIGIO, nullptr, &old) == 0 && old.sa_handler == SIG_DFL &&
            (old.sa_flags & SA_SIGINFO) == 0) {
            struct sigaction ignore {};
            ignore.sa_handler = SIG_IGN;
            sigemptyset(&ignore.sa_mask);
            ::sigaction(SIGIO, &ignore, nullptr);
        }
    });
}

}  // namespace

WriterState writer_state(const QString& path) {
    ignore_lease_breaks();
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0) {
        return WriterState::Unknown;
    }
    WriterState state = WriterState::None;
    if (::fcntl(fd, F_SETLEASE, F_RDLCK) != 0) {
        // EAGAIN: a writer has it open; EACCES/EINVAL: not ours to lease, or no leases here.
        state = errno == EAGAIN ? WriterState::Writing : WriterState::Unknown;
    } else {
        ::fcntl(fd, F_SETLEASE, F_UNLCK);
    }
    ::close(fd);
    return state;
}

#endif

}  // namespace torvix::platform
