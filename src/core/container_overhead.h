#pragma once

#include <QString>

namespace torvix {

// The bytes a container adds to the streams it holds: its header and tags, its index entries
// per video frame and per second of sound. Measured with ffmpeg 5.1 on x264 (B-frames) and VP9
// outputs of 5 to 40 s at 24 to 60 fps, with and without AAC or Opus sound, as the file's size
// minus its packets' bytes:
//   mp4, mov  900 B + 12 B a frame (24 B with sound: the interleaved chunks) + 215 B a second
//             of sound
//   mkv       600 B + 7.2 B a frame + 305 B a second of AAC (43 packets)
//   webm      600 B + 7.2 B a frame + 355 B a second of Opus (50 packets)
//   avi       7300 B + 24 B a frame + 1170 B a second of sound
// It is a few tenths of a percent of a typical output; an unknown container counts as mp4.
long long container_overhead(const QString& format, double video_frames, double sound_seconds);

}  // namespace torvix
