// Ordering commands of the task table: drops, moves, menu sorts and header sorts. Every one of
// them reorders the task list, which is also the encoding order, and keeps the selection by id.
#include "core/natural_sort.h"
#include "platform/free_memory.h"
#include "table/log_category.h"
#include "table/sortable_header.h"
#include "table/table_controller.h"
#include "table/task_model.h"
#include "table/task_table.h"

#include <QFutureWatcher>
#include <QItemSelectionModel>
#include <QPromise>
#include <algorithm>
#include <exception>
#include <memory>
#include <type_traits>
#include <utility>

namespace torvix {

namespace {

std::vector<int> to_vector(const QList<int>& rows) {
    return {rows.begin(), rows.end()};
}

QString header_label(int col) {
    return task_table_headers().value(col);
}

// Sort keys shared by the menu and the header sorts.
std::pair<int, long long> status_key(const Task& t) {
    // Pairs compare the rank first and the sequence number second, so in an ascending sort tasks
    // of equal rank keep the order they were added in: (1, 4) comes before (1, 9).
    return {status_rank(t.status), t.seq};
}

long long size_key(const Task& t) {
    return t.source_size;
}

// A stable order of the list by a key computed once per task.
template <typename KeyFn>
std::vector<int> order_by(const TaskList& tasks, KeyFn key, bool descending = false) {
    // The element type is whatever the key function returns, stripped of const and reference, so
    // the keys are held by value while stable_order compares them.
    std::vector<std::decay_t<decltype(key(std::declval<const Task&>()))>> keys;
    keys.reserve(static_cast<size_t>(tasks.size()));
    for (const Task& t : tasks) {
        keys.push_back(key(t));
    }
    return stable_order(keys, descending);
}

}  // namespace

void TableController::clear_sort_state() {
    ++sort_gen_;
    sort_col_ = -1;
    sort_desc_ = false;
    header_->clear_sort_state();
}

std::optional<QStringList> TableController::reorder(const QList<int>& sources, int target) {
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
        if (tasks_.at(row).status == TaskStatus::Encoding) {
            toast(tr("含正在压缩的任务，请等它压完再调整顺序"));
            return false;
        }
    }
    const QSet<QString> selected = selected_ids();
    const std::optional<QStringList> moved = reorder(sources, target);
    if (!moved) {
        return false;
    }
    clear_sort_state();
    anchor_row_.reset();
    ctx_row_.reset();
    const QSet<QString> keep =
        selected.isEmpty() ? QSet<QString>(moved->begin(), moved->end()) : selected;
    refresh_table(keep);
    for (int i = 0; i < tasks_.size(); ++i) {
        if (keep.contains(tasks_.at(i).id)) {
            anchor_row_ = i;
            break;
        }
    }
    table_->play_drop_animation(*moved);
    toast(tr("已调整压缩顺序（下一条按新顺序压）"));
    return true;
}

void TableController::reorder_by_indices(const std::vector<int>& order) {
    const QSet<QString> selected = selected_ids();
    tasks_.reorder_by_indices(order);
    clear_sort_state();
    refresh_table(selected);
}

void TableController::move_selected(MoveWhere where) {
    const QList<int> selected = selected_rows();
    if (selected.isEmpty()) {
        toast(tr("请先选中要调整顺序的文件"));
        return;
    }
    reorder_by_indices(move_order(tasks_.size(), to_vector(selected), where));
    toast(tr("已调整压缩顺序（压缩按列表自上而下进行）"));
}

void TableController::sort_tasks(const QString& key) {
    if (tasks_.size() < 2) {
        return;
    }
    std::vector<int> order;
    QString label;
    if (key == u"name") {
        // Character order: 第10课 comes before 第2课 here, unlike the header sort.
        order = order_by(tasks_, [](const Task& t) { return collated_name(t.input_name); });
        label = tr("文件名");
    } else if (key == u"size") {
        order = order_by(tasks_, size_key);
        label = tr("源大小");
    } else if (key == u"status") {
        order = order_by(tasks_, status_key);
        label = tr("状态");
    } else {
        order = order_by(tasks_, [](const Task& t) { return t.seq; });
        label = tr("添加顺序");
    }
    reorder_by_indices(order);
    toast(tr("已按「") + label + tr("」排序（压缩按此顺序进行）"));
}

void TableController::on_header_clicked(int col) {
    if (!SORTABLE_COLS().contains(col) || tasks_.size() < 2) {
        return;
    }
    if (col == sort_col_) {
        sort_desc_ = !sort_desc_;
    } else {
        sort_col_ = col;
        sort_desc_ = false;
    }
    apply_header_sort();
}

