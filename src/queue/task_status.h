#pragma once

#include <QString>
#include <optional>
#include <span>
#include <string_view>

namespace torvix {

// Where a task stands. Its text exists only in the task's JSON; its badge's words are made in
// the table (table/engine_text.h).
enum class TaskStatus { Queued, Probing, Paused, Cancelled, Encoding, Failed, Completed, Retrying };

// Everything that depends on a status, one row per status.
struct TaskStatusInfo {
    TaskStatus status;
    const char* text;         // the value in the task record's JSON
    int rank;                 // the order of a sort by status
    bool pending;             // the scheduler may take the task
    const char* badge_color;  // the badge's fill; its text is white
};

// Every status in declaration order.
std::span<const TaskStatusInfo> task_statuses();
const TaskStatusInfo& status_info(TaskStatus s);

std::string_view status_text(TaskStatus s);
// The status whose stored text is `text` exactly; nothing for any other value.
std::optional<TaskStatus> status_from_text(std::string_view text);

inline int status_rank(TaskStatus s) {
    return status_info(s).rank;
}
inline bool is_pending(TaskStatus s) {
    return status_info(s).pending;
}
inline bool is_encoding(TaskStatus s) {
    return s == TaskStatus::Encoding;
}

}  // namespace torvix
