#include "queue/intake.h"

#include "core/folder_walk.h"
#include "core/normal_path.h"
#include "core/output_paths.h"
#include "core/profiles.h"
#include "platform/file_names.h"
#include "queue/log_category.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMetaObject>
#include <QRunnable>
#include <exception>

namespace torvix {

bool is_video(const QString& path) {
    return is_video_file(QFileInfo(path).fileName());
}

long long safe_size(const QString& path) {
    const QFileInfo fi(path);
    if (!fi.isFile()) {
        return 0;
    }
    const qint64 size = fi.size();
    return size > 0 ? size : 0;
}

bool is_irregular(const QFileInfo& fi) {
    return fi.exists() && !fi.isFile() && !fi.isDir();
}

std::vector<IntakeEntry> walk_folder(const QString& dir, const std::atomic<bool>& abort,
                                     bool mark_own_outputs) {
    std::vector<IntakeEntry> found;
    walk_tree(
        dir,
        [&](const WalkedFolder& folder) {
            const QString& rel = folder.rel;
            QSet<QString> own;
            if (mark_own_outputs) {
                QStringList names;
                names.reserve(folder.files.size());
                for (const QFileInfo& fi : folder.files) {
                    names << fi.fileName();
                }
                own = own_outputs_among(names);
            }
            for (const QFileInfo& fi : folder.files) {
                if (abort.load(std::memory_order_relaxed)) {
                    break;
                }
                if (!is_video_file(fi.fileName())) {
                    continue;
                }
                if (is_irregular(fi)) {
                    // A pipe, device or socket under a video name (or a link to one): counted,
                    // skipped.
                    found.push_back({fi.filePath(), rel, 0, true, false});
                    continue;
                }
                const qint64 size = fi.isFile() ? fi.size() : 0;
                found.push_back({fi.filePath(), rel, size > 0 ? size : 0, true, true, true,
                                 fi.lastModified().toMSecsSinceEpoch()});
                found.back().own_output = own.contains(fi.fileName());
            }
            // Names that are not UTF-8 (Linux): the listing leaves them out, and no QString
            // could open them; video names are counted, a folder's contents cannot be reached.
            for (const WalkedFolder::Unreadable& raw : folder.unreadable) {
                const QString name = QFile::decodeName(raw.name);
                if (raw.dir) {
                    qCWarning(log_queue).noquote()
                        << "folder name not readable, skipped:" << QDir(folder.path).filePath(name);
                } else if (is_video_file(name)) {
                    found.push_back({QDir(folder.path).filePath(name), rel, 0, true, true, false});
                }
            }
        },
        {}, &abort);
    return found;
}

DropSplit classify_paths(const QStringList& paths) {
    DropSplit split;
    for (const QString& path : paths) {
        if (path.isEmpty()) {
            continue;
        }
        const QFileInfo fi(path);
        // Folders are tested first, since exists() holds for them too. Lost bytes matter only for
        // a path that does not exist: a name that opens is usable whatever characters it holds.
        if (fi.isDir()) {
            split.folders << path;
        } else if (fi.exists()) {
            split.files << path;
        } else if (platform::path_lost_bytes(path)) {
            split.unreadable << path;
        }
    }
    return split;
}

QStringList local_paths(const QList<QUrl>& urls) {
    QStringList paths;
    for (const QUrl& url : urls) {
        QString local = url.toLocalFile();
        if (local.isEmpty()) {
            continue;
        }
        // The name's own bytes, as the URL carries them percent-encoded.
        const QByteArray bytes =
            QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
        // The fully encoded path is plain ASCII, so toLatin1() loses nothing and the decoded bytes
        // are exactly those the URL carried.
        if (!platform::name_bytes_representable(bytes)) {
            local = QFile::decodeName(bytes);
        }
        paths << local;
    }
    return paths;
}

Intake::Intake(TaskList& tasks, const RunState& run, const BatchOptions& options, QObject* parent)
    : QObject(parent),
      tasks_(tasks),
      run_(run),
      options_(options),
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
    reading_ = 0;
    received_.clear();
    applying_.reset();
    request_ = {};
}

// Mixes units: a request counts once while being read, then once per batch. A drop of two folders
// goes from 1 to 2 when its scan arrives.
int Intake::pending() const {
    return reading_ + static_cast<int>(received_.size()) + (applying_ ? 1 : 0);
}

namespace {

// Whether `path` is one of this program's outputs beside its source; each folder is listed once
// per request.
bool own_output_file(const QString& path, QHash<QString, QSet<QString>>& own_by_folder) {
    const QFileInfo fi(path);
    const QString folder = fi.absolutePath();
    auto it = own_by_folder.find(folder);
    if (it == own_by_folder.end()) {
        const QStringList names =
            QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::NoSort);
        it = own_by_folder.insert(folder, own_outputs_among(names));
    }
    return it->contains(fi.fileName());
}

