#include "platform/move_no_replace.h"

#include "platform/log_category.h"

#include <QDir>
#include <QFile>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#endif

namespace torvix::platform {

#ifdef Q_OS_WIN

MoveResult move_no_replace(const QString& from, const QString& to) {
    const QString src = QDir::toNativeSeparators(from);
    const QString dst = QDir::toNativeSeparators(to);
    // Without MOVEFILE_REPLACE_EXISTING the call fails when the new name exists, and the check
    // and the rename are one operation of the file system.
    if (MoveFileExW(reinterpret_cast<const wchar_t*>(src.utf16()),
                    reinterpret_cast<const wchar_t*>(dst.utf16()), MOVEFILE_WRITE_THROUGH)) {
        return {MoveOutcome::Moved, {}};
    }
    const DWORD code = GetLastError();
    if (code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS) {
        return {MoveOutcome::TargetTaken, {}};
    }
    return {MoveOutcome::Failed, qt_error_string(static_cast<int>(code))};
}

#else

namespace {

QByteArray native(const QString& path) {
    return QFile::encodeName(path);
}

MoveResult result_of(int code) {
    if (code == 0) {
        return {MoveOutcome::Moved, {}};
    }
    if (code == EEXIST) {
        return {MoveOutcome::TargetTaken, {}};
    }
    return {MoveOutcome::Failed, QString::fromLocal8Bit(std::strerror(code))};
}

// Whether a file system refused the operation itself rather than this particular file.
bool unsupported(int code) {
    // ENOTSUP and EOPNOTSUPP are one value on Linux and two elsewhere.
    // NOLINTNEXTLINE(misc-redundant-expression)
    return code == EINVAL || code == ENOSYS || code == EPERM || code == ENOTSUP ||
           code == EOPNOTSUPP;
}

// 0 or the errno of the step that failed.
int link_then_unlink(const QString& from, const QString& to) {
    const QByteArray src = native(from);
    const QByteArray dst = native(to);
    // link() never replaces: it fails with EEXIST when the new name is taken.
    if (::link(src.constData(), dst.constData()) != 0) {
        return errno;
    }
    if (::unlink(src.constData()) != 0) {
        // The file is in place under its new name; the old name stays a second link to it.
        qCWarning(log_platform).noquote()
            << "moved by link, old name kept:" << from << std::strerror(errno);
    }
    return 0;
}

int rename_over_placeholder(const QString& from, const QString& to) {
    const QByteArray src = native(from);
    const QByteArray dst = native(to);
    // The exclusive create claims the name or fails with EEXIST; the rename then replaces only
    // the empty file made here.
    const int fd = ::open(dst.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        return errno;
    }
    ::close(fd);
    if (::rename(src.constData(), dst.constData()) != 0) {
        const int code = errno;
        ::unlink(dst.constData());
        return code;
    }
    return 0;
}

}  // namespace

MoveResult move_by_link(const QString& from, const QString& to) {
    return result_of(link_then_unlink(from, to));
}

MoveResult move_over_placeholder(const QString& from, const QString& to) {
    return result_of(rename_over_placeholder(from, to));
}

MoveResult move_no_replace(const QString& from, const QString& to) {
    const QByteArray src = native(from);
    const QByteArray dst = native(to);
    if (::renameat2(AT_FDCWD, src.constData(), AT_FDCWD, dst.constData(), RENAME_NOREPLACE) == 0) {
        return result_of(0);
    }
    const int code = errno;
    if (code != EINVAL && code != ENOSYS) {
        return result_of(code);
    }
    // The file system does not take RENAME_NOREPLACE (some network and FUSE file systems).
    const int link_code = link_then_unlink(from, to);
    if (!unsupported(link_code)) {
        return result_of(link_code);
    }
    // No hard links either (FAT-like file systems).
    return result_of(rename_over_placeholder(from, to));
}

#endif

}  // namespace torvix::platform
