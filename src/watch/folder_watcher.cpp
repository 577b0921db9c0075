#include "watch/folder_watcher.h"

#include "core/normal_path.h"
#include "watch/log_category.h"

#include <QFileInfo>
#include <QHash>
#include <QPointer>
#include <QStorageInfo>

namespace torvix {

namespace {

QString report_key(const WatchedFile& f) {
    return file_version_key(f.path, f.size, f.mtime_ms);
}

// Whether the file version a report key names is still on the disk as it was.
bool still_there(const QString& key) {
    const QFileInfo fi(key.section(u'\n', 0, 0));
    return fi.isFile() &&
           file_version_key(fi.filePath(), fi.size(), fi.lastModified().toMSecsSinceEpoch()) == key;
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
      // The settle detector goes by what the reader thread found out about writers; a file it
      // has no answer for (new in this read) cannot settle at its first look anyway.
      settle_(clock_, options_.settle_ms, [this](const QString& path) {
          return writers_.value(normal_path(path), platform::WriterState::Unknown);
      }) {
    // Only the excluded folders inside the watched one matter to a scan.
    QStringList inside;
    for (const QString& dir : options_.excluded_dirs) {
        if (!dir.isEmpty() && is_same_or_inside(dir, root_) &&
            normal_path(dir) != normal_path(root_)) {
            inside.append(QFileInfo(dir).absoluteFilePath());
        }
    }
    options_.excluded_dirs = inside;
    reader_.setMaxThreadCount(1);
    tick_.setInterval(options_.poll_ms);
    connect(&tick_, &QTimer::timeout, this, &FolderWatcher::on_tick);
}

FolderWatcher::~FolderWatcher() = default;

void FolderWatcher::set_skip(Skip skip) {
    skip_ = std::move(skip);
}

void FolderWatcher::set_writer_check(SettleDetector::WriterCheck check) {
    writer_check_ = std::move(check);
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
    QTimer::singleShot(0, this, &FolderWatcher::on_tick);
}

FolderWatcher::Scan FolderWatcher::read_disk(const QString& root, const QStringList& excluded,
                                             bool full, const QStringList& pending,
                                             const SettleDetector::WriterCheck& writer) {
    Scan scan;
    scan.full = full;
    scan.present = is_folder(root);
    if (!scan.present) {
        return scan;
    }
    if (full) {
        scan.files = scan_sources(root, excluded, &scan.dirs);
        // A folder taken away between the look above and the listing reads as empty; taken for
        // present, that would forget every file reported so far and report them all again.
        if (!is_folder(root)) {
            Scan gone;
            gone.full = full;
            return gone;
        }
    }
    for (const QString& path : pending) {
        const QFileInfo fi(path);
        if (!fi.isFile()) {
            continue;
        }
        if (!full) {
            scan.files.push_back(
                WatchedFile{path, QString(), fi.size(), fi.lastModified().toMSecsSinceEpoch()});
        }
        if (writer) {
            scan.writers.insert(normal_path(path), writer(path));
        }
    }
    return scan;
}

QStringList FolderWatcher::pending_paths() const {
    QStringList paths;
    paths.reserve(static_cast<qsizetype>(pending_.size()));
    for (const WatchedFile& f : pending_) {
        paths.append(f.path);
    }
    return paths;
}

void FolderWatcher::check_now() {
    // Marked before the read: a notice that comes during it asks for the next one.
    mark_rescan();
    apply(read_disk(root_, options_.excluded_dirs, true, pending_paths(), writer_check_));
}

void FolderWatcher::on_changed() {
    dirty_ = true;
    // A burst of notices (a copy of many files) makes one rescan, at the next tick.
}

void FolderWatcher::on_tick() {
    if (reading_) {
        return;  // the last read is still on the reader thread (a slow share)
    }
    const bool full = dirty_ || clock_() >= next_rescan_ms_ || !present_;
    if (!full && pending_.empty()) {
        return;
    }
    if (full) {
        mark_rescan();
    }
    // The disk is read on the reader thread, so a slow or stalled share never holds up the
    // program's event loop (its progress, its Ctrl+C).
    reading_ = true;
    const QString root = root_;
    const QStringList excluded = options_.excluded_dirs;
    const QStringList pending = pending_paths();
    const SettleDetector::WriterCheck writer = writer_check_;
    QPointer<FolderWatcher> self(this);
    reader_.start([self, root, excluded, full, pending, writer] {
        Scan scan = read_disk(root, excluded, full, pending, writer);
        QMetaObject::invokeMethod(
            self.data(),
            [self, scan = std::move(scan)] {
                if (self) {
                    self->reading_ = false;
                    self->apply(scan);
                }
            },
            Qt::QueuedConnection);
    });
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

void FolderWatcher::mark_rescan() {
    dirty_ = false;
    next_rescan_ms_ = clock_() + (notifying() ? options_.safety_rescan_ms : options_.rescan_ms);
}

bool FolderWatcher::passed(const WatchedFile& f) {
    if (reported_.contains(report_key(f)) || (skip_ && skip_(f))) {
        settle_.forget(f.path);
        return true;
    }
    return false;
}

void FolderWatcher::apply(const Scan& scan) {
    if (!scan.present) {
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
        if (!scan.full) {
            dirty_ = true;  // read it whole at the next tick
        }
    }
    writers_ = scan.writers;
    std::vector<WatchedFile> pending;
    QSet<QString> seen;
    if (scan.full) {
        // Only the versions still in the folder are remembered: a file that grows for hours
        // would otherwise leave a key for every look.
        QSet<QString> present;
        for (const WatchedFile& f : scan.files) {
            present.insert(report_key(f));
        }
        // A key the listing missed is dropped only once its file is really gone or changed: a
        // listing can come back short while the folder is being moved away or back (an unmount,
        // a remount), and forgetting then would report every file again.
        for (auto it = reported_.begin(); it != reported_.end();) {
            if (present.contains(*it) || still_there(*it)) {
                ++it;
            } else {
                it = reported_.erase(it);
            }
        }
        if (started_) {
            watch_dirs(scan.dirs);
        }
        for (const WatchedFile& f : scan.files) {
            seen.insert(normal_path(f.path));
            if (!passed(f)) {
                pending.push_back(f);
            }
        }
    } else {
        // New looks at the files not settled yet, keeping what the full read knew of them.
        QHash<QString, const WatchedFile*> known;
        for (const WatchedFile& f : pending_) {
            known.insert(normal_path(f.path), &f);
        }
        for (const WatchedFile& look : scan.files) {
            const QString key = normal_path(look.path);
            const auto it = known.constFind(key);
            if (it == known.constEnd()) {
                continue;  // taken by a check_now() in the meantime
            }
            WatchedFile f = **it;
            f.size = look.size;
            f.mtime_ms = look.mtime_ms;
            seen.insert(key);
            if (!passed(f)) {
                pending.push_back(std::move(f));
            }
        }
    }
    // Files that went away are forgotten, so one that comes back waits its full time again.
    for (const WatchedFile& old : pending_) {
        if (!seen.contains(normal_path(old.path))) {
            settle_.forget(old.path);
        }
    }
    pending_.clear();
    // Reports may call back in (a slot calling check_now): the list is rebuilt from a copy.
    std::vector<WatchedFile> still;
    for (const WatchedFile& f : pending) {
        if (!take(f)) {
            still.push_back(f);
        }
    }
    pending_ = std::move(still);
    // What growing() told is kept only for the looks of files still not settled.
    QSet<QString> unsettled;
    for (const WatchedFile& f : pending_) {
        unsettled.insert(report_key(f));
    }
    announced_.intersect(unsettled);
    if (scan.full) {
        Q_EMIT rescanned();
    }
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

}  // namespace torvix
