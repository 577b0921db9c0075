#pragma once

#include <QString>

namespace torvix::platform {

// A modal error box that does not need the widget toolkit, for the moment the toolkit itself may
// be what failed. Windows: MessageBoxW with the error icon and one OK button. Linux: the first of
// zenity, kdialog and xmessage found on PATH while a display is set; otherwise the text goes to
// standard error. Returns when the user closes the box; every failure is swallowed.
void native_error_box(const QString& title, const QString& text);

// The call chain of the calling thread, one frame a line, innermost first (as far as the
// platform can tell; empty when it cannot). Only the innermost frames are kept, so that the
// error line after them still fits the crash box.
QString call_chain(int skip_frames = 0, int max_frames = 8);

}  // namespace torvix::platform
