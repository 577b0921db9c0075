#include "watch/folder_watcher.h"

#include "core/normal_path.h"
#include "watch/log_category.h"

#include <QFileInfo>
#include <QStorageInfo>

namespace torvix {

namespace {

QString report_key(const WatchedFile& f) {
    return normal_path(f.path) + u'\n' + QString::number(f.size) + u'\n' +
           QString::number(f.mtime_ms);
}

bool is_folder(const QString& path) {
    return QFileInfo(path).isDir();
}

}  // namespace

bool on_network_share(const QString& path) {
    if (path.startsWith(QStringLiteral("\\\\")) || path.startsWith(QStringLiteral("//"))) {
        return true;
    }
    const QByteArray type = QStorageInfo(path).fileSystemType().toLower();
    static const char* const network[] = {
        "nfs", "nfs4", "cifs",      "smb3",           "smbfs", "fuse.sshfs", "9p",
        "afs", "ceph", "glusterfs", "fuse.glusterfs", "davfs", "fuse.rclone"};
    for (const char* t : network) {
        if (type == t) {
            return true;
        }
    }
    return false;
}

FolderWatcher::FolderWatcher(QString root, WatchOptions options, WatchClock clock, QObject* parent)
    : QObject(parent),
      root_(QFileInfo(root).absoluteFilePath()),
      options_(std::move(options)),
      clock_(std::move(clock)),
      settle_(clock_, options_.settle_ms) {
    // Only the excluded folders inside the watched one matter to a scan.
    QStringList inside;
    for (const QString& dir : options_.excluded_dirs) {
        if (!dir.isEmpty() && is_same_or_inside(dir, root_) &&
            normal_path(dir) != normal_path(root_)) {
            inside.append(QFileInfo(dir).absoluteFilePath());
        }
    }
    options_.excluded_dirs = inside;
    tick_.setInterval(options_.poll_ms);
    connect(&tick_, &QTimer::timeout, this, &FolderWatcher::on_tick);
}

FolderWatcher::~FolderWatcher() = default;

void FolderWatcher::set_skip(Skip skip) {
    skip_ = std::move(skip);
}

bool FolderWatcher::notifying() const {
    return notices_ != nullptr && !notices_failed_;
}

void FolderWatcher::start() {
    if (options_.notifications && !on_network_share(root_)) {
        notices_ = std::make_unique<QFileSystemWatcher>();
        connect(notices_.get(), &QFileSystemWatcher::directoryChanged, this,
                &FolderWatcher::on_changed);
    } else {
        qCInfo(log_watch).noquote() << "watching by rescans only:" << root_;
    }
    started_ = true;
    tick_.start();
    // The first read happens in the event loop, after the caller has said what it watches.
    QTimer::singleShot(0, this, &FolderWatcher::check_now);
}

void FolderWatcher::check_now() {
    rescan();
    look_at_pending();
}

void FolderWatcher::on_changed() {
    dirty_ = true;
    // A burst of notices (a copy of many files) makes one rescan, at the next tick.
}

void FolderWatcher::on_tick() {
    const qint64 now = clock_();
    if (dirty_ || now >= next_rescan_ms_ || !present_) {
        rescan();
    }
    look_at_pending();
}

void FolderWatcher::drop_notices() {
    if (notices_ != nullptr) {
        const QStringList dirs = notices_->directories();
        if (!dirs.isEmpty()) {
            notices_->removePaths(dirs);
        }
    }
}

void FolderWatcher::watch_dirs(const QStringList& dirs) {
    if (notices_ == nullptr) {
        return;
    }
    QSet<QString> wanted(dirs.begin(), dirs.end());
    const QStringList have = notices_->directories();
    QStringList gone;
    for (const QString& d : have) {
        if (!wanted.remove(d)) {
            gone.append(d);
        }
    }
    if (!gone.isEmpty()) {
        notices_->removePaths(gone);
    }
    if (wanted.isEmpty()) {
        return;
    }
    const QStringList failed = notices_->addPaths(QStringList(wanted.begin(), wanted.end()));
    if (!failed.isEmpty() && !notices_failed_) {
        // Out of notices (the system's limit on watched folders): the rescans carry on alone.
        qCWarning(log_watch).noquote()
            << failed.size() << "folders cannot be watched for changes; rescanning";
        notices_failed_ = true;
    }
}

void FolderWatcher::rescan() {
    const qint64 now = clock_();
    dirty_ = false;
    next_rescan_ms_ = now + (notifying() ? options_.safety_rescan_ms : options_.rescan_ms);
    if (!is_folder(root_)) {
        if (present_) {
            present_ = false;
            pending_.clear();
            settle_.clear();
            drop_notices();
            qCWarning(log_watch).noquote() << "the watched folder is gone:" << root_;
            Q_EMIT folder_lost();
        }
        return;
    }
    if (!present_) {
        present_ = true;
        qCInfo(log_watch).noquote() << "the watched folder is back:" << root_;
        Q_EMIT folder_back();
    }
    QStringList dirs;
    std::vector<WatchedFile> found = scan_sources(root_, options_.excluded_dirs, &dirs);
    if (started_) {
        watch_dirs(dirs);
    }
    std::vector<WatchedFile> pending;
    QSet<QString> seen;
    for (WatchedFile& f : found) {
        seen.insert(normal_path(f.path));
        if (reported_.contains(report_key(f)) || (skip_ && skip_(f))) {
            settle_.forget(f.path);
            continue;
        }
        pending.push_back(std::move(f));
    }
    // Files that went away are forgotten, so one that comes back waits its full time again.
    for (const WatchedFile& old : pending_) {
        if (!seen.contains(normal_path(old.path))) {
            settle_.forget(old.path);
        }
    }
    pending_ = std::move(pending);
}

bool FolderWatcher::take(const WatchedFile& file) {
    if (!settle_.settled(file.path, FileLook{file.size, file.mtime_ms})) {
        if (!announced_.contains(report_key(file))) {
            announced_.insert(report_key(file));
            Q_EMIT growing(file);
        }
        return false;
    }
    settle_.forget(file.path);
    reported_.insert(report_key(file));
    Q_EMIT ready(file);
    return true;
}

void FolderWatcher::look_at_pending() {
    std::vector<WatchedFile> still;
    // Reports may change the list (a slot calling check_now): work on a copy.
    const std::vector<WatchedFile> now = pending_;
    for (WatchedFile f : now) {
        const QFileInfo fi(f.path);
        if (!fi.isFile()) {
            settle_.forget(f.path);
            continue;
        }
        f.size = fi.size();
        f.mtime_ms = fi.lastModified().toMSecsSinceEpoch();
        if (reported_.contains(report_key(f)) || (skip_ && skip_(f))) {
            settle_.forget(f.path);
            continue;
        }
        if (!take(f)) {
            still.push_back(std::move(f));
        }
    }
    pending_ = std::move(still);
}

}  // namespace torvix
