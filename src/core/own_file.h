#pragma once

#include <QString>
#include <QtGlobal>

namespace torvix {

// The files the program keeps in its contents folder are its own, written by name. A link put
// in the place of one (by a tool, or by someone who wants the program to write into the file it
// points to) is replaced by the program's file, never followed.

// Removes `path` when it is a link (to a file or a folder, dangling or not), so that the next
// write makes a file of its own there. False only when a link is there and cannot be removed.
bool drop_link(const QString& path);

// Whether `path` is a file of the program's own to read: a regular file, not a link, of at most
// `max_bytes`.
bool own_file_within(const QString& path, qint64 max_bytes);

}  // namespace torvix
