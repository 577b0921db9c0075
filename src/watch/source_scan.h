#pragma once

#include <QMetaType>
#include <QString>
#include <QStringList>
#include <vector>

namespace torvix {

// A video found under a watched folder, as it was when it was seen.
struct WatchedFile {
    QString path;  // absolute
    // Its folder relative to the parent of the watched folder, with the system's separators
    // ("Cam/2026", "Cam\\2026" on Windows), as the files added to the queue have it.
    QString rel_dir;
    qint64 size = 0;
    qint64 mtime_ms = 0;
};

// Whether a folder is one the program makes for outputs that would otherwise land in their
// sources' folder ("Trip_输出").
bool is_output_container(const QString& dir_name);

// The source videos under `root`, with its subfolders (walk_tree: folder links are not followed,
// names that cannot be read are left out), each folder's in name order: every
// file with a video name except this program's own files: temporary outputs, outputs beside
// their sources ("clip~1.mp4" next to "clip.mov"), anything in an output container folder, and
// anything in or below one of `excluded_dirs` that lies inside `root` (the output folder, the
// contents folder). The
// folders walked are added to `dirs` when it is given.
std::vector<WatchedFile> scan_sources(const QString& root, const QStringList& excluded_dirs,
                                      QStringList* dirs = nullptr);

}  // namespace torvix

Q_DECLARE_METATYPE(torvix::WatchedFile)
