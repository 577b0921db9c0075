#pragma once

#include <QLabel>
#include <QMap>
#include <QSet>
#include <QStringList>
#include <QTableWidget>

namespace torvix {

class SortableHeader;

// Column widths in pixels (column 0 stretches) and the columns a header click sorts.
const QMap<int, int>& COL_WIDTHS();
const QSet<int>& SORTABLE_COLS();
QStringList task_table_headers();

// The file list: one row per task in encoding order. Rows are rebuilt from the task list, never
// moved by the view itself (the cell widgets would stay behind).
class TaskTable : public QTableWidget {
    Q_OBJECT
public:
    TaskTable(QWidget* main_window, int rows, int columns, QWidget* parent = nullptr);

    QWidget* main_window() const { return main_window_; }

private:
    QWidget* main_window_;
};

// Applies the list card's table set-up: header labels, selection and look, the sortable header.
// Returns the header, which the caller keeps.
SortableHeader* setup_task_table(TaskTable* table);

// The placeholder shown instead of the table while the list is empty.
QLabel* make_empty_label(QWidget* parent);

}  // namespace torvix
