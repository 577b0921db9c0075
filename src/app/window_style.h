#pragma once

#include <QString>

namespace torvix {

// The one style sheet the main window sets; every widget inherits it and is styled by its kind
// and object name.
QString window_style_sheet();

// The toolbar buttons' own style.
QString toolbar_button_style();

}  // namespace torvix
