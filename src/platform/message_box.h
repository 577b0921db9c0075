#pragma once

#include <QString>

namespace torvix::platform {

// A modal error box that does not need the crashed process's widget toolkit. Windows:
// MessageBoxW with the error icon and one OK button, or standard error when no box can be shown
// (no desktop). Linux, while a display is set: the first of
// zenity and kdialog found on PATH, else the box program (below), else xmessage, which cannot
// draw Chinese; without a display, or when all of them fail, the text goes to standard error.
// Returns when the user closes the box; every failure is swallowed.
void native_error_box(const QString& title, const QString& text);

// A test seam: when set (to anything), every box goes to standard error instead of the screen,
// so that a test can read what a started program would have shown, on any desktop.
inline constexpr char BOXES_TO_STDERR_ENV[] = "TORVIX_TEST_BOXES_TO_STDERR";

// The box program is started as `program --error-box TITLE TEXT`, in a process of its own, and
// ends with status 0 once it has shown the box and the user has closed it.
inline constexpr char ERROR_BOX_ARG[] = "--error-box";

// Sets the box program (this executable); an empty path means none.
void set_box_program(const QString& program);

// The call chain of the calling thread, one frame a line, innermost first (as far as the
// platform can tell; empty when it cannot). Only the innermost frames are kept, so that the
// error line after them still fits the crash box.
QString call_chain(int skip_frames = 0, int max_frames = 8);

}  // namespace torvix::platform
