#pragma once

#include <QString>

namespace torvix {

// Gives `to` the modification time of `from`, so an output sorts where its source did in a
// gallery or a folder listing sorted by date. False (and a log line) when either file cannot be
// read or the time cannot be set; the output itself is never changed.
bool copy_modification_time(const QString& from, const QString& to);

}  // namespace torvix
