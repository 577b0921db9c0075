#pragma once

namespace torvix::test {

// Before the application object: the offscreen platform unless the run names another. On
// Windows that platform reads its fonts from one folder (QT_QPA_FONTDIR, else Qt's own lib/fonts,
// which has none: every letter a box); it is given the system's font folder unless the run
// names one (the Wine run names the Linux fonts it shares).
void use_offscreen_platform();

}  // namespace torvix::test
