#include "table/task_table.h"

#include "table/sortable_header.h"

#include <QAbstractItemView>

namespace torvix {

const QMap<int, int>& COL_WIDTHS() {
    static const QMap<int, int> widths{{1, 84}, {2, 94}, {3, 98}, {4, 88}, {5, 176}, {6, 92}};
    return widths;
}

const QSet<int>& SORTABLE_COLS() {
    static const QSet<int> cols{0, 1, 2, 3, 4, 5};
    return cols;
}

QStringList task_table_headers() {
    return {QStringLiteral("文件名"), QStringLiteral("状态"), QStringLiteral("源大小"),
            QStringLiteral("输出"),   QStringLiteral("节省"), QStringLiteral("进度"),
            QStringLiteral("操作")};
}

TaskTable::TaskTable(QWidget* main_window, int rows, int columns, QWidget* parent)
    : QTableWidget(rows, columns, parent), main_window_(main_window) {
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::InternalMove);
    setDefaultDropAction(Qt::MoveAction);
    setDragDropOverwriteMode(false);
    setDropIndicatorShown(true);
}

SortableHeader* setup_task_table(TaskTable* table) {
    table->setHorizontalHeaderLabels(task_table_headers());
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->setVisible(false);
    table->setShowGrid(false);
    table->setWordWrap(false);
    table->setTextElideMode(Qt::ElideMiddle);
    table->verticalHeader()->setDefaultSectionSize(44);
    table->setContextMenuPolicy(Qt::CustomContextMenu);

    auto* header = new SortableHeader(table);
    table->setHorizontalHeader(header);
    header->setMinimumSectionSize(60);
    header->setStretchLastSection(false);
    header->setHighlightSections(false);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    for (auto it = COL_WIDTHS().cbegin(); it != COL_WIDTHS().cend(); ++it) {
        header->setSectionResizeMode(it.key(), QHeaderView::Interactive);
        header->resizeSection(it.key(), it.value());
    }
    header->setSortIndicatorShown(false);
    header->set_sortable(SORTABLE_COLS());
    header->setSectionsClickable(true);
    return header;
}

QLabel* make_empty_label(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("color:#9aa6b8;font-size:14.5px;padding:50px;"));
    label->setText(
        QStringLiteral("📥  把视频拖到这里，或点击「添加文件 / 添加文件夹」\n"
                       "支持 mp4 / mkv / mov / avi / webm / flv / wmv / rmvb 等常见格式\n"
                       "列表文件支持拖拽排序、Del 删除、Ctrl+A 全选等操作"));
    return label;
}

}  // namespace torvix
