#pragma once

#include <QLoggingCategory>

namespace torvix {

// Messages of the update client and the update flow ("torvix.update").
Q_DECLARE_LOGGING_CATEGORY(log_update)

}  // namespace torvix
