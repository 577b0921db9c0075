#pragma once

#include "core/failure.h"
#include "ffmpeg/failure_reason.h"

#include <QString>
#include <QStringList>

namespace torvix {

// The failure as the user reads it: a first line in the program's own words, then (for the kinds
// that carry them) ffmpeg's or the system's words. Every failure message of the engine and the
// update client is made here, from its kind and values.
QString failure_text(const Failure& f);

// The "ffmpeg not found" message listing the places looked at.
QString ffmpeg_missing_message(const QStringList& candidates);

// Why an encode failed, for the table and the info dialog: a short cause and the last lines of
// ffmpeg's output it carries. A failure of the program's own is given as it is; with the source
// gone, the kinds that come from running ffmpeg say so; ffmpeg's common errors get a short cause,
// others its last meaningful line. A reason in words from an older queue file is read as it was
// written then.
FailureReason explain_failure(const Failure& f, bool source_exists);

}  // namespace torvix
