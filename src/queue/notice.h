#pragma once

#include "queue/run_summary.h"

#include <QMetaType>
#include <QString>
#include <optional>

namespace torvix {

// What one request (a drop, the command line) added in all, loose files and folders together.
struct IntakeCounts {
    int added = 0;
    int from_folders = 0;  // of `added`
    int dup = 0;
    int non_video = 0;
    int irregular = 0;    // video names that were not regular files
    int unreadable = 0;   // names that could not be read (not UTF-8 on Linux)
    int own_outputs = 0;  // this program's outputs lying beside their sources
    int file_parts = 0;   // the request's parts: its loose files (at most one) and its folders
    int folders = 0;
};

// What the intake and the scheduler tell the user, as values: the words are made where the
// notice is shown (table/engine_text.h), one place per kind.
enum class NoticeKind {
    // The intake.
    IntakeRequest,   // `intake`: what one request added
    NothingDropped,  // a drop with nothing usable in it
    // Starting a run.
    AlreadyRunning,
    NothingToRun,  // neither compression nor the fast cut is on
    NoPendingTasks,
    // Pause, stop, cancel.
    NotRunning,
    Paused,
    Resumed,
    Stopping,        // the encodes are winding down
    StoppedIdle,     // stopped with no encode going
    Stopped,         // `summary` of the run so far, `count` files back in the queue
    CancellingFile,  // the current file's encode is being ended
    // The files of a run: `name` is the file's name.
    FileCancelled,
    FileDone,           // `bytes`: the output's size
    FileSkippedLarger,  // `bytes`: the output's size, larger than the source
    FileFailed,
    RunEnded,  // `summary`, `count`: the files completed in the list
    // The list.
    ListEmpty,
    RequeueAllEncoding,  // every chosen task is encoding
    Requeued,            // `count` chosen tasks (0: all of them); `running`: during a run
    ListCleared,
    // Queue jump.
    JumpNotRunning,
    JumpNothingEncoding,
    JumpNotQueued,
    JumpAlreadyNext,  // `name`
    Jumped,           // `name`
};

struct Notice {
    NoticeKind kind = NoticeKind::NotRunning;
    QString name;
    std::optional<long long> bytes;
    int count = 0;
    bool running = false;
    RunSummary summary;
    IntakeCounts intake;
};

inline Notice notice_of(NoticeKind kind, QString name = {}) {
    Notice n;
    n.kind = kind;
    n.name = std::move(name);
    return n;
}

}  // namespace torvix

Q_DECLARE_METATYPE(torvix::Notice)
