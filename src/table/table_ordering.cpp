// Ordering commands of the task table: drops, moves, menu sorts and header sorts. Every one of
// them reorders the task list, which is also the encoding order, and keeps the selection by id.
#include "core/natural_sort.h"
#include "table/sortable_header.h"
#include "table/table_controller.h"
#include "table/task_model.h"
#include "table/task_table.h"

#include <QItemSelectionModel>

namespace torvix {

namespace {

std::vector<int> to_vector(const QList<int>& rows) {
    return {rows.begin(), rows.end()};
}

QString header_label(int col) {
    return task_table_headers().value(col);
}

}  // namespace

void TableController::clear_sort_state() {
    _sort_col = -1;
    _sort_desc = false;
    _hdr->clear_sort_state();
}

std::optional<QStringList> TableController::_reorder(const QList<int>& sources, int target) {
    const std::optional<std::vector<int>> order =
        reorder_insert(tasks_.size(), to_vector(sources), target);
    if (!order) {
        return std::nullopt;
    }
    QStringList moved;
    for (int row : sources) {
        moved << tasks_.at(row).id;
    }
    tasks_.reorder_by_indices(*order);
    return moved;
}

bool TableController::handle_drop(const QList<int>& sources, int target) {
    for (int row : sources) {
        if (tasks_.at(row).status == QLatin1String(STATUS_ENCODING)) {
            toast(QStringLiteral("含正在压缩的任务，请等它压完再调整顺序"));
            return false;
        }
    }
    const QSet<QString> selected = _selected_ids();
    const std::optional<QStringList> moved = _reorder(sources, target);
    if (!moved) {
        return false;
    }
    clear_sort_state();
    _anchor_row.reset();
    _ctx_row.reset();
    const QSet<QString> keep =
        selected.isEmpty() ? QSet<QString>(moved->begin(), moved->end()) : selected;
    refresh_table(keep);
    for (int i = 0; i < tasks_.size(); ++i) {
        if (keep.contains(tasks_.at(i).id)) {
            _anchor_row = i;
            break;
        }
    }
    table_->_play_drop_animation(*moved);
    toast(QStringLiteral("已调整压缩顺序（下一条按新顺序压）"));
    return true;
}

void TableController::_reorder_by_indices(const std::vector<int>& order) {
    const QSet<QString> selected = _selected_ids();
    tasks_.reorder_by_indices(order);
    clear_sort_state();
    refresh_table(selected);
}

void TableController::move_selected(MoveWhere where) {
    const QList<int> selected = _selected_rows();
    if (selected.isEmpty()) {
        toast(QStringLiteral("请先选中要调整顺序的文件"));
        return;
    }
    _reorder_by_indices(move_order(tasks_.size(), to_vector(selected), where));
    toast(QStringLiteral("已调整压缩顺序（压缩按列表自上而下进行）"));
}

void TableController::sort_tasks(const QString& key) {
    if (tasks_.size() < 2) {
        return;
    }
    std::vector<int> order;
    QString label;
    const auto& all = tasks_.tasks();
    if (key == u"name") {
        std::vector<QString> keys;
        keys.reserve(all.size());
        for (const Task& t : all) {
            keys.push_back(t.input_name.toLower());
        }
        order = stable_order(keys, false);
        label = QStringLiteral("文件名");
    } else if (key == u"size") {
        std::vector<long long> keys;
        for (const Task& t : all) {
            keys.push_back(t.source_size);
        }
        order = stable_order(keys, false);
        label = QStringLiteral("源大小");
    } else if (key == u"status") {
        std::vector<std::pair<int, long long>> keys;
        for (const Task& t : all) {
            keys.emplace_back(status_rank(t.status), t.seq);
        }
        order = stable_order(keys, false);
        label = QStringLiteral("状态");
    } else {
        std::vector<long long> keys;
        for (const Task& t : all) {
            keys.push_back(t.seq);
        }
        order = stable_order(keys, false);
        label = QStringLiteral("添加顺序");
    }
    _reorder_by_indices(order);
    toast(QStringLiteral("已按「") + label + QStringLiteral("」排序（压缩按此顺序进行）"));
}

void TableController::on_header_clicked(int col) {
    if (!SORTABLE_COLS().contains(col) || tasks_.size() < 2) {
        return;
    }
    if (col == _sort_col) {
        _sort_desc = !_sort_desc;
    } else {
        _sort_col = col;
        _sort_desc = false;
    }
    _apply_header_sort();
}

void TableController::_apply_header_sort(bool quiet) {
    if (!SORTABLE_COLS().contains(_sort_col)) {
        return;
    }
    const QSet<QString> selected = _selected_ids();
    const auto& all = tasks_.tasks();
    std::vector<int> order;
    try {
        switch (_sort_col) {
        case COL_NAME: {
            std::vector<NaturalKey> keys;
            keys.reserve(all.size());
            for (const Task& t : all) {
                keys.push_back(_natural_key(t.input_name));
            }
            order = stable_order(keys, _sort_desc);
            break;
        }
        case COL_STATUS: {
            std::vector<std::pair<int, long long>> keys;
            for (const Task& t : all) {
                keys.emplace_back(status_rank(t.status), t.seq);
            }
            order = stable_order(keys, _sort_desc);
            break;
        }
        case COL_SOURCE: {
            std::vector<long long> keys;
            for (const Task& t : all) {
                keys.push_back(t.source_size);
            }
            order = stable_order(keys, _sort_desc);
            break;
        }
        case COL_OUTPUT: {
            std::vector<long long> keys;
            for (const Task& t : all) {
                keys.push_back(_out_bytes(t, settings_));
            }
            order = stable_order(keys, _sort_desc);
            break;
        }
        case COL_RATIO:
        case COL_PROGRESS: {
            std::vector<double> keys;
            for (const Task& t : all) {
                keys.push_back(_sort_col == COL_RATIO ? _ratio_value(t) : _row_progress(t, _disp));
            }
            order = stable_order(keys, _sort_desc);
            break;
        }
        default:
            return;
        }
    } catch (...) {
        toast(QStringLiteral("该列暂不支持排序"));
        return;
    }
    tasks_.reorder_by_indices(order);
    _hdr->set_sort_state(_sort_col, _sort_desc);
    refresh_table(selected);
    if (!quiet) {
        toast(QStringLiteral("已按「") + header_label(_sort_col) + QStringLiteral("」") +
              (_sort_desc ? QStringLiteral("降序") : QStringLiteral("升序")) +
              QStringLiteral("排序（压缩按列表自上而下进行）"));
    }
}

void TableController::default_sort_by_name() {
    _sort_col = COL_NAME;
    _sort_desc = false;
    _apply_header_sort(true);
}

}  // namespace torvix
