#pragma once

#include <QLockFile>
#include <QString>
#include <memory>

namespace torvix {

// One process owns a contents folder: only it writes the settings and the task list there, so
// two windows never overwrite each other's. The owner holds a lock file in the folder for its
// whole run; one left by a start that ended without removing it (a crash, a kill) is stale and
// taken over, however old the lock of a start that is alive.
inline constexpr char CONTENTS_LOCK_NAME[] = "torvix.lock";

struct ContentsLock {
    std::unique_ptr<QLockFile> file;  // held while it lives; empty when not taken
    bool held_elsewhere = false;      // a start that is alive holds it
};
// Takes the lock of the contents folder `dir` at once or not at all. A folder where no lock can
// be made (read-only) gives neither a lock nor a holder: nothing can be written there anyway.
ContentsLock lock_contents(const QString& dir);

// What a start that could neither hand over to the running window nor take its folder says
// before it ends.
QString contents_busy_text();

}  // namespace torvix
