#pragma once

#include <QLoggingCategory>

namespace torvix {

// Messages of locating and probing ffmpeg, command lines, the encode runner ("torvix.ffmpeg").
Q_DECLARE_LOGGING_CATEGORY(log_ffmpeg)

}  // namespace torvix
