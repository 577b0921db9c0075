#pragma once

// Lets GoogleTest print a task status by its name instead of a number.
#include "queue/task_status.h"

#include <ostream>

namespace torvix {

inline void PrintTo(TaskStatus s, std::ostream* os) {
    *os << status_text(s);
}

}  // namespace torvix
