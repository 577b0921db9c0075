#pragma once

#include <QLoggingCategory>

namespace torvix {

// Messages of paths, settings and the size model ("torvix.core").
Q_DECLARE_LOGGING_CATEGORY(log_core)

}  // namespace torvix
