#pragma once

#include <QString>

namespace torvix::platform {

// The absolute path of the running executable, known before any application object exists:
// GetModuleFileNameW on Windows, /proc/self/exe on Linux. `argv0` is the fallback.
QString executable_file(const char* argv0);

}  // namespace torvix::platform
