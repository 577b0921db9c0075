/*
 * Derives the program's file locations from one shared pair, the program root and the layout.
 * configure_paths() sets the pair; if a query comes first, that query detects and stores it, and a
 * later configure_paths() replaces it. The contents paths are rebuilt from the pair on every call,
 * so a path kept from before a change goes stale.
 */
#include "core/app_paths.h"

#include "core/app_info.h"
#include "platform/desktop_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <optional>

namespace torvix {

namespace {

struct PathState {
    QString root;
    Layout layout = Layout::Installed;
};

QMutex g_paths_lock;
std::optional<PathState> g_paths;

// Returns a copy, so callers can use it after the lock is released.
PathState current_state() {
    QMutexLocker lock(&g_paths_lock);
    if (!g_paths) {
        // Qt needs a QCoreApplication for this, so a query made before one exists must follow
        // configure_paths().
        const QString exe_dir = QCoreApplication::applicationDirPath();
        g_paths = PathState{QDir(exe_dir).absolutePath(), detect_layout(exe_dir)};
    }
    return *g_paths;
}

}  // namespace

Layout detect_layout(const QString& exe_dir) {
    // Only exactly "1" or "0" counts; unset, empty or "true" falls through to the marker file.
    const QByteArray forced = qgetenv("TORVIX_DEV_RUN");
    if (forced == "1") {
        return Layout::Development;
    }
    if (forced == "0") {
        return Layout::Installed;
    }
    return QFileInfo(QDir(exe_dir).filePath(DEV_RUN_MARKER)).isFile() ? Layout::Development
                                                                      : Layout::Installed;
}

void configure_paths(const QString& program_root, Layout layout) {
    QMutexLocker lock(&g_paths_lock);
    g_paths = PathState{QDir(program_root).absolutePath(), layout};
}

QString app_dir() {
    return current_state().root;
}

Layout current_layout() {
    return current_state().layout;
}

QString contents_dir() {
    // One snapshot keeps root and layout from the same configure_paths() call; two separate
    // queries could mix them.
    const PathState st = current_state();
    if (st.layout == Layout::Development) {
        return st.root;
    }
    return QDir(st.root).filePath(CONTENTS_DIR_NAME);
}

QString settings_path() {
    return QDir(contents_dir()).filePath("settings.json");
}

QString queue_path() {
    return QDir(contents_dir()).filePath("queue.json");
}

QString crash_log_path() {
    return QDir(contents_dir()).filePath("crash.log");
}

QString log_path() {
    return QDir(contents_dir()).filePath("torvix.log");
}

QString created_folders_path() {
    return QDir(contents_dir()).filePath("created_folders.json");
}

QString legacy_settings_path() {
    return QDir(app_dir()).filePath("settings.json");
}

QString desktop_dir() {
    if (const auto shell = platform::shell_desktop_folder()) {
        return *shell;
    }
    const QDir home(QDir::homePath());
    for (const char* name : {"Desktop", "桌面"}) {
        const QString candidate = home.filePath(QString::fromUtf8(name));
        if (QFileInfo(candidate).isDir()) {
            return candidate;
        }
    }
    return home.absolutePath();
}

QString resolve_output_dir(const BatchOptions& o) {
    // A folder that is set but empty counts as none.
    return o.output_dir && !o.output_dir->isEmpty() ? *o.output_dir : desktop_dir();
}

}  // namespace torvix
