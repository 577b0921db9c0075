#pragma once

#include "core/batch_options.h"
#include "queue/notice.h"
#include "queue/run_state.h"
#include "queue/task_list.h"

#include <QFileInfo>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <QUrl>
#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace torvix {

// Whether the file name's extension (after the last dot, any case) is an accepted video type.
bool is_video(const QString& path);
// The size of a regular file in bytes; 0 for anything else or when it cannot be read.
long long safe_size(const QString& path);
// Whether an existing path is something other than a regular file (after links): a pipe, a
// device or a socket, which ffmpeg may wait on for ever. A missing path is not.
bool is_irregular(const QFileInfo& fi);

// One file found by a scan, with what the GUI thread needs to make its record.
struct IntakeEntry {
    QString path;
    QString rel_dir;
    long long size = 0;
    bool video = true;
    bool regular = true;      // false: a pipe, device or socket, skipped with its count
    bool readable = true;     // false: a name that lost bytes on the way in, skipped with its count
    qint64 mtime_ms = 0;      // the modification time read with `size` (ms since 1970)
    bool own_output = false;  // this program's output beside its source, skipped with its count
};

// Video files under `dir`, top-down, in the order the file system lists them (pipes, devices and
// sockets under a video name as entries that are not `regular`, video names that cannot be
// read as entries that are not `readable`); directory links
// are not followed and folders that cannot be read are skipped. `rel_dir` is each file's folder
// relative to the parent of `dir`, so the added folder's own name comes first. With
// `mark_own_outputs`, this program's outputs beside their sources are marked `own_output`.
std::vector<IntakeEntry> walk_folder(const QString& dir, const std::atomic<bool>& abort,
                                     bool mark_own_outputs = false);

// A drop or a command line split into files and folders: directories to the folders, regular
// files and anything else that exists to the files, names that cannot be read to `unreadable`,
// the rest skipped; order kept.
struct DropSplit {
    QStringList files;
    QStringList folders;
    QStringList unreadable;
};
DropSplit classify_paths(const QStringList& paths);
// The local file paths of dropped URLs; URLs without one are skipped. A name whose bytes
// cannot be represented keeps its replacement characters, so the intake counts it.
QStringList local_paths(const QList<QUrl>& urls);

// Turns files and folders into task records. Reading the disk (walking folders, file sizes)
// happens on a background thread; requests are served one at a time in the order they came,
// and each one's records are added on the GUI thread against the list as it stands then, so a
// second drop while a large folder is still being read neither loses nor duplicates files.
class Intake : public QObject {
    Q_OBJECT
public:
    // Records are made at most this many per pass of the event loop, so a folder of thousands
    // of videos never holds the window up for long.
    static constexpr size_t APPLY_CHUNK = 1000;

    // `run`: while a batch runs the list is not sorted by name. `options`: its
    // skip_compressed leaves this program's outputs beside their sources ("clip~1.mp4") out,
    // read when a request is made.
    Intake(TaskList& tasks, const RunState& run, const BatchOptions& options,
           QObject* parent = nullptr);
    ~Intake() override;

    void add_files(const QStringList& paths);
    void add_folder(const QString& dir);
    // A drop or the command line: directories go to the folder walk, everything else that exists
    // to the files (in one request, before the folders); nothing usable says so.
    void add_paths(const QStringList& paths);
    // Requests not yet added to the list.
    int pending() const;
    // Stops reading the disk and drops every request not yet added.
    void shutdown();

    // The path keys of every record in the list.
    QSet<QString> existing_keys() const;

Q_SIGNALS:
    // Every request so far has been added.
    void idle();
    // Rows joined the list: sort it by name (`sort`), or just show the rows.
    void list_grew(bool sort);
    // New records whose files want probing, in the order they came.
    void probes_wanted(const std::vector<QString>& ids);
    // A part of a request was added: the counts the status bar shows changed.
    void counts_changed();
    // What a request did, for the user.
    void notice(const torvix::Notice& n);

private:
    enum class Kind { Files, Folder, Nothing };
    struct Batch {
        Kind kind = Kind::Files;
        std::vector<IntakeEntry> entries;
        bool ends_request = true;  // the last part of its request: its message is due
    };
    // A batch being turned into records, a chunk per pass; each chunk joins the list at once,
    // and the batch ends with the sort, the probes and its message.
    struct Applying {
        Batch batch;
        size_t next = 0;
        int added = 0;
        int dup = 0;
        int non_video = 0;
        int irregular = 0;
        int unreadable = 0;
        int own_outputs = 0;
        std::vector<QString> new_ids;
    };
    bool skip_own_outputs() const;
    using Scan = std::function<std::vector<Batch>(const std::atomic<bool>& abort)>;
    void submit(Scan scan);
    void receive(std::vector<Batch> batches);
    void schedule_pump();
    void pump();
    // Makes the record of one entry, unless its key is empty or known; false when it was not.
    bool make_one(const IntakeEntry& entry, QSet<QString>& known, std::vector<Task>& made);
    void finish(Applying& done);

    TaskList& tasks_;
    // The path keys of the list's rows while requests are applied, and the list's revision when
    // they were last in step with it: a pass takes them afresh only when rows came or went
    // otherwise (the user removed some in between), not on every pass of a large add.
    QSet<QString> known_;
    std::optional<quint64> known_revision_;
    // Every request is in: the keys go until the next one.
    void forget_keys();
    const RunState& run_;
    const BatchOptions& options_;
    QThreadPool reader_;
    std::shared_ptr<std::atomic<bool>> abort_;
    std::deque<Batch> received_;
    std::optional<Applying> applying_;
    IntakeCounts request_;  // the parts of the current request applied so far
    bool pump_scheduled_ = false;
    int reading_ = 0;  // requests still on the reader thread
};

}  // namespace torvix
