#pragma once

#include "core/batch_options.h"
#include "core/hdr_info.h"

#include <QString>
#include <utility>
#include <vector>

namespace torvix {

// The source's dynamic range in the info dialog's words: "HDR10", "HDR（HLG）",
// "杜比视界（配置 8.4 · HLG 基础层）", "SDR".
QString dynamic_range_text(const VideoColour& c);

// What the encode makes of it: "保留 HDR10（10 位）", "转换为 SDR（BT.709，8 位）", ...; empty for
// an SDR source or a file that is not processed.
QString hdr_output_text(const HdrPlan& plan);

// The info dialog's rows for an HDR or Dolby Vision source (none for an SDR one): the source's
// dynamic range and, when the file is processed, what the output's is. `ten_bit`: the output's
// encoder, as the program's ffmpeg was built, takes 10-bit pictures (else HDR is tone-mapped).
std::vector<std::pair<QString, QString>> hdr_rows(const VideoColour& c, const BatchOptions& o,
                                                  bool ten_bit = true);

// Whether the program's ffmpeg encodes the options' video in 10 bits (asked once, for a source
// whose HDR would be kept); true when no ffmpeg is found, as nothing is encoded then.
bool output_takes_ten_bit(const VideoColour& c, const BatchOptions& o);

}  // namespace torvix
