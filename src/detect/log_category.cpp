/*
 * Defines the log_detect category object that the header only declares.
 */
#include "detect/log_category.h"

namespace torvix {

Q_LOGGING_CATEGORY(log_detect, "torvix.detect")

}  // namespace torvix
