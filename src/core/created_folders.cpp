/*
 * Creates missing output folders and remembers the ones it made, so that those left empty can be
 * removed later. create_for() walks up from the wanted folder to an existing parent, then creates
 * downwards, adding each new folder to a list shared between threads. remove_empty() works from a
 * depth-sorted copy of that list. The lock covers access to the list, not the disk work.
 */
#include "core/created_folders.h"

#include "core/log_category.h"

#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>
#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

namespace torvix {

namespace {

std::filesystem::path fs_path(const QString& path) {
    return std::filesystem::path(path.toStdU16String());
}

QString error_text(const std::error_code& ec, const QString& dir) {
    return QString::fromStdString(ec.message()) + QStringLiteral(": '") +
           QDir::toNativeSeparators(dir) + QLatin1Char('\'');
}

// Counts the slashes of the cleaned path: /out/a/b gives 3 and /out/a gives 2, which puts a child
// before its parent in folders().
int depth(const QString& path) {
    return static_cast<int>(QDir::cleanPath(path).count(u'/'));
}

}  // namespace

std::optional<QString> CreatedFolders::create_for(const QString& output_path) {
    const QString dir =
        QDir::cleanPath(QFileInfo(QFileInfo(output_path).absoluteFilePath()).absolutePath());
    // The missing folders from the one nearest to an existing parent down to `dir`.
    std::vector<QString> missing;
    std::error_code ec;
    for (QString d = dir; !std::filesystem::is_directory(fs_path(d), ec);) {
        missing.push_back(d);
        const QString parent = QFileInfo(d).absolutePath();
        // A root is its own parent; without this stop a missing drive would loop forever.
        if (parent == d) {
            break;
        }
        d = parent;
    }
    std::reverse(missing.begin(), missing.end());
    // Parents come first, since create_directory() makes one level only. If a deeper level fails,
    // those already made stay noted for remove_empty().
    for (const QString& d : missing) {
        ec.clear();
        // false without an error: it exists already (another encode of this run was first).
        const bool made = std::filesystem::create_directory(fs_path(d), ec);
        if (ec) {
            return error_text(ec, d);
        }
        if (made) {
            const QMutexLocker lock(&mutex_);
            created_.append(d);
        }
    }
    // Success is judged by the folder being there, not by which thread made it.
    if (!std::filesystem::is_directory(fs_path(dir), ec)) {
        return QStringLiteral("Not a directory: '") + QDir::toNativeSeparators(dir) +
               QLatin1Char('\'');
    }
    return std::nullopt;
}

QStringList CreatedFolders::folders() const {
    QStringList list;
    {
        const QMutexLocker lock(&mutex_);
        list = created_;
    }
    std::stable_sort(list.begin(), list.end(),
                     [](const QString& a, const QString& b) { return depth(a) > depth(b); });
    return list;
}

int CreatedFolders::remove_empty() {
    // folders() takes the lock itself, so it has to run before the lock below: QMutex is not
    // recursive.
    const QStringList list = folders();
    {
        const QMutexLocker lock(&mutex_);
        created_.clear();
    }
    int removed = 0;
    for (const QString& dir : list) {
        // rmdir refuses a folder with anything in it, so nothing of anybody's is lost.
        if (QDir().rmdir(dir)) {
            ++removed;
            qCInfo(log_core).noquote() << "empty output folder removed:" << dir;
        } else if (QFileInfo(dir).isDir()) {
            qCDebug(log_core).noquote() << "output folder kept, not empty:" << dir;
        }
    }
    return removed;
}

}  // namespace torvix
