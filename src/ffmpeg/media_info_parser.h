#pragma once

#include "core/media_info.h"

#include <QString>

namespace torvix {

// Reads the input description ffmpeg prints on its error stream ("Duration:", "Input #0,", the
// "Video:" and "Audio:" stream lines). Pure and never fails: every field is read on its own and
// keeps its empty value when its pattern does not match or its number cannot be converted.
MediaInfo parse_media_info(const QString& text);

}  // namespace torvix
