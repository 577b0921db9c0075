/*
 * Lists the source videos under a folder. scan_sources hands walk_tree two callbacks: one receives
 * a folder's files and picks the videos, the other decides whether a subfolder is walked. The
 * program's own products are kept out at both levels: by folder for output containers and excluded
 * paths, by name for partial and finished outputs. Nothing is kept between calls, so size and time
 * are as read during this walk.
 */
#include "watch/source_scan.h"

#include "core/folder_walk.h"
#include "core/normal_path.h"
#include "core/output_paths.h"
#include "core/partial_output.h"
#include "core/profiles.h"
#include "watch/log_category.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <algorithm>

namespace torvix {

bool is_output_container(const QString& dir_name) {
    return dir_name.endsWith(QString::fromUtf8(OUTPUT_CONTAINER_SUFFIX));
}

namespace {

bool excluded(const QString& dir, const QStringList& excluded_dirs) {
    for (const QString& ex : excluded_dirs) {
        // An empty entry stands for no folder and excludes nothing.
        if (!ex.isEmpty() && is_same_or_inside(dir, ex)) {
            return true;
        }
    }
    return false;
}

}  // namespace

std::vector<WatchedFile> scan_sources(const QString& root, const QStringList& excluded_dirs,
                                      QStringList* dirs) {
    std::vector<WatchedFile> found;
    // A root that is missing or is a file gives an empty list and leaves `dirs` untouched.
    if (!QFileInfo(root).isDir()) {
        return found;
    }
    // The same walk as the files added to the queue: links not followed, the same folder
    // names relative to the root's parent, the same names that cannot be read.
    walk_tree(
        root,
        [&](const WalkedFolder& folder) {
            if (dirs != nullptr) {
                dirs->append(folder.path);
            }
            QStringList names;
            for (const QFileInfo& fi : folder.files) {
                if (fi.isFile()) {
                    names.append(fi.fileName());
                }
            }
            // Needs the folder's file names all at once, non-videos too: "clip~1.mp4" counts as an
            // output because of the "clip.mov" beside it.
            const QSet<QString> own = own_outputs_among(names);
            QFileInfoList files = folder.files;
            // Compared by character code, so "B.mp4" comes before "a.mp4". The list is copied
            // because `folder` is const.
            std::sort(files.begin(), files.end(), [](const QFileInfo& a, const QFileInfo& b) {
                return a.fileName() < b.fileName();
            });
            for (const QFileInfo& fi : files) {
                const QString name = fi.fileName();
                if (!fi.isFile() || !is_video_file(name) || is_partial_output_name(name) ||
                    own.contains(name)) {
                    continue;
                }
                found.push_back(WatchedFile{fi.absoluteFilePath(), folder.rel, fi.size(),
                                            fi.lastModified().toMSecsSinceEpoch()});
            }
            // Not UTF-8 (Linux): no QString opens them. Said at each read, so only as a detail.
            for (const WalkedFolder::Unreadable& raw : folder.unreadable) {
                qCDebug(log_watch).noquote()
                    << "a name that cannot be read is left out:"
                    << QDir(folder.path).filePath(QFile::decodeName(raw.name));
            }
        },
        [&](const QFileInfo& dir) {
            return !is_output_container(dir.fileName()) &&
                   !excluded(dir.absoluteFilePath(), excluded_dirs);
        });
    return found;
}

}  // namespace torvix
