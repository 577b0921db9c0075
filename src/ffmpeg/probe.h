#pragma once

#include "core/media_info.h"

#include <QString>
#include <atomic>

namespace torvix {

// ffmpeg's error-stream text for the file ("-hide_banner -i <path>", no output, so ffmpeg
// describes the input and stops). The exit status is ignored. An empty `ffmpeg` is found with
// find_ffmpeg(). Throws FfmpegError when ffmpeg is missing or cannot be started. When `cancel`
// turns true, ffmpeg is killed within about 100 ms and the text read so far is returned.
QString _probe_text(const QString& path, const QString& ffmpeg = {},
                    const std::atomic<bool>* cancel = nullptr);

// The media info record of the file; never fails (anything wrong gives the empty record).
MediaInfo probe_media(const QString& path, const QString& ffmpeg = {},
                      const std::atomic<bool>* cancel = nullptr);

// The container duration in seconds, unrounded. Throws FfmpegError when ffmpeg is missing or
// the probe text has no duration.
double probe_duration(const QString& path, const QString& ffmpeg = {});

}  // namespace torvix
