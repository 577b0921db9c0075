#pragma once

#include "core/media_info.h"

#include <QString>
#include <atomic>

namespace torvix {

// How long one probe may take before its ffmpeg is killed. ffmpeg reads at most a few
// megabytes to describe a file, well under a second on a local disk and a few seconds on a slow
// share or a disk that has to spin up first; half a minute is far past that, and short enough
// that a stalled file does not hold a probe thread (or an encode slot) for long.
inline constexpr int PROBE_DEADLINE_MS = 30000;

// ffmpeg's error-stream text for the file ("-hide_banner -i <path>", no output, so ffmpeg
// describes the input and stops). The exit status is ignored. An empty `ffmpeg` is found with
// find_ffmpeg(). Throws FfmpegError when ffmpeg is missing or cannot be started, or when it has
// not finished within `deadline_ms` (it is killed then). When `cancel` turns true, ffmpeg is
// killed within READ_WAIT_MS and the text read so far is returned.
QString probe_text(const QString& path, const QString& ffmpeg = {},
                    const std::atomic<bool>* cancel = nullptr, int deadline_ms = PROBE_DEADLINE_MS);

// The media info record of the file; never fails (anything wrong, a cancel or the deadline
// gives the empty record).
MediaInfo probe_media(const QString& path, const QString& ffmpeg = {},
                      const std::atomic<bool>* cancel = nullptr,
                      int deadline_ms = PROBE_DEADLINE_MS);

// The container duration in seconds, unrounded. Throws FfmpegError when ffmpeg is missing, the
// deadline passed or its text has no duration, and Cancelled when `cancel` cut it short.
double probe_duration(const QString& path, const QString& ffmpeg = {},
                      const std::atomic<bool>* cancel = nullptr,
                      int deadline_ms = PROBE_DEADLINE_MS);

}  // namespace torvix
