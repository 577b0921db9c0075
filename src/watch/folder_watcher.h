#pragma once

#include "watch/settle.h"
#include "watch/source_scan.h"

#include <QFileSystemWatcher>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <QTimer>
#include <functional>
#include <memory>

namespace torvix {

struct WatchOptions {
    qint64 settle_ms = 3000;       // unchanged this long (and no writer) before a file is taken
    int poll_ms = 1000;            // files not yet settled are looked at again this often
    int rescan_ms = 10000;         // the whole folder is read again this often without notices
    int safety_rescan_ms = 60000;  // ... and this often with them, for what they missed
    bool notifications = true;     // false: rescans only, as on a network share
    QStringList excluded_dirs;     // never read (the output folder, the contents folder)
};

// Watches a folder and its subfolders for source videos that have been finished: reports each
// file once it has settled, once for each size and time it settles at. Change notices from the
// system (QFileSystemWatcher) start a rescan at once where they work; a periodic rescan finds
// what they miss and is the only way on network shares, where notices never come for other
// machines' writes. A folder that disappears (a share unmounted, a disk pulled) is reported
// lost and looked for at each rescan; when it is back it is read again.
class FolderWatcher : public QObject {
    Q_OBJECT
public:
    using Skip = std::function<bool(const WatchedFile& file)>;

    FolderWatcher(QString root, WatchOptions options, WatchClock clock = steady_clock_ms(),
                  QObject* parent = nullptr);
    ~FolderWatcher() override;

    // Files `skip` says yes to are never reported (done already, the program's own outputs).
    void set_skip(Skip skip);
    // What tells whether a file is still open for writing (platform::writer_state unless told
    // otherwise, before start()). It is asked on the reader thread alongside the read of the
    // disk, never on this one: on a stalled share it can hang as long as a read can.
    void set_writer_check(SettleDetector::WriterCheck check);
    // Starts the timers; the first read follows at once in the event loop.
    void start();
    // What a rescan does, at once and on this thread: reads the whole folder and looks at every
    // file not yet settled. (The timer's reads run on a reader thread.)
    void check_now();

    QString root() const { return root_; }
    bool present() const { return present_; }
    // Whether change notices are in use now (false on network shares, or when the system has
    // run out of them).
    bool notifying() const;
    // How many file versions are remembered as reported or told growing (a test seam): only
    // those of files still in the folder.
    qsizetype remembered() const { return reported_.size() + announced_.size(); }

Q_SIGNALS:
    void ready(const torvix::WatchedFile& file);
    // A file not settled yet was seen with a new size or time (new, or still being written).
    void growing(const torvix::WatchedFile& file);
    void folder_lost();
    void folder_back();
    // A read of the whole folder has been gone through.
    void rescanned();

private:
    // What one read of the disk found: the whole tree, or new looks at the files not settled.
    struct Scan {
        bool full = false;
        bool present = false;
        std::vector<WatchedFile> files;
        QStringList dirs;  // the folders walked (a full read)
        // What the writer check said of each file not settled yet, by path key.
        QHash<QString, platform::WriterState> writers;
    };
    // Reads the disk and asks `writer` about the `pending` files; any thread.
    static Scan read_disk(const QString& root, const QStringList& excluded, bool full,
                          const QStringList& pending, const SettleDetector::WriterCheck& writer);
    QStringList pending_paths() const;
    void apply(const Scan& scan);
    void on_tick();
    void on_changed();
    void mark_rescan();
    void watch_dirs(const QStringList& dirs);
    void drop_notices();
    // Whether a file is left out (reported already, or skipped); forgets it when it is.
    bool passed(const WatchedFile& file);
    bool take(const WatchedFile& file);

    QString root_;
    WatchOptions options_;
    WatchClock clock_;
    SettleDetector settle_;
    Skip skip_;
    SettleDetector::WriterCheck writer_check_ = &platform::writer_state;
    QHash<QString, platform::WriterState> writers_;  // the last read's answers
    std::unique_ptr<QFileSystemWatcher> notices_;
    bool notices_failed_ = false;
    QTimer tick_;
    qint64 next_rescan_ms_ = 0;
    bool dirty_ = true;  // a notice came, or nothing has been read yet
    bool present_ = true;
    bool started_ = false;
    bool reading_ = false;              // a read is on the reader thread
    std::vector<WatchedFile> pending_;  // seen, not settled yet
    QSet<QString> reported_;            // the version key of every report
    QSet<QString> announced_;           // ... and of every look that growing() has told
    // Last, so that it is destroyed first: its destructor waits for a read under way.
    QThreadPool reader_;
};

// Whether `path` lies on a network file system, where change notices miss other machines'
// writes.
bool on_network_share(const QString& path);

}  // namespace torvix
