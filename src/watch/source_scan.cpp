#include "watch/source_scan.h"

#include "core/normal_path.h"
#include "core/output_paths.h"
#include "core/partial_output.h"
#include "core/profiles.h"

#include <QDir>
#include <QFileInfo>

namespace torvix {

bool is_output_container(const QString& dir_name) {
    return dir_name.endsWith(QString::fromUtf8(OUTPUT_CONTAINER_SUFFIX));
}

namespace {

bool excluded(const QString& dir, const QStringList& excluded_dirs) {
    for (const QString& ex : excluded_dirs) {
        if (!ex.isEmpty() && is_same_or_inside(dir, ex)) {
            return true;
        }
    }
    return false;
}

void scan_dir(const QString& dir, const QString& rel, const QStringList& excluded_dirs,
              std::vector<WatchedFile>& found, QStringList* dirs) {
    if (dirs != nullptr) {
        dirs->append(dir);
    }
    const QFileInfoList entries = QDir(dir).entryInfoList(
        QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    QStringList names;
    for (const QFileInfo& fi : entries) {
        if (fi.isFile()) {
            names.append(fi.fileName());
        }
    }
    const QSet<QString> own = own_outputs_among(names);
    for (const QFileInfo& fi : entries) {
        const QString name = fi.fileName();
        if (fi.isDir()) {
            if (fi.isSymLink() || fi.isJunction() || is_output_container(name)) {
                continue;
            }
            const QString sub = fi.absoluteFilePath();
            if (!excluded(sub, excluded_dirs)) {
                scan_dir(sub, rel + u'/' + name, excluded_dirs, found, dirs);
            }
            continue;
        }
        if (!fi.isFile() || !is_video_file(name) || is_partial_output_name(name) ||
            own.contains(name)) {
            continue;
        }
        found.push_back(WatchedFile{fi.absoluteFilePath(), rel, fi.size(),
                                    fi.lastModified().toMSecsSinceEpoch()});
    }
}

}  // namespace

std::vector<WatchedFile> scan_sources(const QString& root, const QStringList& excluded_dirs,
                                      QStringList* dirs) {
    std::vector<WatchedFile> found;
    const QFileInfo top(root);
    if (!top.isDir()) {
        return found;
    }
    const QString abs = top.absoluteFilePath();
    const QString name = QDir(abs).isRoot() ? QString() : QDir(abs).dirName();
    scan_dir(abs, name, excluded_dirs, found, dirs);
    return found;
}

}  // namespace torvix