std::vector<IntakeEntry> scan_files(const QStringList& paths, const std::atomic<bool>& abort,
                                    bool mark_own_outputs) {
    std::vector<IntakeEntry> entries;
    entries.reserve(static_cast<size_t>(paths.size()));
    QHash<QString, QSet<QString>> own_by_folder;
    for (const QString& path : paths) {
        if (abort.load(std::memory_order_relaxed)) {
            break;
        }
        const bool video = is_video(path);
        const QFileInfo fi(path);
        const bool regular = !video || !is_irregular(fi);
        entries.push_back({path, QString(), video ? safe_size(path) : 0, video, regular, true,
                           video && fi.isFile() ? fi.lastModified().toMSecsSinceEpoch() : 0});
        entries.back().own_output =
            mark_own_outputs && video && regular && own_output_file(path, own_by_folder);
    }
    return entries;
}

}  // namespace

bool Intake::skip_own_outputs() const {
    return options_.skip_compressed;
}

void Intake::add_files(const QStringList& paths) {
    submit([paths, skip = skip_own_outputs()](const std::atomic<bool>& abort) {
        return std::vector<Batch>{{Kind::Files, scan_files(paths, abort, skip)}};
    });
}

void Intake::add_folder(const QString& dir) {
    submit([dir, skip = skip_own_outputs()](const std::atomic<bool>& abort) {
        return std::vector<Batch>{{Kind::Folder, walk_folder(dir, abort, skip)}};
    });
}

void Intake::add_paths(const QStringList& paths) {
    submit([paths, skip = skip_own_outputs()](const std::atomic<bool>& abort) {
        const DropSplit split = classify_paths(paths);
        std::vector<Batch> batches;
        if (split.files.isEmpty() && split.folders.isEmpty() && split.unreadable.isEmpty()) {
            batches.push_back({Kind::Nothing, {}});
            return batches;
        }
        // The parts are applied one by one; the request's message counts them all.
        if (!split.files.isEmpty() || !split.unreadable.isEmpty()) {
            std::vector<IntakeEntry> entries = scan_files(split.files, abort, skip);
            for (const QString& path : split.unreadable) {
                entries.push_back({path, QString(), 0, true, true, false});
            }
            batches.push_back({Kind::Files, std::move(entries)});
        }
        for (const QString& folder : split.folders) {
            batches.push_back({Kind::Folder, walk_folder(folder, abort, skip)});
        }
        for (Batch& b : batches) {
            b.ends_request = &b == &batches.back();
        }
        return batches;
    });
}

void Intake::submit(Scan scan) {
    if (abort_->load()) {
        return;
    }
    // Counted before the task starts, so pending() covers the request at once. The matching
    // decrement is in receive().
    ++reading_;
    std::shared_ptr<std::atomic<bool>> abort = abort_;
    reader_.start([this, scan = std::move(scan), abort] {
        std::vector<Batch> batches;
        // An exception must not leave a pool thread, as that would end the program. A failed scan
        // still delivers an empty result; otherwise reading_ would stay above zero and idle()
        // would never come.
        try {
            batches = scan(*abort);
        } catch (const std::exception& e) {
            qCWarning(log_queue) << "reading the dropped paths failed:" << e.what();
            batches.clear();
        } catch (...) {
            // `scan` is the caller's reader of the dropped paths and may throw anything; the reader
            // thread must not end.
            qCWarning(log_queue) << "reading the dropped paths failed: unknown exception";
            batches.clear();
        }
        if (abort->load()) {
            return;
        }
        // Posted to the GUI thread in reading order; the owner waits for this thread before it
        // goes, and a posted call to a destroyed object is dropped.
        QMetaObject::invokeMethod(
            this, [this, batches = std::move(batches)]() mutable { receive(std::move(batches)); },
            Qt::QueuedConnection);
    });
}

void Intake::receive(std::vector<Batch> batches) {
    if (abort_->load()) {
        return;
    }
    --reading_;
    for (Batch& b : batches) {
        received_.push_back(std::move(b));
    }
    if (pending() == 0) {
        forget_keys();
        Q_EMIT idle();
        return;
    }
    schedule_pump();
}

// Keeps at most one pass posted. The queued call lets the event loop handle input and painting
// between chunks.
void Intake::schedule_pump() {
    if (!pump_scheduled_) {
        pump_scheduled_ = true;
        QMetaObject::invokeMethod(this, &Intake::pump, Qt::QueuedConnection);
    }
}

