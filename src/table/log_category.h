#pragma once

#include <QLoggingCategory>

namespace torvix {

// Messages of the task table and its dialogs ("torvix.table").
Q_DECLARE_LOGGING_CATEGORY(log_table)

}  // namespace torvix
