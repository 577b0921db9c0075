#pragma once

class QWidget;

namespace torvix {

// Qt leaves pop-up windows out of the accessibility tree: menus and drop-down lists are reached
// through the widgets that open them. A pop-up that is a window of its own, like the timecode
// magnifier, is lost to screen readers and UI automation that way; one marked here is listed
// under the application while it is shown. Mark it as soon as it is made: it then reads as a
// dialog from the first question on.
void expose_popup_to_accessibility(QWidget* popup);

// Puts the application's own accessible interface in place, which lists the marked pop-ups.
// Safe to call again; the first call comes before any window is shown.
void install_popup_accessibility();

}  // namespace torvix
