#include "platform/write_lock.h"

#include <QFile>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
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

WriterState writer_state(const QString& path) {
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
