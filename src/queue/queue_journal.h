#pragma once

#include "core/json.h"
#include "queue/task.h"

#include <QFile>
#include <QHash>
#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace torvix {

// The queue is kept as a snapshot (queue.json, the whole list) and a journal beside it
// (queue.journal): one line per change since that snapshot. A change costs one short line
// whatever the list's length; now and then the journal is folded into a fresh snapshot.
//
// Every journal line is a JSON object, a tab and the CRC-32 of the JSON text in 8 hex digits:
// a line cut short by a crash (or any damaged line) fails its checksum, and the journal is read
// up to the first such line, so what comes back is always a prefix of what was written. The
// first line names the snapshot it follows ({"journal":1,"generation":G}; the snapshot carries
// the same "generation"): a journal left over from before a snapshot replaced it is not applied.
// The other lines: {"seq":N}, {"put":<row>} (a row replaced, or appended when its id is new),
// {"del":[ids]}.

// queue.journal beside the queue file at `queue_path`.
QString queue_journal_path(const QString& queue_path);

// CRC-32 (the zlib/PNG polynomial) of `bytes`.
std::uint32_t crc32_of(std::string_view bytes);

// The framed line of `json` (one object, no newline in it), newline included.
std::string journal_line(const std::string& json);
// The JSON text of one line (its newline taken off) when its checksum holds.
std::optional<std::string_view> journal_line_text(std::string_view line);

// The journal at `path` applied to the rows of the snapshot whose generation is `generation`
// (rows are queue_record objects, in list order). A journal of another snapshot, or none, leaves
// them as they are. Never throws.
struct JournalReplay {
    int lines_applied = 0;  // change lines, the header not counted
    // Lines left out at its end: cut short or damaged (a crash in the middle of a write).
    bool torn = false;
};
JournalReplay replay_journal(const QString& path, long long generation, std::vector<Json>& rows,
                             long long& seq);

// The writer's side of the snapshot and the journal: it keeps the rows it wrote as JSON text, so
// a fresh snapshot is made from them without asking the task list again. One thread only.
class QueueStore {
public:
    // A journal this much larger than the snapshot (and at least `compact_min_bytes`) is folded
    // into a new snapshot: every change is written about twice, however long the list.
    static constexpr qint64 COMPACT_MIN_BYTES = 4 * 1024 * 1024;

    explicit QueueStore(QString path, qint64 compact_min_bytes = COMPACT_MIN_BYTES);

    // The whole list: a fresh snapshot and an empty journal.
    bool write_all(const std::vector<Task>& rows, long long seq);
    // Changes since the last write: `removed` rows go, `put` rows are replaced in place or
    // appended (in the order given), and the list's `seq`. Appended to the journal; the first
    // write and the one after a failed write make a fresh snapshot instead.
    bool write_changes(const std::vector<QString>& removed, const std::vector<Task>& put,
                       long long seq);

    // The rows in a new order (a sort, a move, rows put in between): `order` names every row
    // the list keeps, `put` the rows that changed or are new. Makes a fresh snapshot.
    bool write_order(const std::vector<QString>& order, const std::vector<Task>& put,
                     long long seq);

    int snapshots_written() const { return snapshots_; }
    qint64 journal_bytes() const { return journal_bytes_; }

private:
    bool compact();
    bool append(const std::string& lines);

    const QString path_;
    const QString journal_path_;
    const qint64 compact_min_bytes_;
    std::vector<QString> order_;
    QHash<QString, std::string> rows_;
    long long seq_ = 0;
    long long generation_ = 0;
    qint64 snapshot_bytes_ = 0;
    qint64 journal_bytes_ = 0;
    // Whether the files on disk are the rows above: false before the first snapshot and after
    // any failure, when only a fresh snapshot can be trusted.
    bool in_step_ = false;
    int snapshots_ = 0;
    QFile journal_;
};

}  // namespace torvix
