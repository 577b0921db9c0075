#pragma once

// Whether the system can tell a writer in a folder (platform::writer_state), asked of the system
// directly rather than of the code under test, so a check that has stopped working is never
// mistaken for a folder where it cannot work.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <optional>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#endif

namespace torvix::test {

// Nothing where a read lease can be taken on a file of `dir` (Linux), and always on Windows,
// whose sharing check works on every local folder; else why not (leases switched off with
// fs.leases-enable=0, a network or overlay file system).
inline std::optional<QString> leases_unavailable(const QString& dir) {
#ifdef Q_OS_WIN
    (void)dir;
    return std::nullopt;
#else
    const QString probe = QDir(dir).filePath(QStringLiteral(".lease-probe"));
    {
        QFile f(probe);
        if (!f.open(QIODevice::WriteOnly)) {
            return QStringLiteral("no file can be made in ") + dir;
        }
    }
    const QByteArray native = QFile::encodeName(probe);
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
    std::optional<QString> why;
    if (fd < 0) {
        why = QString::fromLocal8Bit(std::strerror(errno));
    } else {
        if (::fcntl(fd, F_SETLEASE, F_RDLCK) != 0) {
            why = QStringLiteral("a read lease is refused here: ") +
                  QString::fromLocal8Bit(std::strerror(errno));
        } else {
            ::fcntl(fd, F_SETLEASE, F_UNLCK);
        }
        ::close(fd);
    }
    QFile::remove(probe);
    return why;
#endif
}

}  // namespace torvix::test
