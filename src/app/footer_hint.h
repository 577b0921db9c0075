#pragma once

#include "core/batch_options.h"

#include <QString>

namespace torvix {

// The line under the start button: where the outputs go and what they will be, e.g.
// "默认输出到桌面 · H.264 全设备可播", "输出到「成品」 · VP9 · WebM", "输出到源目录 · H.265 · MP4".
// A long folder name is shortened with "…".
QString footer_hint_text(const BatchOptions& o);

}  // namespace torvix
