/*
 * Defines the logging category that the header declares, exactly once.
 */
#include "ffmpeg/log_category.h"

namespace torvix {

Q_LOGGING_CATEGORY(log_ffmpeg, "torvix.ffmpeg")

}  // namespace torvix
