#pragma once

#include "core/log_entry.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace torvix {

// The words of a task's log, made from its entries: every note of the engine the user reads in
// the log is made here. A line of ffmpeg's (or of an older queue file) is given as it is.
QString log_entry_text(const LogEntry& e);
QStringList log_lines(const QList<LogEntry>& log);

// "「a_1.mp4」已被占用，输出改存为「a_3.mp4」": the names of both paths.
QString taken_name_note(const QString& planned, const QString& kept);

}  // namespace torvix
