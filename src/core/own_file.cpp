#include "core/own_file.h"

#include "core/log_category.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace torvix {

bool drop_link(const QString& path) {
    const QFileInfo info(path);
    if (!info.isSymLink() && !info.isJunction()) {
        return true;
    }
    // A link to a folder is a folder entry on Windows: rmdir takes it, never what it points to.
    if (QFile::remove(path) || QDir().rmdir(path)) {
        qCWarning(log_core).noquote()
            << "a link in place of the program's file was removed:" << path;
        return true;
    }
    qCWarning(log_core).noquote() << "a link in place of the program's file cannot be removed:"
                                  << path;
    return false;
}

bool own_file_within(const QString& path, qint64 max_bytes) {
    const QFileInfo info(path);
    return !info.isSymLink() && !info.isJunction() && info.isFile() && info.size() <= max_bytes;
}

}  // namespace torvix
