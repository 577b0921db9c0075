/*
 * Joins a folder watcher to the ledger. The watcher asks skip() about a file, and its ready signal
 * is passed on as wanted(); started() and finished() then write the ledger that later skip() calls
 * consult. Outputs are remembered by normalised path, done sources by path, size and time, so a
 * rewritten source counts as new.
 */
#include "watch/watch_session.h"

#include "core/normal_path.h"
#include "watch/log_category.h"

namespace torvix {

WatchSession::WatchSession(const QString& root, Ledger& ledger, WatchOptions options,
                           WatchClock clock, QObject* parent)
    : QObject(parent), ledger_(ledger), watcher_(root, std::move(options), std::move(clock)) {
    watcher_.set_skip([this](const WatchedFile& f) { return skip(f); });
    connect(&watcher_, &FolderWatcher::ready, this, &WatchSession::wanted);
    // Only the versions still in the folder are remembered, so a file done long ago and gone, or
    // each version of one rewritten again and again, is not kept for the life of the watch.
    connect(&watcher_, &FolderWatcher::rescanned, this, [this] {
        // With A and B told but only B left out since the last full read, A is forgotten, and
        // would be told again if it came back.
        told_.intersect(still_done_);
        still_done_.clear();
    });
}

void WatchSession::start() {
    watcher_.start();
}

void WatchSession::note_output(const QString& path) {
    outputs_.insert(normal_path(path));
}

bool WatchSession::skip(const WatchedFile& file) {
    const QString key = normal_path(file.path);
    if (outputs_.contains(key) || ledger_.is_output(file.path)) {
        return true;
    }
    // recover() is asked only when the ledger does not have this version as done; if both say no,
    // the file is wanted.
    if (!ledger_.is_done(file.path, file.size, file.mtime_ms) &&
        !ledger_.recover(file.path, file.size, file.mtime_ms)) {
        return false;
    }
    const QString version = file_version_key(file.path, file.size, file.mtime_ms);
    // Noted on every pass, told or not: otherwise the next rescanned would drop the version from
    // told_ and it would be announced again.
    still_done_.insert(version);
    if (!told_.contains(version)) {
        told_.insert(version);
        Q_EMIT done_before(file);
    }
    return true;
}

std::optional<QString> WatchSession::started(const WatchedFile& file, const QString& output) {
    // Noted before the ledger is written, so this run leaves the output out even if that write
    // fails.
    if (!output.isEmpty()) {
        note_output(output);
    }
    std::optional<QString> error = ledger_.record(
        LedgerRecord{file.path, file.size, file.mtime_ms, output, LedgerResult::Started, {}});
    if (error) {
        qCWarning(log_watch).noquote() << "the ledger cannot be written:" << *error;
    }
    return error;
}

std::optional<QString> WatchSession::finished(const WatchedFile& file, const QString& output,
                                              bool done, const QString& reason) {
    if (!output.isEmpty()) {
        note_output(output);
    }
    LedgerRecord r{file.path,
                   file.size,
                   file.mtime_ms,
                   output,
                   done ? LedgerResult::Done : LedgerResult::Failed,
                   done ? QString() : reason};
    std::optional<QString> error = ledger_.record(r);
    if (error) {
        qCWarning(log_watch).noquote() << "the ledger cannot be written:" << *error;
    }
    return error;
}

}  // namespace torvix
