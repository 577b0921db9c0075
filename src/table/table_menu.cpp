// The task table's context menu.
#include "table/table_controller.h"
#include "table/task_table.h"

#include <QItemSelectionModel>
#include <QMenu>
#include <algorithm>

namespace torvix {

// The run flag is tested first, so the probe is asked only when no run is on. An unset probe is
// skipped, since calling an empty std::function throws.
bool TableController::busy() const {
    return run_.running.load() || (encodes_alive_ && encodes_alive_());
}

// The flags are read once, while the menu is built, and stay as they are while it is open. The
// caller owns the menu; deleting it also takes it off its parent, the table.
std::unique_ptr<QMenu> TableController::build_menu() {
    const bool has_selection = !selected_rows().isEmpty();
    const bool idle = !busy();
    const bool several = tasks_.size() > 1;
    auto menu = std::make_unique<QMenu>(table_);
    // The texts after the tab are shown as shortcuts; the keys themselves belong to the table.
    const auto add = [this, &menu](const QString& text, bool enabled, auto slot) {
        QAction* a = menu->addAction(text);
        a->setEnabled(enabled);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    add(tr("全选\tCtrl+A"), idle, [this] { select_all(); });
    add(tr("反选\tCtrl+I"), idle, [this] { invert_selection(); });
    add(tr("删除选中（不删文件）\tDel"), has_selection && idle, [this] { remove_selected(); });
    menu->addSeparator();
    add(tr("上移一行（提前压缩）"), has_selection && idle,
        [this] { move_selected(MoveWhere::Up); });
    add(tr("下移一行（延后压缩）"), has_selection && idle,
        [this] { move_selected(MoveWhere::Down); });
    add(tr("置顶"), has_selection && idle, [this] { move_selected(MoveWhere::Top); });
    add(tr("置底"), has_selection && idle, [this] { move_selected(MoveWhere::Bottom); });
    menu->addSeparator();
    add(tr("按文件名排序"), idle && several, [this] { sort_tasks(QStringLiteral("name")); });
    add(tr("按源大小排序（小 → 大）"), idle && several,
        [this] { sort_tasks(QStringLiteral("size")); });
    add(tr("按状态排序（排队在前）"), idle && several,
        [this] { sort_tasks(QStringLiteral("status")); });
    add(tr("恢复添加顺序"), idle && several, [this] { sort_tasks(QStringLiteral("seq")); });
    menu->addSeparator();
    const QSet<QString> ids = selected_ids();
    // One changeable row with cuts in the selection is enough to enable the entry.
    // clear_selected_cuts then hands over every selected row that has cuts, without asking
    // cuts_changeable itself.
    const bool any_cuts = std::any_of(tasks_.begin(), tasks_.end(), [&ids](const Task& t) {
        return t.cuts && ids.contains(t.id) && cuts_changeable(t);
    });
    add(tr("清除本文件的片头片尾"), any_cuts && idle, [this] { clear_selected_cuts(); });
    add(tr("查看文件信息"), has_selection && idle, [this] { show_current_task_info(); });
    add(tr("打开所在位置"), has_selection && idle, [this] { emit open_folder_requested(); });
    return menu;
}

void TableController::on_table_menu(const QPoint& pos) {
    if (tasks_.empty()) {
        return;
    }
    const int row = table_->rowAt(pos.y());
    // This must come before build_menu, which reads the selection. A right-click inside a
    // selection of several rows keeps it; one on an unselected row moves to that row. Below the
    // last row rowAt gives -1, hence the range check.
    if (tasks_.valid_row(row) && !table_->selectionModel()->isRowSelected(row, QModelIndex())) {
        select_row(row);
    }
    std::unique_ptr<QMenu> menu = build_menu();
    // exec blocks until the menu closes, so the menu outlives the choice made in it. The position
    // is relative to the viewport, as rowAt above also expects.
    menu->exec(table_->viewport()->mapToGlobal(pos));
}

}  // namespace torvix