void TableController::apply_header_sort(bool quiet) {
    if (!SORTABLE_COLS().contains(sort_col_)) {
        return;
    }
    ++sort_gen_;
    const QSet<QString> selected = selected_ids();
    const bool desc = sort_desc_;
    std::vector<int> order;
    try {
        switch (sort_col_) {
            case COL_NAME:
                order = order_by(
                    tasks_, [](const Task& t) { return natural_key(t.input_name); }, desc);
                break;
            case COL_STATUS:
                order = order_by(tasks_, status_key, desc);
                break;
            case COL_SOURCE:
                order = order_by(tasks_, size_key, desc);
                break;
            case COL_OUTPUT:
                order = order_by(
                    tasks_,
                    [this, est = model_->estimates()](const Task& t) {
                        return out_bytes(t, options_, est);
                    },
                    desc);
                break;
            case COL_RATIO:
                order = order_by(tasks_, ratio_value, desc);
                break;
            case COL_PROGRESS:
                order = order_by(
                    tasks_, [this](const Task& t) { return row_progress(t, disp_); }, desc);
                break;
            default:
                return;
        }
    } catch (const std::exception& e) {
        qCWarning(log_table) << "sorting by column" << sort_col_ << "failed:" << e.what();
        toast(tr("该列暂不支持排序"));
        return;
    } catch (...) {
        // The sort keys read each row's values through the formatting and the estimates, which may
        // throw anything; the order stays.
        qCWarning(log_table) << "sorting by column" << sort_col_ << "failed: unknown exception";
        toast(tr("该列暂不支持排序"));
        return;
    }
    tasks_.reorder_by_indices(order);
    header_->set_sort_state(sort_col_, sort_desc_);
    refresh_table(selected);
    if (!quiet) {
        toast(tr("已按「") + header_label(sort_col_) + tr("」") +
              (sort_desc_ ? tr("降序") : tr("升序")) + tr("排序（压缩按列表自上而下进行）"));
    }
}

void TableController::default_sort_by_name() {
    sort_col_ = COL_NAME;
    sort_desc_ = false;
    if (tasks_.size() < std::max(background_sort_rows_, 2)) {
        apply_header_sort(true);
        return;
    }
    ++sort_gen_;
    rows_appended();  // the new rows show at once, in the order they came
    start_name_sort();
}

void TableController::start_name_sort() {
    // The worker gets the names alone (shared, not copied), never the list itself.
    std::vector<QString> names;
    names.reserve(static_cast<size_t>(tasks_.size()));
    for (const Task& t : tasks_) {
        names.push_back(t.input_name);
    }
    sort_job_gen_ = sort_gen_;
    sort_revision_ = tasks_.revision();
    sort_busy_ = true;
    auto promise = std::make_shared<QPromise<std::vector<int>>>();
    sort_watcher_->setFuture(promise->future());
    promise->start();
    sort_pool_.start([promise, names = std::move(names)] {
        // The same keys and the same stable order as the header sort by name, ascending.
        std::vector<NaturalKey> keys;
        keys.reserve(names.size());
        for (const QString& name : names) {
            keys.push_back(natural_key(name));
        }
        promise->addResult(stable_order(keys, false));
        promise->finish();
    });
}

void TableController::name_sort_done() {
    const QFuture<std::vector<int>> done = sort_watcher_->future();
    if (!done.isFinished()) {
        return;  // a notice of a job the watcher has since been pointed away from
    }
    sort_busy_ = false;
    if (sort_job_gen_ != sort_gen_ || done.resultCount() == 0 || run_.running.load()) {
        return;  // another order was asked for since, or a batch has started
    }
    if (tasks_.revision() != sort_revision_) {
        start_name_sort();  // rows came or went: sort what the list holds now
        return;
    }
    // The same rows in another order: no rebuild of the view, and the status figures stand (no
    // count afresh).
    const std::vector<int> order = done.result();
    // The worker's keys are gone; its arena would otherwise keep their pages for good.
    platform::return_freed_memory();
    if (order.size() != tasks_.tasks().size()) {
        start_name_sort();
        return;
    }
    if (model_->shown_rows() != tasks_.size()) {
        tasks_.reorder_by_indices(order);
        header_->set_sort_state(sort_col_, sort_desc_);
        refresh_table();
        return;
    }
    const bool tally_stale = tally_stale_;
    model_->reorder_rows(order, [this, &order] { tasks_.reorder_by_indices(order); });
    tally_stale_ = tally_stale;
    header_->set_sort_state(sort_col_, sort_desc_);
    anchor_row_.reset();
    ctx_row_.reset();
    sync_all_row_buttons();
    apply_row_styles(true);
    emit rows_or_selection_changed();
}

}  // namespace torvix
