#pragma once

#include "detect/detect_note.h"

#include <QString>

namespace torvix {

// The detection's note in the reader's words: "与 5 个文件的片头吻合（误差 ≤ 0.3 秒）",
// "未找到：时长未知", "章节「Opening」", …; empty for no note.
QString detect_note_text(const DetectNote& n);

// What a boundary moved to: "静音", "黑场", "镜头切换"; empty when it stayed.
QString cue_text(CueKind c);

}  // namespace torvix
