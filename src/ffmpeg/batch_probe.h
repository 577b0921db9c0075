#pragma once

#include "core/media_info.h"
#include "ffmpeg/probe.h"

#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <utility>
#include <vector>

namespace torvix {

// One ffmpeg describes at most this many files: a file it cannot open ends the run, and the
// files after it need a new one, so a batch is not made longer than start-up costs justify.
inline constexpr qsizetype MAX_BATCH_FILES = 64;
// The longest command line of a batch, counted as Windows quotes it. Windows refuses command
// lines over 32,767 characters; this stays well below.
inline constexpr qsizetype MAX_BATCH_COMMAND_CHARS = 16000;

// The length `argument` takes on a Windows command line: quoted, with each quote and each
// backslash that may need escaping counted twice, and the blank that separates it.
qsizetype quoted_length(const QString& argument);

// How many of `paths`, counted from `from`, one ffmpeg at `ffmpeg` describes: at least one, at
// most `max_files`, and no more than fit in MAX_BATCH_COMMAND_CHARS.
qsizetype batch_size(const QString& ffmpeg, const QStringList& paths, qsizetype from,
                     qsizetype max_files = MAX_BATCH_FILES);

// Records as they are read: the index of each file in `paths` and its record, in index order.
using BatchRecords = std::vector<std::pair<qsizetype, MediaInfo>>;

// The media info record of every file in `paths`, each exactly the record probe_media gives it,
// read by as few ffmpeg runs as it takes ("-hide_banner -i a -i b ..."). `deliver` is called on
// this thread with the records read since its last call, in the order of `paths`, so every file
// is reported once. A file ffmpeg cannot open ends that run: it gets the record its own error
// text gives, and the files after it are read by a new run. Each file may take `deadline_ms`
// from the end of the previous file's description: a file still being read then is stopped, gets
// the empty record, and the rest goes on in a new run. Files with nothing to read (missing, empty,
// not readable) are probed once per kind and extension: the others of the kind take that record,
// which is the one a probe of each would give, so a folder of them does not take one run per file;
// what ffmpeg said of a kind is kept for later batches with the same ffmpeg (never a deadline's
// empty record).
// When `cancel` turns true, ffmpeg is killed within READ_WAIT_MS and nothing more is reported;
// returns false then, true otherwise.
// Forgets what was learnt of the kinds of files with nothing to read (a test starts from none).
void forget_known_kinds();

bool probe_media_batch(const QStringList& paths, const QString& ffmpeg,
                       const std::function<void(BatchRecords&&)>& deliver,
                       const std::atomic<bool>* cancel = nullptr,
                       int deadline_ms = PROBE_DEADLINE_MS);

}  // namespace torvix