void Intake::pump() {
    pump_scheduled_ = false;
    if (abort_->load()) {
        return;
    }
    if (!applying_) {
        if (received_.empty()) {
            return;
        }
        // Assigned, not emplaced: clang cannot default-construct a nested aggregate through
        // optional<> inside its enclosing class.
        applying_ = Applying{};
        applying_->batch = std::move(received_.front());
        received_.pop_front();
        tasks_.reserve(tasks_.size() + static_cast<int>(applying_->batch.entries.size()));
    }
    Applying& a = *applying_;
    // The keys are taken afresh when the list changed since the last pass: the user may have
    // removed (or removed and added) rows in between.
    if (known_revision_ != tasks_.revision()) {
        known_ = existing_keys();
    }
    QSet<QString>& known = known_;
    std::vector<Task> made;
    const std::vector<IntakeEntry>& entries = a.batch.entries;
    for (size_t budget = APPLY_CHUNK; a.next < entries.size() && budget > 0; ++a.next, --budget) {
        const IntakeEntry& entry = entries[a.next];
        if (!entry.readable) {
            ++a.unreadable;
        } else if (!entry.video) {
            ++a.non_video;
        } else if (!entry.regular) {
            ++a.irregular;
        } else if (entry.own_output) {
            ++a.own_outputs;
        } else if (make_one(entry, known, made)) {
            ++a.added;
            a.new_ids.push_back(made.back().id);
        } else {
            ++a.dup;
        }
    }
    tasks_.append_all(std::move(made));
    known_revision_ = tasks_.revision();
    if (a.next >= entries.size()) {
        Applying done = std::move(a);
        applying_.reset();
        finish(done);
    } else {
        Q_EMIT list_grew(false);  // show the rows so far; the sort comes at the end
    }
    if (applying_ || !received_.empty()) {
        schedule_pump();
    }
}

void Intake::forget_keys() {
    known_ = {};
    known_revision_.reset();
}

QSet<QString> Intake::existing_keys() const {
    QSet<QString> keys;
    keys.reserve(tasks_.size());
    for (const Task& t : tasks_) {
        const QString key = normal_path(t.input_path);
        if (!key.isEmpty()) {
            keys.insert(key);
        }
    }
    return keys;
}

bool Intake::make_one(const IntakeEntry& entry, QSet<QString>& known, std::vector<Task>& made) {
    try {
        const QString key = normal_path(entry.path);
        if (key.isEmpty() || known.contains(key)) {
            return false;
        }
        // The id counts the records ahead of this one, those of this pass included.
        made.push_back(tasks_.make_task(entry.path, entry.rel_dir, entry.size,
                                        tasks_.size() + static_cast<int>(made.size())));
        made.back().source_mtime = entry.mtime_ms;
        known.insert(key);
        return true;
    } catch (const std::exception& e) {
        qCWarning(log_queue).noquote() << "not added:" << entry.path << "-" << e.what();
        return false;
    } catch (...) {
        // Only allocation failures are expected (above); one file that cannot be added must not
        // stop the rest.
        qCWarning(log_queue).noquote() << "not added:" << entry.path << "- unknown exception";
        return false;
    }
}

void Intake::finish(Applying& done) {
    if (done.batch.kind == Kind::Nothing) {
        Q_EMIT notice(notice_of(NoticeKind::NothingDropped));
        if (pending() == 0) {
            Q_EMIT idle();
        }
        return;
    }
    const std::vector<QString>& new_ids = done.new_ids;
    const bool running = run_.running.load();
    Q_EMIT list_grew(done.added > 0 && tasks_.size() >= 2 && !running);
    Q_EMIT counts_changed();
    // Probes start after the rows are in place, in the order the files came.
    if (!new_ids.empty()) {
        Q_EMIT probes_wanted(new_ids);
    }
    IntakeCounts& c = request_;
    const bool folder = done.batch.kind == Kind::Folder;
    c.added += done.added;
    c.from_folders += folder ? done.added : 0;
    c.dup += done.dup;
    c.non_video += done.non_video;
    c.irregular += done.irregular;
    c.unreadable += done.unreadable;
    c.own_outputs += done.own_outputs;
    (folder ? c.folders : c.file_parts) += 1;
    if (done.batch.ends_request) {
        Notice n = notice_of(NoticeKind::IntakeRequest);
        n.intake = c;
        request_ = {};  // `c` with it
        const IntakeCounts& got = n.intake;
        // Loose files that added, repeated and ignored nothing have nothing to say.
        if (got.folders > 0 ||
            got.added + got.dup + got.non_video + got.irregular + got.unreadable + got.own_outputs >
                0) {
            Q_EMIT notice(n);
        }
    }
    if (pending() == 0) {
        forget_keys();
        Q_EMIT idle();
    }
}

}  // namespace torvix
