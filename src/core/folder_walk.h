#pragma once

#include <QByteArray>
#include <QFileInfo>
#include <QString>
#include <atomic>
#include <functional>
#include <vector>

namespace torvix {

// One folder met on a walk of a tree.
struct WalkedFolder {
    QString path;  // absolute
    // The folder relative to the parent of the walk's root, with the system's separators
    // ("Trip\Day 1" on Windows), so the root's own name comes first; "" for a drive root.
    QString rel;
    QFileInfoList files;  // what is not a folder (files, links to files, pipes), unsorted
    // Names that are not UTF-8 (Linux): no QString can open them, so they are only named.
    struct Unreadable {
        QByteArray name;
        bool dir = false;
    };
    std::vector<Unreadable> unreadable;
};

// The one walk of a folder tree, for the files added to the queue and a watch folder alike:
// depth first, each folder handed to `visit` before its subfolders are walked (top-down);
// folder links and junctions are never followed, folders that cannot be read are skipped, and
// a subfolder is walked only when `enter` (when given) says yes. Stops when `abort` is set.
void walk_tree(const QString& root, const std::function<void(const WalkedFolder&)>& visit,
               const std::function<bool(const QFileInfo& dir)>& enter = {},
               const std::atomic<bool>* abort = nullptr);

}  // namespace torvix
