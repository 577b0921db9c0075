#pragma once

#include <QLoggingCategory>

namespace torvix {

// Messages of the application shell: window, crash handler, toasts, self-test ("torvix.app").
Q_DECLARE_LOGGING_CATEGORY(log_app)

}  // namespace torvix
