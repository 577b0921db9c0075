#pragma once

#include <QLoggingCategory>

namespace torvix {

// Messages of operating-system services: boxes, child processes, the file manager
// ("torvix.platform").
Q_DECLARE_LOGGING_CATEGORY(log_platform)

}  // namespace torvix
