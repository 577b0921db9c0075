#pragma once

#include "core/json.h"
#include "queue/task.h"

#include <QIODevice>
#include <QString>
#include <functional>
#include <string>
#include <vector>

namespace torvix {

// The task list kept between runs (queue.json in the contents folder): the rows in list order
// with everything the table and the info dialog show, and the list's `seq`.
inline constexpr int QUEUE_FILE_VERSION = 1;

// One row as the queue file keeps it: the task record, with the ffmpeg output cut to what the
// info dialog shows of a failed file (the last lines, and nothing for any other status), and for
// an encoding row `partial_path`, the temporary file its encode writes, so the next start can
// delete what a killed program left half-written.
Json queue_record(const Task& t);

// The whole file's text.
std::string queue_document(const std::vector<Task>& tasks, long long seq);

// Writes the text through a temporary file and an atomic rename, so a save cut short by a crash
// leaves the previous file whole. False on any failure (logged); never throws.
bool write_queue_file(const QString& path, const std::string& text);
// The same, with the text written piece by piece by `write` (false: a write failed).
bool write_queue_file(const QString& path, const std::function<bool(QIODevice&)>& write);

// What the last run left.
struct RestoredQueue {
    std::vector<Task> tasks;
    long long seq = 0;
    // The file could not be read at all; it was kept beside itself as queue.json.bad.
    bool damaged = false;
    // Rows left out because they had no id or no source path, or repeated an id or a source.
    int rows_dropped = 0;
    // Temporary files of interrupted encodes that were deleted.
    int partials_removed = 0;
    // Changes read from the journal beside the file, and whether its end was cut short (a
    // crash while it was written: the changes up to there were applied).
    int journal_changes = 0;
    bool journal_torn = false;
};

// Where a queue file that could not be read is kept: beside it, with ".bad" appended.
QString queue_backup_path(const QString& path);

// Reads the queue file at `path`, with the changes its journal (queue_journal.h) holds, and brings
// it into the state a new start shows: a row that was encoding or being probed waits again ("排队",
// no progress), everything else keeps its status, outputs and failure reason; a waiting row has no
// progress. Sizes are read from the disk where the files are; a source whose size or modification
// time changed loses its media record. A source listed twice keeps its first row, as the intake
// does. The temporary files the file lists for interrupted encodes are deleted when they still
// exist, and only those: the name must have the temporary shape and be the temporary name of the
// row's planned output, never the output itself or the source. A missing file gives an empty list;
// an unreadable one too, after being moved to queue_backup_path(). Never throws.
RestoredQueue restore_queue(const QString& path);

}  // namespace torvix
