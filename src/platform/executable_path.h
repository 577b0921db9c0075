#pragma once

#include <QString>

namespace torvix::platform {

// The absolute path of the running executable, known before any application object exists:
// GetModuleFileNameW on Windows, /proc/self/exe on Linux. `argv0` is the fallback.
QString executable_file(const char* argv0);

// The absolute path of the executable another running process was started from, or empty when
// no such process runs or it cannot be read: QueryFullProcessImageNameW on Windows,
// /proc/<pid>/exe on Linux.
QString process_executable(qint64 pid);

}  // namespace torvix::platform
