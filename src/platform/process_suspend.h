#pragma once

#include <QtGlobal>

namespace torvix::platform {

// Freezes a running child where it stands and lets it go on later, for pausing a batch without
// losing the encode in progress. On Linux a stop and a continue signal; on Windows every thread
// of the process is suspended and resumed (ntdll's NtSuspendProcess and NtResumeProcess). Both
// return false when the process is gone or the system refused; a resume of a process that was
// never suspended does nothing.
bool suspend_process(qint64 pid);
bool resume_process(qint64 pid);

}  // namespace torvix::platform
