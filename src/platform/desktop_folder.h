#pragma once

#include <QString>
#include <optional>

namespace torvix::platform {

// The desktop folder as the desktop environment names it: the shell's CSIDL_DESKTOPDIRECTORY on
// Windows (which follows a desktop redirected by a sync client or policy), the freedesktop
// XDG_DESKTOP_DIR on Linux. Given only when the answer names an existing directory.
std::optional<QString> shell_desktop_folder();

}  // namespace torvix::platform
