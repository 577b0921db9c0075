#pragma once

#include "core/batch_options.h"

#include <QString>

namespace torvix {

// The rules by which a choice of the settings column changes more than its own option, written
// once for the window's controls and the command line's flags.

// A new preset: without the "画质" override the CRF follows the preset's own.
void choose_preset(BatchOptions& o, const QString& key);

// A chosen output folder: an empty name or the desktop is kept as "no folder", so the output
// follows the desktop of whatever computer the program runs on; anything else is kept as given,
// without the spaces around it.
void choose_output_dir(BatchOptions& o, const QString& chosen);

}  // namespace torvix
