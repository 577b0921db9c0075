/*
 * Defines the logging category that platform code writes to.
 */
#include "platform/log_category.h"

namespace torvix {

Q_LOGGING_CATEGORY(log_platform, "torvix.platform")

}  // namespace torvix
