/*
 * Finds file names that a QString cannot carry, by converting between bytes and text and checking
 * what survives. On Windows the answers are fixed.
 */
#include "platform/file_names.h"

#include <QFile>

#ifndef Q_OS_WIN
#include <dirent.h>
#include <sys/stat.h>
#include <cstring>
#endif

namespace torvix::platform {

bool name_bytes_representable(const QByteArray& bytes) {
#ifdef Q_OS_WIN
    Q_UNUSED(bytes);
    return true;
#else
    return QFile::encodeName(QFile::decodeName(bytes)) == bytes;
#endif
}

bool path_lost_bytes(const QString& path) {
#ifdef Q_OS_WIN
    Q_UNUSED(path);
    return false;
#else
    if (!path.contains(QChar::ReplacementCharacter)) {
        return false;
    }
    // A name may really contain the replacement character, so the path counts as lost only if
    // nothing is found under it. lstat also finds a link whose target is gone.
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) != 0;
#endif
}

QList<RawEntry> unrepresentable_entries(const QString& dir) {
    QList<RawEntry> found;
#ifdef Q_OS_WIN
    Q_UNUSED(dir);
#else
    DIR* d = ::opendir(QFile::encodeName(dir).constData());
    if (d == nullptr) {
        return found;
    }
    while (const dirent* e = ::readdir(d)) {
        const QByteArray name(e->d_name);
        if (name == "." || name == ".." || name_bytes_representable(name)) {
            continue;
        }
        // Some file systems do not report a type; lstat then decides, on the raw bytes. Either way
        // a link to a folder is not a folder.
        bool is_dir = e->d_type == DT_DIR;
        if (e->d_type == DT_UNKNOWN) {
            struct stat st {};
            const QByteArray path = QFile::encodeName(dir) + '/' + name;
            is_dir = ::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode);
        }
        found.push_back({name, is_dir});
    }
    ::closedir(d);
#endif
    return found;
}

}  // namespace torvix::platform
