#pragma once

#include <QLoggingCategory>

namespace torvix {

// Messages of intake, probes, workers and the scheduler ("torvix.queue").
Q_DECLARE_LOGGING_CATEGORY(log_queue)

}  // namespace torvix
