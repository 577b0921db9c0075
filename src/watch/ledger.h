#pragma once

#include <QHash>
#include <QLockFile>
#include <QSet>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace torvix {

// How one file's turn ended, as the ledger keeps it.
// Started: its encode began, the output planned at `output`; a record of its end follows.
enum class LedgerResult { Done, Failed, Started };

// One file the program has had its turn at: the source as it was then (size and modification
// time), what came of it and where the output went.
struct LedgerRecord {
    QString path;         // the source, absolute
    qint64 size = 0;      // bytes, when it was taken
    qint64 mtime_ms = 0;  // its modification time then, ms since 1970
    QString output;       // the output kept, "" when none was
    LedgerResult result = LedgerResult::Done;
    QString reason;  // a failure's kind, "" when done
};

// The record of the files already done, kept in a folder of the contents folder so that a
// watch folder or a share of a list never does a file twice, across restarts too.
//
// Each writer appends to its own file in that folder ("<host>-<role>.jsonl"), one JSON object a
// line, written in one call and never rewritten: a process killed mid-write leaves at most a torn
// last line, which is ignored on reading (unless it is a whole record that lost only its newline)
// and closed off before the next record. Writers never
// share a file, so the shards of a list running at once, even on several machines with one
// contents folder on a share, never write over each other. Reading takes every file there.
class Ledger {
public:
    // Reads every ledger file in `dir` (which need not exist yet); records go to
    // `dir/<host>-<writer>.jsonl`, or the next free name. `writer` is made safe as a file name.
    Ledger(QString dir, const QString& writer);
    ~Ledger();
    Ledger(const Ledger&) = delete;
    Ledger& operator=(const Ledger&) = delete;

    // Reads the folder again, picking up what other writers have added since.
    void reload();

    // Whether `path` was done as it is now (the same size and modification time). A failure
    // does not count: a later run tries the file again. A changed file is done again.
    bool is_done(const QString& path, qint64 size, qint64 mtime_ms) const;
    // Whether `path` is an output some record names.
    bool is_output(const QString& path) const;
    // How many records say `path` was done (any size or time).
    int done_count(const QString& path) const;

    // A file whose encode was started, as it is now, with no record of its end, and whose planned
    // output is in place with the source's modification time (an output gets it before it is
    // moved into place): the run was killed after the output was kept and before it was written
    // down. Written down now as done, and true; false for anything else (the file is done again).
    bool recover(const QString& path, qint64 size, qint64 mtime_ms);

    // Appends one record; nothing on success, else the system's reason.
    std::optional<QString> record(const LedgerRecord& r);

    // Every record read or written, oldest first within each file.
    const std::vector<LedgerRecord>& records() const { return records_; }
    // The file this writer appends to, claimed at the first record or the first ask.
    QString file_path() const;

    // The text of one record, a line without its newline, and a line read back (nothing when it
    // is not a whole record).
    static QByteArray to_line(const LedgerRecord& r);
    static std::optional<LedgerRecord> from_line(const QByteArray& line);

private:
    void add(const LedgerRecord& r);
    // Claims a file no other living writer holds; false when the folder cannot be written.
    bool claim() const;

    QString dir_;
    QString base_;  // "<host>-<writer>", safe as a file name
    mutable QString file_;
    mutable std::unique_ptr<QLockFile> claim_;
    std::vector<LedgerRecord> records_;
    QSet<QString> done_;     // path key + size + time of every Done record
    QSet<QString> outputs_;  // path keys of every output
    QHash<QString, int> done_counts_;
    QHash<QString, QString> started_;  // done key -> the output planned, of Started records
};

// The ledger folder in the contents folder.
QString ledger_dir();

}  // namespace torvix
