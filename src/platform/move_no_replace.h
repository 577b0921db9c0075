#pragma once

#include <QString>

namespace torvix::platform {

// How a move that must not replace anything ended.
enum class MoveOutcome {
    Moved,        // `to` now names the file, `from` is gone
    TargetTaken,  // something already had the name `to`; nothing changed
    Failed,       // nothing changed (see the error text)
};

struct MoveResult {
    MoveOutcome outcome = MoveOutcome::Failed;
    QString error;  // the system's reason when Failed
};

// Renames the file `from` to `to` in one step, unless `to` exists (a file, a folder or a dangling
// link): an existing name is never replaced, not even by a file that appears during the call.
// Both paths should lie on the same volume (a rename, no copy).
// Linux: renameat2(RENAME_NOREPLACE); on a file system that refuses that flag, a hard link to the
// new name and the old name removed; where links are refused too, the new name is claimed with an
// exclusive create and the file renamed over that empty placeholder of its own.
// Windows: MoveFileExW without MOVEFILE_REPLACE_EXISTING.
MoveResult move_no_replace(const QString& from, const QString& to);

#ifndef Q_OS_WIN
// The two Linux fallbacks on their own, for file systems that refuse renameat2's flag.
MoveResult move_by_link(const QString& from, const QString& to);
MoveResult move_over_placeholder(const QString& from, const QString& to);
#endif

}  // namespace torvix::platform
