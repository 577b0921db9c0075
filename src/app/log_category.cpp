/*
 * Defines the log_app category under the name that Qt's logging rules match.
 */
#include "app/log_category.h"

namespace torvix {

Q_LOGGING_CATEGORY(log_app, "torvix.app")

}  // namespace torvix
