// Files' own cuts, set from the detection's result list or dropped from the context menu.
#include "table/table_controller.h"

namespace torvix {

void TableController::apply_file_cuts(const std::vector<CutsChoice>& choices) {
    if (busy()) {
        toast(tr("正在压缩，暂不能修改片头片尾"));
        return;
    }
    const CutsApplied done = apply_cuts(tasks_, choices, false);
    for (const QString& id : done.changed) {
        update_row(id);
    }
    refresh_estimates();
    // The signal goes out only when at least one row changed. The toast below appears either way,
    // so a call in which every file was skipped still tells the user that zero files were updated.
    if (!done.changed.isEmpty()) {
        emit cuts_changed();
    }
    QString msg = tr("已更新 %n 个文件的片头片尾", nullptr, static_cast<int>(done.changed.size()));
    if (done.skipped > 0) {
        msg += tr("（%n 个已完成或正在压缩，未修改）", nullptr, done.skipped);
    }
    toast(msg);
}

// A choice holding nullopt asks for that file's cuts to be dropped. The refusal while busy, the
// row updates and the toast all come from apply_file_cuts.
void TableController::clear_selected_cuts() {
    std::vector<CutsChoice> choices;
    for (const Task& t : tasks_) {
        if (t.cuts && selected_ids().contains(t.id)) {
            choices.push_back({t.id, std::nullopt});
        }
    }
    apply_file_cuts(choices);
}

}  // namespace torvix
