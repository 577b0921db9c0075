#pragma once

#include "core/batch_options.h"
#include "core/failure.h"
#include "core/file_cuts.h"
#include "core/json.h"
#include "core/log_entry.h"
#include "core/media_info.h"
#include "core/quality_target.h"
#include "queue/task_status.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace torvix {

// One file of the task list. Plain data: the GUI thread owns the list's records, and an encode
// worker works on its own copy.
struct Task {
    QString id;
    long long seq = 0;
    QString input_path;
    QString input_name;
    QString rel_dir;
    std::optional<QString> output_path;
    long long source_size = 0;
    // The source's modification time (ms since 1970) when `source_size` was read; 0: not known.
    // With the size it tells whether the file is still the one the row describes.
    qint64 source_mtime = 0;
    std::optional<MediaInfo> media;
    std::optional<long long> output_size;
    // Completed, but the output was larger than the source and deleted ("输出更大时保留原文件").
    bool larger_dropped = false;
    // Completed under a later number: the output path planned for it, which something else had
    // taken by the time the output was complete (never saved).
    std::optional<QString> taken_path;
    // "智能画质": the CRF its last completed encode ran at, with the measured quality.
    std::optional<QualityChoice> quality;
    TaskStatus status = TaskStatus::Queued;
    double progress = 0.0;
    std::optional<Failure> failure;  // why its last encode failed
    bool requeued = false;
    bool stalled = false;  // its encode runs but shows no progress (never saved)
    QList<LogEntry> log;
    std::optional<int> run_index;  // absent until the first run numbering
    // This file's own opening and ending, in place of the batch's head and tail.
    std::optional<FileCuts> cuts;
};

// The batch's options as they apply to this one file: with its own cuts, if it has any.
BatchOptions options_for(const BatchOptions& o, const Task& t);

// The most lines of ffmpeg's output a task keeps: the latest ones, after a first line that says
// earlier ones were dropped.
inline constexpr int TASK_LOG_LINES = 200;

// The longest line a task's log keeps, in characters: twice what a line of ffmpeg's output is
// cut to as it is read. A longer one (from a damaged or hand-made queue file) keeps its start
// and "…".
inline constexpr qsizetype TASK_LOG_LINE_CHARS = 8192;

// Adds one entry to the task's log, dropping the oldest past TASK_LOG_LINES (the first entry
// then says earlier ones were dropped).
void append_log(Task& t, const LogEntry& entry);

// The longest failure reason a task keeps, in characters (of a failure's words, or of an older
// file's reason): ours are a line or two and ffmpeg's last words a few lines more. A longer one
// (from a damaged or hand-made queue file, or a tool that printed without end) keeps its start and
// its end around "…", which is what the table and the info dialog read.
inline constexpr qsizetype TASK_REASON_CHARS = 4096;
QString capped_reason(const QString& reason);
// The failure with its words (and path) capped so.
Failure capped_failure(Failure f);

// The record with its keys in creation order; absent values are null, except `run_index` and
// `cuts`, which are left out until they have been set.
Json to_json(const Task& t);

// The reverse of to_json, for a record read back from a file that may have been damaged or
// edited by hand: nothing without a non-empty `id` and `input_path`; any other field that is
// missing or wrongly typed takes the value of a new record (an unknown status is "Queued").
std::optional<Task> task_from_json(const Json& j);

}  // namespace torvix
