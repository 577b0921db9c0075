#include "queue/intake.h"

#include "core/output_paths.h"
#include "core/profiles.h"

#include <QDir>
#include <QFileInfo>
#include <QMetaObject>
#include <QRunnable>

namespace torvix {

namespace {

QString join_parts(const QStringList& parts) {
    return parts.join(QStringLiteral("、"));
}

bool is_dir_link(const QFileInfo& fi) {
#ifdef Q_OS_WIN
    return fi.isSymbolicLink() || fi.isJunction();
#else
    return fi.isSymLink();
#endif
}

}  // namespace

bool _is_video(const QString& path) {
    return is_video_file(QFileInfo(path).fileName());
}

QString _path_key(const QString& path) {
    if (path.isEmpty()) {
        return {};
    }
    return _norm_path(path);
}

QString _path_key_windows(const QString& path, const QString& cwd) {
    if (path.isEmpty()) {
        return {};
    }
    return _norm_path_windows(path, cwd);
}

long long _safe_size(const QString& path) {
    const QFileInfo fi(path);
    if (!fi.isFile()) {
        return 0;
    }
    const qint64 size = fi.size();
    return size > 0 ? size : 0;
}

QString files_message(int added, int dup, int non_video) {
    QStringList parts;
    if (added > 0) {
        parts << QStringLiteral("已加入 %1 个视频").arg(added);
    }
    if (dup > 0) {
        parts << QStringLiteral("%1 个已在列表中").arg(dup);
    }
    if (non_video > 0) {
        parts << QStringLiteral("%1 个非视频已忽略").arg(non_video);
    }
    return join_parts(parts);
}

QString folder_message(int added, int dup) {
    QStringList parts;
    if (added > 0) {
        parts << QStringLiteral("已加入 %1 个视频（来自文件夹）").arg(added);
    }
    if (dup > 0) {
        parts << QStringLiteral("%1 个已在列表中").arg(dup);
    }
    return parts.isEmpty() ? QStringLiteral("这个文件夹里没有找到视频文件") : join_parts(parts);
}

QString nothing_dropped_message() {
    return QStringLiteral("没有识别到可加入的文件（请从资源管理器拖入本地文件或文件夹）");
}

std::vector<IntakeEntry> walk_folder(const QString& dir, const std::atomic<bool>& abort) {
    std::vector<IntakeEntry> found;
    const QString root = QDir::cleanPath(QFileInfo(dir).absoluteFilePath());
    QDir base(root);
    base.cdUp();  // a drive root stays itself: its files then have an empty rel_dir
    const QDir::Filters filters =
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System;

    // Depth first with a stack, each folder's files before its subfolders' (top-down).
    std::vector<QString> stack{root};
    while (!stack.empty() && !abort.load(std::memory_order_relaxed)) {
        const QString current = stack.back();
        stack.pop_back();
        const QDir d(current);
        if (!d.isReadable()) {
            continue;
        }
        QString rel = base.relativeFilePath(current);
        rel = rel == u"." ? QString() : QDir::toNativeSeparators(rel);
        std::vector<QString> subdirs;
        const QFileInfoList entries = d.entryInfoList(filters, QDir::NoSort);
        for (const QFileInfo& fi : entries) {
            if (fi.isDir()) {
                if (!is_dir_link(fi)) {
                    subdirs.push_back(fi.absoluteFilePath());
                }
                continue;
            }
            if (!is_video_file(fi.fileName())) {
                continue;
            }
            const qint64 size = fi.isFile() ? fi.size() : 0;
            found.push_back({fi.filePath(), rel, size > 0 ? size : 0, true});
        }
        for (auto it = subdirs.rbegin(); it != subdirs.rend(); ++it) {
            stack.push_back(*it);
        }
    }
    return found;
}

DropSplit classify_paths(const QStringList& paths) {
    DropSplit split;
    for (const QString& path : paths) {
        if (path.isEmpty()) {
            continue;
        }
        const QFileInfo fi(path);
        if (fi.isDir()) {
            split.folders << path;
        } else if (fi.exists() || fi.isSymLink()) {
            split.files << path;
        }
    }
    return split;
}

QStringList local_paths(const QList<QUrl>& urls) {
    QStringList paths;
    for (const QUrl& url : urls) {
        const QString local = url.toLocalFile();
        if (!local.isEmpty()) {
            paths << local;
        }
    }
    return paths;
}

Intake::Intake(TaskList& tasks, Hooks hooks, QObject* parent)
    : QObject(parent),
      tasks_(tasks),
      hooks_(std::move(hooks)),
      abort_(std::make_shared<std::atomic<bool>>(false)) {
    // One reader thread: requests are read and delivered strictly in the order they came.
    reader_.setMaxThreadCount(1);
    reader_.setObjectName(QStringLiteral("intake"));
}

Intake::~Intake() {
    shutdown();
}

void Intake::shutdown() {
    abort_->store(true);
    reader_.clear();
    reader_.waitForDone();
}

void Intake::add_files(const QStringList& paths) {
    submit([paths] {
        Batch batch;
        batch.entries.reserve(static_cast<size_t>(paths.size()));
        for (const QString& path : paths) {
            const bool video = _is_video(path);
            batch.entries.push_back({path, QString(), video ? _safe_size(path) : 0, video});
        }
        return batch;
    });
}

void Intake::add_folder(const QString& dir) {
    std::shared_ptr<std::atomic<bool>> abort = abort_;
    submit([dir, abort] {
        Batch batch;
        batch.folder = true;
        batch.entries = walk_folder(dir, *abort);
        return batch;
    });
}

void Intake::submit(std::function<Batch()> scan) {
    if (abort_->load()) {
        return;
    }
    ++pending_;
    std::shared_ptr<std::atomic<bool>> abort = abort_;
    reader_.start([this, scan = std::move(scan), abort] {
        Batch batch;
        try {
            batch = scan();
        } catch (...) {
            batch.entries.clear();
        }
        if (abort->load()) {
            return;
        }
        // Posted to the GUI thread in reading order; the owner waits for this thread before it
        // goes, and a posted call to a destroyed object is dropped.
        QMetaObject::invokeMethod(
            this, [this, batch = std::move(batch)] { apply(batch); }, Qt::QueuedConnection);
    });
}

QSet<QString> Intake::_existing_keys() const {
    QSet<QString> keys;
    keys.reserve(tasks_.size());
    for (const Task& t : tasks_) {
        const QString key = _path_key(t.input_path);
        if (!key.isEmpty()) {
            keys.insert(key);
        }
    }
    return keys;
}

bool Intake::_has_task(const QString& path) const {
    const QString key = _path_key(path);
    if (key.isEmpty()) {
        return false;
    }
    for (const Task& t : tasks_) {
        if (_path_key(t.input_path) == key) {
            return true;
        }
    }
    return false;
}

bool Intake::_add_one(const IntakeEntry& entry, QSet<QString>* known,
                      std::vector<QString>* new_ids) {
    try {
        if (known != nullptr) {
            const QString key = _path_key(entry.path);
            if (key.isEmpty() || known->contains(key)) {
                return false;
            }
            known->insert(key);
        } else if (_has_task(entry.path)) {
            return false;
        }
        Task t = tasks_.make_task(entry.path, entry.rel_dir, entry.size);
        const QString id = t.id;
        tasks_.append(std::move(t));
        if (new_ids != nullptr) {
            new_ids->push_back(id);
        } else if (hooks_.queue_probes) {
            hooks_.queue_probes({id});
        }
        return true;
    } catch (...) {
        return false;
    }
}

void Intake::apply(const Batch& batch) {
    --pending_;
    int added = 0;
    int dup = 0;
    int non_video = 0;
    QSet<QString> keys = _existing_keys();
    std::vector<QString> new_ids;
    for (const IntakeEntry& entry : batch.entries) {
        if (!entry.video) {
            ++non_video;
        } else if (_add_one(entry, &keys, &new_ids)) {
            ++added;
        } else {
            ++dup;
        }
    }
    const bool running = hooks_.running && hooks_.running();
    if (hooks_.list_grew) {
        hooks_.list_grew(added > 0 && tasks_.size() >= 2 && !running);
    }
    if (hooks_.update_status) {
        hooks_.update_status();
    }
    // Probes start after the rows are in place, in list order.
    if (!new_ids.empty() && hooks_.queue_probes) {
        hooks_.queue_probes(new_ids);
    }
    const QString msg = batch.folder ? folder_message(added, dup)
                                     : files_message(added, dup, non_video);
    if (!msg.isEmpty() && hooks_.toast) {
        hooks_.toast(msg);
    }
    if (pending_ == 0) {
        Q_EMIT idle();
    }
}

}  // namespace torvix
