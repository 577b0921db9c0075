#pragma once

#include "watch/folder_watcher.h"
#include "watch/ledger.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <optional>

namespace torvix {

// A watch folder with its ledger: hands out each source video that has settled and is not done
// already, and writes down what came of it. What the program writes itself (the outputs of this
// run, planned or kept, and every output the ledger names) is never handed out, even when the
// output rules put it inside the watched folder.
class WatchSession : public QObject {
    Q_OBJECT
public:
    WatchSession(const QString& root, Ledger& ledger, WatchOptions options,
                 WatchClock clock = steady_clock_ms(), QObject* parent = nullptr);

    void start();
    // An output this run is about to write (or has written): never a source.
    void note_output(const QString& path);
    // A file handed out whose encode begins, its output planned at `output`: written to the
    // ledger (see Ledger::recover).
    std::optional<QString> started(const WatchedFile& file, const QString& output);
    // What came of a file handed out: written to the ledger. `output` is the file kept ("" when
    // none was). A failure is written too, so a later run knows, but it is tried again then.
    std::optional<QString> finished(const WatchedFile& file, const QString& output, bool done,
                                    const QString& reason = {});

    FolderWatcher& watcher() { return watcher_; }
    // How many done versions are remembered as told (a test seam).
    qsizetype told_count() const { return told_.size(); }

Q_SIGNALS:
    void wanted(const torvix::WatchedFile& file);
    // A source left out because the ledger has it done as it is, told once a version.
    void done_before(const torvix::WatchedFile& file);

private:
    bool skip(const WatchedFile& file);

    Ledger& ledger_;
    FolderWatcher watcher_;
    QSet<QString> outputs_;     // path keys of this run's outputs
    QSet<QString> told_;        // the file version key of each done_before()
    QSet<QString> still_done_;  // ... of those left out since the last full read
};

}  // namespace torvix
