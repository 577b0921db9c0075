/*
 * Answers the view's questions about each cell (text, tooltip, colour, icon, alignment) by handing
 * the task record to formatting helpers. The list, options, run state and progress are held by
 * const reference, so changes made elsewhere reach the view only through the notifying methods
 * below. New membership is announced by reset() or rows_appended(), a new order by reorder_rows(),
 * and new values by row_changed() or column_changed(). The first three share a record of how many
 * rows were announced and the id of the last one, which tells a plain append from other changes.
 */
#include "table/task_model.h"

#include "palette/palette.h"
#include "table/formatting.h"
#include "table/task_delegate.h"
#include "table/task_table.h"

#include <QApplication>
#include <QColor>
#include <QCoreApplication>
#include <QIcon>
#include <QStyle>

namespace torvix {

// Only references are stored, so all four objects must outlive the model.
TaskTableModel::TaskTableModel(const TaskList& tasks, const BatchOptions& options,
                               const RunState& run, const ProgressMap& disp, QObject* parent)
    : QAbstractTableModel(parent), tasks_(tasks), options_(options), run_(run), disp_(disp) {}

int TaskTableModel::rowCount(const QModelIndex& parent) const {
    // A valid parent means a cell, and cells have no children in a flat table.
    return parent.isValid() ? 0 : tasks_.size();
}

int TaskTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : COLUMN_COUNT;
}

// The result points into the list itself, not to a copy, so fetch it again after the list changes.
// A row out of range gives null, which data() turns into an empty answer.
const Task* TaskTableModel::task(int row) const {
    return tasks_.valid_row(row) ? &tasks_.at(row) : nullptr;
}

QString TaskTableModel::row_button_text(const Task& t) {
    return t.status == TaskStatus::Encoding ? tr("取消") : tr("移除");
}

QString TaskTableModel::row_button_tip(const Task& t) {
    return QCoreApplication::translate("CellValues",
                                       t.status == TaskStatus::Encoding ? TIP_CANCEL : TIP_REMOVE);
}

// TaskTable::button_at() tests the same two conditions before it reports a jump button. Keep both
// in step, or the cell would show a button that cannot be clicked, or the reverse.
bool TaskTableModel::shows_jump(int row, const Task& t) const {
    return selection_ != nullptr && selection_->isRowSelected(row, QModelIndex()) &&
           is_run_member(t, run_);
}

QVariant TaskTableModel::data(const QModelIndex& index, int role) const {
    const Task* t = index.isValid() ? task(index.row()) : nullptr;
    if (t == nullptr) {
        return {};
    }
    const int col = index.column();
    switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            switch (col) {
                case COL_NAME:
                    return t->input_name;
                case COL_STATUS:
                    if (shows_jump(index.row(), *t)) {
                        return TaskDelegate::jump_text();
                    }
                    return status_label(*t, run_);
                case COL_SOURCE:
                    return source_text(*t);
                case COL_OUTPUT:
                    return out_text(*t, options_, estimates_);
                case COL_RATIO:
                    return ratio_text(*t);
                case COL_PROGRESS:
                    return fmt_pct(row_progress(*t, disp_));
                case COL_ACTIONS:
                    return row_button_text(*t);
                default:
                    return {};
            }
        case Qt::ToolTipRole:
            switch (col) {
                case COL_NAME:
                    // Cuts come first: their note heads the tooltip, and nullopt is passed so that
                    // no trim reason is added below it.
                    if (const auto cuts = cuts_note(*t, options_)) {
                        return QStringLiteral("✂ ") + *cuts + u'\n' +
                               name_tooltip(*t, std::nullopt);
                    }
                    return name_tooltip(*t, trim_skip_reason(*t, options_));
                case COL_STATUS:
                    if (const QString tip = status_tooltip(*t); !tip.isEmpty()) {
                        return tip;
                    }
                    return {};
                case COL_OUTPUT:
                    return out_tip(*t, options_, estimates_);
                case COL_RATIO:
                    return ratio_tooltip(*t);
                case COL_ACTIONS:
                    return row_button_tip(*t);
                default:
                    return {};
            }
        case Qt::TextAlignmentRole:
            if (col == COL_NAME) {
                return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
            }
            if (col == COL_PROGRESS) {
                return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
            }
            return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
        case Qt::ForegroundRole:
            switch (col) {
                case COL_NAME:
                    return QColor(QString::fromLatin1(
                        trim_skip_reason(*t, options_) ? TRIM_WARN_COLOR : NAME_COLOR));
                case COL_OUTPUT:
                    return QColor(QStringLiteral(PAL_SLATE_700));
                case COL_RATIO:
                    return QColor(ratio_color(*t));
                case COL_PROGRESS:
                    return QColor(QStringLiteral(PAL_BRAND));
                default:
                    return QColor(QString::fromLatin1(NAME_COLOR));
            }
        case Qt::DecorationRole:
            // The warning is tested before the cuts mark, so a file with both shows the warning
            // icon.
            if (col == COL_NAME && trim_skip_reason(*t, options_)) {
                return QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning);
            }
            if (col == COL_NAME && t->cuts) {
                // The mark of a file with cuts of its own; the tooltip names them.
                return QApplication::style()->standardIcon(QStyle::SP_MediaSkipForward);
            }
            return {};
        // This role and the next three ignore the column, so a caller may ask through whichever
        // cell of the row it has.
        case TaskIdRole:
            return t->id;
        case ProgressRole:
            return row_progress(*t, disp_);
        case RequeuedRole:
            return t->requeued;
        case FolderRole:
            return folder_text(*t);
        case Qt::AccessibleDescriptionRole:
            // The line under the name, for screen readers: which folder this file is in.
            return col == COL_NAME ? QVariant(folder_text(*t)) : QVariant();
        default:
            return {};
    }
}

