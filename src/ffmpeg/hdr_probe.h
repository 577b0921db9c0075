#pragma once

#include "core/hdr_info.h"
#include "core/media_info.h"

#include <QString>
#include <QStringList>
#include <atomic>

namespace torvix {

// The colour of the video stream whose line is `lines[stream]` in ffmpeg's input description:
// the pixel format's depth and the "(tv, bt2020nc/bt2020/smpte2084, ...)" tags of that line
// (matrix, primaries, transfer; one name when all three are the same), and the side data in the
// block below it (a Dolby Vision configuration record, the container's mastering display and
// content light level). Pure; whatever does not read stays empty.
VideoColour parse_video_colour(const QStringList& lines, qsizetype stream);

// Fills the mastering display and the light level that `c` lacks from a frame's side data as
// the showinfo filter prints it ("side data - mastering display: ...", "Content Light Level
// information: MaxCLL=..."). HEVC and AV1 carry these in the stream itself, where only a decoded
// frame shows them. Pure.
void read_frame_metadata(const QString& showinfo_text, VideoColour& c);

// The same read from the source's first decoded frame, for an HDR source whose container does
// not carry its metadata: one frame decoded by `ffmpeg` (empty: find_ffmpeg()). Nothing changes
// when the record is not HDR or has both already, or when ffmpeg fails (logged).
void complete_hdr_metadata(const QString& path, MediaInfo& m, const QString& ffmpeg = {},
                           const std::atomic<bool>* cancel = nullptr);

// Whether `encoder` of this ffmpeg takes 10-bit 4:2:0 pictures, from its "Supported pixel
// formats" line (`ffmpeg -h encoder=...`): x265 may be built for 8 bits only, and then an HDR
// picture cannot stay HDR. Asked once per ffmpeg and encoder, then remembered; false when ffmpeg
// cannot say.
bool encoder_takes_ten_bit(const QString& ffmpeg, const QString& encoder);

// The same read from that help text. Pure.
bool ten_bit_in_encoder_help(const QString& help_text);

}  // namespace torvix
