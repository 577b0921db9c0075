#pragma once

#include <QString>
#include <QtGlobal>

namespace torvix {

// Past this size the log becomes "<log>.1", replacing the previous one, and a new log starts:
// at most twice this much is ever kept.
inline constexpr qint64 LOG_FILE_LIMIT = 1024 * 1024;

// The longest message kept, in bytes of UTF-8: a longer one keeps its start and "…", so one
// message cannot push the log past its limit.
inline constexpr qsizetype LOG_LINE_LIMIT = 8 * 1024;

// Appends every message Qt hands to its message handler (any category, any thread) to the file
// at `path`, one line each, and still passes it on to the handler installed before (standard
// error by default). main() starts it once with log_path(); tests point it at a temporary
// folder with a small limit. Starting it again moves the log; the handler forwarded to stays
// the one from before the first start.
void start_log_file(const QString& path, qint64 limit = LOG_FILE_LIMIT);

// Stops writing and puts the previous handler back.
void stop_log_file();

}  // namespace torvix
