#pragma once

#include <QLoggingCategory>

namespace torvix {

// Messages of the opening and ending detection ("torvix.detect").
Q_DECLARE_LOGGING_CATEGORY(log_detect)

}  // namespace torvix
