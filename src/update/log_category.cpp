/*
 * Defines the logging category object that the header only declares.
 */
#include "update/log_category.h"

namespace torvix {

Q_LOGGING_CATEGORY(log_update, "torvix.update")

}  // namespace torvix
