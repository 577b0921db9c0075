/*
 * Walks a folder tree with an explicit stack instead of recursion, handing each readable folder to
 * a callback before its subfolders. The root is walked without asking `enter`, even when it is
 * itself a link.
 */
#include "core/folder_walk.h"

#include "platform/file_names.h"

#include <QDir>

namespace torvix {

namespace {

bool is_dir_link(const QFileInfo& fi) {
#ifdef Q_OS_WIN
    return fi.isSymbolicLink() || fi.isJunction();
#else
    return fi.isSymLink();
#endif
}

bool stopped(const std::atomic<bool>* abort) {
    // Relaxed order is enough, as the flag guards no other data. It is read once per folder, so a
    // listing under way is finished first.
    return abort != nullptr && abort->load(std::memory_order_relaxed);
}

}  // namespace

void walk_tree(const QString& root, const std::function<void(const WalkedFolder&)>& visit,
               const std::function<bool(const QFileInfo& dir)>& enter,
               const std::atomic<bool>* abort) {
    const QString top = QDir::cleanPath(QFileInfo(root).absoluteFilePath());
    QDir base(top);
    base.cdUp();  // a drive root stays itself: its files then have an empty rel
    const QDir::Filters filters =
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System;
    std::vector<QString> stack{top};
    while (!stack.empty() && !stopped(abort)) {
        const QString current = stack.back();
        stack.pop_back();
        const QDir d(current);
        if (!d.isReadable()) {
            continue;
        }
        WalkedFolder folder;
        folder.path = current;
        const QString rel = base.relativeFilePath(current);
        folder.rel = rel == u"." ? QString() : QDir::toNativeSeparators(rel);
        std::vector<QString> subdirs;
        for (const QFileInfo& fi : d.entryInfoList(filters, QDir::NoSort)) {
            if (!fi.isDir()) {
                folder.files.append(fi);
            } else if (!is_dir_link(fi) && (!enter || enter(fi))) {
                subdirs.push_back(fi.absoluteFilePath());
            }
        }
        for (const platform::RawEntry& raw : platform::unrepresentable_entries(current)) {
            folder.unreadable.push_back({raw.name, raw.dir});
        }
        visit(folder);
        // Pushed in reverse so that the stack pops them in listing order.
        for (auto it = subdirs.rbegin(); it != subdirs.rend(); ++it) {
            stack.push_back(*it);
        }
    }
}

}  // namespace torvix
