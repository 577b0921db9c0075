#pragma once

#include "core/failure.h"
#include "ffmpeg/failure_reason.h"

#include <QString>
#include <QStringList>

namespace torvix {

struct BinaryProblem;  // update/update_client.h

// The failure as the user reads it: a first line in the program's own words, then (for the kinds
// that carry them) ffmpeg's or the system's words. Every failure message of the engine and the
// update client is made here, from its kind and values.
QString failure_text(const Failure& f);

// A distribution folder's problem with one executable: "缺失: ffmpeg.exe", or
// "疑似占位空壳: ffmpeg.exe (1000 字节)".
QString binary_problem_text(const BinaryProblem& p);

// The "ffmpeg not found" message listing the places looked at.
QString ffmpeg_missing_message(const QStringList& candidates);

// The cause shown for a full disk (or an exceeded quota) under the output.
QString disk_full_text();
// The status of an encode that shows no progress ("无响应").
QString stalled_label();

// Why an encode failed, for the table and the info dialog: a short cause and the last lines of
// ffmpeg's output it carries. A failure of the program's own is given as it is; with the source
// gone, the kinds that come from running ffmpeg say so; ffmpeg's common errors get a short cause,
// others its last meaningful line. A reason in words from an older queue file is read as it was
// written then.
FailureReason explain_failure(const Failure& f, bool source_exists);

// Reads a failure message in words (an older queue file's reason: the program's own first line,
// then ffmpeg's words) together with whether the source file is still there. A message whose
// first line is already an explanation in the program's words is kept as it is; a missing
// source says so; the common ffmpeg and system errors get a short cause; anything else is told
// in ffmpeg's own words, its last meaningful line.
FailureReason explain_failure(const QString& error, bool source_exists);

}  // namespace torvix
