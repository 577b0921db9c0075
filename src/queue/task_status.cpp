/*
 * Holds the fixed facts about each status in one table and answers lookups from it. A status is
 * used directly as the row number, with no range check, so the table must follow the enum's order;
 * a compile-time check enforces that. status_from_text reverses status_text by comparing whole
 * strings, case included, so changing a text here makes records saved with the old one unreadable
 * as that status.
 */
#include "queue/task_status.h"

#include "palette/palette.h"

#include <array>
#include <cstddef>

namespace torvix {

namespace {

using enum TaskStatus;

// Rows in declaration order, so a status is its own index. "Retrying" has no rank of its own
// and sorts after everything else.
constexpr std::array<TaskStatusInfo, 8> STATUS_TABLE{{
    {Queued, "Queued", 0, true, PAL_SLATE_400},
    {Probing, "Probing", 1, false, PAL_VIOLET_400},
    {Paused, "Paused", 2, true, PAL_AMBER_500},
    {Cancelled, "Cancelled", 3, true, PAL_ORANGE_500},
    {Encoding, "Encoding", 4, false, PAL_INDIGO_500},
    {Failed, "Failed", 5, false, PAL_RED_500},
    {Completed, "Completed", 6, false, PAL_EMERALD_500},
    {Retrying, "Retrying", 9, false, PAL_AMBER_500},
}};

constexpr bool rows_in_order() {
    for (std::size_t i = 0; i < STATUS_TABLE.size(); ++i) {
        if (static_cast<std::size_t>(STATUS_TABLE[i].status) != i) {
            return false;
        }
    }
    // Ties the table's length to the last status: Retrying is 7, and 7 + 1 = 8 rows. A new status
    // belongs before Retrying, or this line has to name the new last one.
    return static_cast<std::size_t>(Retrying) + 1 == STATUS_TABLE.size();
}
static_assert(rows_in_order(), "one row per status, in declaration order");

}  // namespace

std::span<const TaskStatusInfo> task_statuses() {
    return STATUS_TABLE;
}

const TaskStatusInfo& status_info(TaskStatus s) {
    return STATUS_TABLE[static_cast<std::size_t>(s)];
}

std::string_view status_text(TaskStatus s) {
    return status_info(s).text;
}

std::optional<TaskStatus> status_from_text(std::string_view text) {
    for (const TaskStatusInfo& row : STATUS_TABLE) {
        if (text == row.text) {
            return row.status;
        }
    }
    return std::nullopt;
}

}  // namespace torvix
