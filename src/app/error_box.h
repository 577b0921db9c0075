#pragma once

#include <QString>
#include <memory>
#include <optional>

class QMessageBox;

namespace torvix {

// The program's two box modes, for when the process that failed cannot show a box itself:
//   --error-box TITLE TEXT   the error box itself (the Linux stand-in for the native box)
//   --crash-box [--no-log]   the crash box for the crash.log in the contents folder (without a
//                            report when the crash could not be written there), shown like any
//                            crash box (platform::native_error_box)
// The status the process ends with, or nothing when the arguments ask for neither. Paths must
// be configured; `program` is this executable. No crash handler is installed, so a failing box
// cannot start another one.
std::optional<int> run_box_mode(int argc, char** argv, const QString& program);

// The error box, not yet shown: the error icon, the title, the text as plain text (at most
// CRASH_BOX_MAX characters), one "确定" button, above other windows.
std::unique_ptr<QMessageBox> make_error_box(const QString& title, const QString& text);

}  // namespace torvix
