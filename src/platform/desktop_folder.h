#pragma once

#include <QString>
#include <functional>
#include <optional>

namespace torvix::platform {

// The desktop folder as the desktop environment names it: the shell's CSIDL_DESKTOPDIRECTORY on
// Windows (which follows a desktop redirected by a sync client or policy), the freedesktop
// XDG_DESKTOP_DIR on Linux. Given only when the answer names an existing directory.
std::optional<QString> shell_desktop_folder();

// Test seam: while set, `answer` stands in for the shell's own answer (an empty string: the shell
// names no folder); the existing-directory check still applies. On Windows a test cannot
// redirect the shell's desktop the way XDG_DESKTOP_DIR redirects it on Linux. An empty function
// gives the shell back. Returns the answer it replaces.
std::function<QString()> set_shell_desktop_answer_for_tests(std::function<QString()> answer);

}  // namespace torvix::platform
