#pragma once

#include "update/installer_script.h"

namespace torvix {

// Fills the installer window's texts (title, heading, subheading, step texts) with the program's
// own and the contents folder's name with CONTENTS_DIR_NAME.
void set_program_texts(InstallerParams& p);

}  // namespace torvix
