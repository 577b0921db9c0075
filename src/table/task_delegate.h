#pragma once

#include <QStyledItemDelegate>

namespace torvix {

class TaskTable;
class TaskTableModel;

// Paints every cell of the task table: the name with its trim warning, the status badge or the
// jump button, the sizes, the saving ratio, the progress bar with its percentage and the row
// button, with the selection, re-queued, hover and drop looks.
class TaskDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit TaskDelegate(TaskTable* view);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // Where the buttons lie inside their cells; the view hit-tests with the same rectangles.
    static QRect row_button_rect(const QRect& cell);
    static QRect jump_button_rect(const QRect& cell, const QFont& font);
    static QString jump_text();

private:
    void paint_name(QPainter* p, const QRect& r, const QModelIndex& index, bool selected,
                    const QFont& font) const;
    void paint_badge(QPainter* p, const QRect& r, const QModelIndex& index, const QFont& font,
                     double flash = 0.0) const;
    void paint_jump(QPainter* p, const QRect& r, int row, const QFont& font) const;
    void paint_text(QPainter* p, const QRect& r, const QModelIndex& index, bool selected,
                    int weight, const QFont& font) const;
    void paint_progress(QPainter* p, const QRect& r, const QModelIndex& index, bool selected,
                        const QFont& font) const;
    void paint_row_button(QPainter* p, const QRect& r, const QModelIndex& index, int row,
                          const QFont& font) const;

    TaskTable* view_;
};

}  // namespace torvix
