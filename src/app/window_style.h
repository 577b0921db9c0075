#pragma once

#include <QString>

namespace torvix {

// The one style sheet the main window sets; every widget inherits it and is styled by its kind
// and object name. A spin box or list styled here is drawn by the style sheet alone, so their
// step buttons and drop-down arrows are drawn here too, as border triangles: the sides are a
// clear white rather than `transparent`, which Qt does not mitre and would draw as a bar.
QString window_style_sheet();

// The toolbar buttons' own style.
QString toolbar_button_style();

}  // namespace torvix
