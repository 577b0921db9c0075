#pragma once

#include "core/media_info.h"

#include <QString>
#include <optional>

namespace torvix {

// Reads the input description ffmpeg prints on its error stream ("Duration:", "Input #0,", the
// "Stream #0:0...: Video:" and "Audio:" lines; stream fields come from those lines only). Pure
// and never fails: every field is read on its own and keeps its empty value when its pattern does
// not match or its number cannot be converted.
MediaInfo parse_media_info(const QString& text);

// Hours, minutes and seconds of the container's "Duration:" line, unrounded; nothing when that
// line is missing or says N/A. Text of a tag value that reads like one is not that line.
std::optional<double> parse_duration(const QString& text);

}  // namespace torvix
