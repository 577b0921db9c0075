#pragma once

#include <QString>

namespace torvix::platform {

// Whether some process still has a file open for writing, as far as the system can tell.
enum class WriterState {
    None,     // nobody has it open for writing
    Writing,  // a writer still holds it (a copy in progress)
    Unknown,  // the system cannot tell (not ours to ask about, a network share, gone)
};

// Windows: the file is opened for reading with write sharing denied, which fails with a sharing
// violation while any handle with write access is open.
// Linux: a read lease is asked for and dropped at once; the kernel grants one only when no
// process has the file open for writing. Leases are refused on files of other users and on
// most network file systems: Unknown, and the caller goes by size and time alone.
WriterState writer_state(const QString& path);

}  // namespace torvix::platform
