/*
 * Holds the one definition of the category its header declares.
 */
#include "queue/log_category.h"

namespace torvix {

Q_LOGGING_CATEGORY(log_queue, "torvix.queue")

}  // namespace torvix
