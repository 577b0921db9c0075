/*
 * Makes the missing folders for an output path, remembers those it made itself, and later removes
 * the ones left empty. create_for() notes each new folder in memory and rewrites the list file;
 * remove_empty() ends the run by taking the notes and deleting that file. If a run never gets that
 * far, take_back_listed() does the same work from the file alone. A mutex guards the notes, while
 * folders are made and removed outside it.
 */
#include "core/created_folders.h"

#include "core/json.h"
#include "core/log_category.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QSaveFile>
#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

namespace torvix {

namespace {

std::filesystem::path fs_path(const QString& path) {
    // UTF-16 keeps names such as Chinese ones intact on Windows, where a narrow string would be
    // read in the code page.
    return std::filesystem::path(path.toStdU16String());
}

QString error_text(const std::error_code& ec, const QString& dir) {
    return QString::fromStdString(ec.message()) + QStringLiteral(": '") +
           QDir::toNativeSeparators(dir) + QLatin1Char('\'');
}

// Counts separators after cleaning: "/out/a/b" gives 3 and "/out/a" gives 2, so a child ranks
// deeper than its parent.
int depth(const QString& path) {
    return static_cast<int>(QDir::cleanPath(path).count(u'/'));
}

// Deepest first, so that a parent emptied by its child's removal goes too.
QStringList deepest_first(QStringList list) {
    std::stable_sort(list.begin(), list.end(),
                     [](const QString& a, const QString& b) { return depth(a) > depth(b); });
    return list;
}

// A folder that is already gone is neither counted nor logged.
int remove_if_empty(const QStringList& folders) {
    int removed = 0;
    for (const QString& dir : deepest_first(folders)) {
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

void remove_list(const QString& list_path) {
    if (!list_path.isEmpty() && QFileInfo::exists(list_path) && !QFile::remove(list_path)) {
        qCWarning(log_core).noquote() << "list of created output folders not deleted:" << list_path;
    }
}

}  // namespace

CreatedFolders::CreatedFolders(QString list_path) : list_path_(std::move(list_path)) {}

// Takes no lock itself: create_for() already holds the mutex, which is not recursive.
void CreatedFolders::save_list() const {
    if (list_path_.isEmpty()) {
        return;
    }
    Json list = Json::array();
    for (const QString& dir : created_) {
        list.push_back(u8(dir));
    }
    QDir().mkpath(QFileInfo(list_path_).absolutePath());
    // QSaveFile replaces the old list only on commit, so a run killed while writing leaves the
    // previous list whole.
    QSaveFile file(list_path_);
    const QByteArray text = QByteArray::fromStdString(list.dump(1));
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit()) {
        qCWarning(log_core).noquote()
            << "list of created output folders not written:" << list_path_ << file.errorString();
    }
}

int CreatedFolders::take_back_listed(const QString& list_path) {
    QFile file(list_path);
    if (list_path.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        return 0;
    }
    // With exceptions off, broken JSON gives a value that is not an array; the list is then
    // dropped with a warning.
    const Json list = Json::parse(file.readAll().toStdString(), nullptr, false);
    file.close();
    QStringList folders;
    if (list.is_array()) {
        for (const Json& entry : list) {
            // A relative entry would resolve against whatever the current directory is now.
            if (entry.is_string() && QDir::isAbsolutePath(qstr(entry.get<std::string>()))) {
                folders.append(qstr(entry.get<std::string>()));
            }
        }
    } else {
        qCWarning(log_core).noquote() << "list of created output folders unreadable:" << list_path;
    }
    // Folders go before the list, so an interruption here leaves the list for another try.
    const int removed = remove_if_empty(folders);
    remove_list(list_path);
    return removed;
}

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
    for (const QString& d : missing) {
        ec.clear();
        // false without an error: it exists already (another encode of this run was first).
        const bool made = std::filesystem::create_directory(fs_path(d), ec);
        // Parents made before the failure stay noted, so remove_empty() can still take them back.
        if (ec) {
            return error_text(ec, d);
        }
        if (made) {
            const QMutexLocker lock(&mutex_);
            created_.append(d);
            save_list();
        }
    }
    if (!std::filesystem::is_directory(fs_path(dir), ec)) {
        return QStringLiteral("Not a directory: '") + QDir::toNativeSeparators(dir) +
               QLatin1Char('\'');
    }
    return std::nullopt;
}

QStringList CreatedFolders::folders() const {
    const QMutexLocker lock(&mutex_);
    return deepest_first(created_);
}

int CreatedFolders::remove_empty() {
    QStringList list;
    {
        // Emptying the notes under the lock means a second call finds nothing to remove.
        const QMutexLocker lock(&mutex_);
        list = created_;
        created_.clear();
        // What stays holds outputs or somebody's files: no later run takes it back either.
        remove_list(list_path_);
    }
    return remove_if_empty(list);
}

}  // namespace torvix
