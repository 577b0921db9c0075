#pragma once

#include "core/batch_options.h"

#include <QProcess>
#include <QStringList>

namespace torvix {

// SVT-AV1's options for the AV1 preset in software: its speed preset, x264's keyframe distance,
// and the quality (the CRF mapped by svt_crf()) or, held to a size, a bit rate in one pass (the
// ffmpeg here cannot hand SVT-AV1 the statistics of a first pass).
QStringList svt_av1_args(const VideoParams& vp, long long video_bps);

// SVT-AV1 prints its settings and summary past ffmpeg's -loglevel, a dozen lines per encode
// that would fill the error lines; a child that may run it reports only its errors, unless the
// user's environment already chooses the level (SVT_LOG).
void quiet_svt_log(QProcess& process);

}  // namespace torvix
