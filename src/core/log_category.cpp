/*
 * Defines the log_core category that copy_modification_time writes its warnings to.
 */
#include "core/log_category.h"

namespace torvix {

Q_LOGGING_CATEGORY(log_core, "torvix.core")

}  // namespace torvix
