/*
 * Defines the category that the ledger's messages are logged under.
 */
#include "watch/log_category.h"

namespace torvix {

Q_LOGGING_CATEGORY(log_watch, "torvix.watch")

}  // namespace torvix
