#pragma once

#include <QLoggingCategory>

namespace torvix {

// Messages of the watch folder, its ledger and the file lists ("torvix.watch").
Q_DECLARE_LOGGING_CATEGORY(log_watch)

}  // namespace torvix
