#pragma once

#include "core/batch_options.h"
#include "queue/run_state.h"
#include "queue/size_estimates.h"
#include "queue/task.h"

#include <QDateTime>
#include <QString>
#include <optional>
#include <utility>
#include <vector>

namespace torvix {

// One section of the info dialog: its title and (key, value) pairs, in screen order. The dialog
// is built from these and the copy text is made from the same list, so both always agree.
struct InfoSection {
    QString title;
    std::vector<std::pair<QString, QString>> rows;
    bool wide = false;  // one pair a line with room for long, wrapped values
};
using InfoDump = std::vector<InfoSection>;

// "（16:9）" for positive sizes, "" otherwise.
QString aspect_text(long long w, long long h);
// "—", "单声道", "立体声", "5.1 声道", "7.1 声道" or "{n} 声道".
QString channel_text(std::optional<long long> n);

// Every section the dialog shows for the task, the path card included; a failed task's cause and
// ffmpeg's last lines come right after the file section. `exists` and `mtime`
// are what was found on disk when the dialog opened; `est` holds the measured estimates (none:
// the formula's).
InfoDump info_sections(const Task& t, const BatchOptions& o, const RunState& run, bool exists,
                       const std::optional<QDateTime>& mtime, const SizeEstimates* est = nullptr);

// The copy text: three header lines, an empty line, then one block per section; exactly one
// line break at the end.
QString full_info_text(const Task& t, const InfoDump& dump, const QDateTime& now);

}  // namespace torvix
