/*
 * Defines the logging category that the table code's warnings go to.
 */
#include "table/log_category.h"

namespace torvix {

Q_LOGGING_CATEGORY(log_table, "torvix.table")

}  // namespace torvix