QVariant TaskTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
        return task_table_headers().value(section);
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags TaskTableModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) {
        return Qt::NoItemFlags;
    }
    // Never editable, never a drop target of the view's own moving.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
}

void TaskTableModel::reset() {
    beginResetModel();
    // The count and last id are recorded before endResetModel(), so whoever reacts to the reset
    // already finds them up to date.
    shown_rows_ = tasks_.size();
    last_shown_id_ = tasks_.empty() ? QString() : tasks_.at(shown_rows_ - 1).id;
    endResetModel();
}

void TaskTableModel::reorder_rows(const std::vector<int>& order,
                                  const std::function<void()>& reorder) {
    // This goes out before persistentIndexList() is read: selection models and views save their
    // places as persistent indexes in answer to it, and those must be in the list below.
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Inverts `order` from "which old row comes here" to "where did this old row go". For order
    // {2, 0, 1}, new_row becomes {1, 2, 0}: old row 2 is now first. `order` must hold each row
    // from 0 to size - 1 once, since its values are used as subscripts unchecked.
    std::vector<int> new_row(order.size());
    for (size_t k = 0; k < order.size(); ++k) {
        new_row[static_cast<size_t>(order[k])] = static_cast<int>(k);
    }
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& i : before) {
        // An index outside `order` maps to an invalid one, which keeps `after` the same length as
        // `before`, as changePersistentIndexList() pairs them by position.
        const bool known = i.row() >= 0 && static_cast<size_t>(i.row()) < new_row.size();
        after << (known ? index(new_row[static_cast<size_t>(i.row())], i.column()) : QModelIndex());
    }
    reorder();
    changePersistentIndexList(before, after);
    // The count stays as it was, but another task may now be last. With the old id kept, the next
    // rows_appended() would refuse a plain append.
    last_shown_id_ = tasks_.empty() ? QString() : tasks_.at(shown_rows_ - 1).id;
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

bool TaskTableModel::rows_appended() {
    const int rows = tasks_.size();
    // The count is tested first, so the lookup of the last shown row stays inside the list. With 3
    // rows shown and 5 in the list, row 2 must still have the remembered id; rows 3 to 4 are then
    // announced as new. Only that one id is compared, so changes higher up need their own notice.
    if (rows < shown_rows_ ||
        (shown_rows_ > 0 && tasks_.at(shown_rows_ - 1).id != last_shown_id_)) {
        return false;
    }
    if (rows > shown_rows_) {
        // The records are in the list already; the view, which reads them only when it paints,
        // learns of them here in one notice.
        beginInsertRows(QModelIndex(), shown_rows_, rows - 1);
        shown_rows_ = rows;
        last_shown_id_ = tasks_.at(rows - 1).id;
        endInsertRows();
    }
    // An unchanged count also ends here: true, with no notice sent.
    return true;
}

void TaskTableModel::row_changed(int row, int column) {
    if (!tasks_.valid_row(row)) {
        return;
    }
    // A negative column widens the notice to the whole row, columns 0 to 6.
    const int first = column < 0 ? 0 : column;
    const int last = column < 0 ? COLUMN_COUNT - 1 : column;
    Q_EMIT dataChanged(index(row, first), index(row, last));
}

void TaskTableModel::column_changed(int column) {
    // With no rows there is no last row to name: the range would end at row -1.
    if (tasks_.empty()) {
        return;
    }
    Q_EMIT dataChanged(index(0, column), index(tasks_.size() - 1, column));
}

}  // namespace torvix
