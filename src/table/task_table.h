#pragma once

#include <QHash>
#include <QLabel>
#include <QList>
#include <QMap>
#include <QPoint>
#include <QSet>
#include <QStringList>
#include <QTableView>
#include <functional>
#include <optional>

class QItemSelectionModel;
class QVariantAnimation;

namespace torvix {

class SortableHeader;
class TaskTableModel;

// The selected rows, ascending, read from the selection's ranges (whole rows are selected), so
// a scattered selection of thousands of rows is read in one pass.
QList<int> selected_rows_of(const QItemSelectionModel* selection);

// Column widths in pixels (column 0 stretches) and the columns a header click sorts.
const QMap<int, int>& COL_WIDTHS();
const QSet<int>& SORTABLE_COLS();
QStringList task_table_headers();

inline constexpr const char* REORDER_PAYLOAD = "reorder";

// The file list: one row per task in encoding order. The view never moves rows itself: a drop
// of dragged rows is a request that the list be reordered and the table rebuilt. The status and
// actions cells take presses themselves (their buttons, or a click that selects the row), so a
// drag can only start on the other columns.
class TaskTable : public QTableView {
    Q_OBJECT
public:
    static constexpr int ROW_HEIGHT = 44;
    static constexpr int FADE_MS = 240;
    static constexpr int DROP_RESTYLE_MS = 380;

    // Decides a drop of `sources` (rows, ascending) before `target`; true when it was taken.
    using DropHandler = std::function<bool(const QList<int>& sources, int target)>;
    // A press on a blank part of the status or actions cell: select `row` as a click would.
    using BlankClick = std::function<void(int row, Qt::KeyboardModifiers mods)>;

    TaskTable(QWidget* main_window, QWidget* parent = nullptr);

    QWidget* main_window() const { return main_window_; }
    TaskTableModel* task_model() const;

    void set_drop_handler(DropHandler handler) { drop_handler_ = std::move(handler); }
    void set_blank_click(BlankClick handler) { blank_click_ = std::move(handler); }

    // The rows the last press took hold of, ascending, as they stand now: the selection when the
    // pressed row is in it, else the pressed row. Kept by task id, so rows added or sorted during
    // a drag do not change what is dragged.
    QList<int> drag_set() const;
    // The insertion row for a drop at a viewport position: the row under it, plus one below its
    // middle; the row count below the last row.
    int drop_target(const QPoint& pos) const;
    // The drag image: the band of the viewport from the first to the last dragged row. The drag
    // holds it at the pressed point, so it starts exactly over the rows it shows.
    std::optional<QPixmap> make_drag_pixmap(const QList<int>& rows);
    // Fades the moved rows' cells in and lights their name and size cells for a moment.
    void play_drop_animation(const QStringList& moved_ids);

    // What the delegate paints from.
    int hover_row() const { return hover_row_; }
    QPoint hover_button() const { return hover_button_; }
    QPoint pressed_button() const;
    double fade_opacity(const QString& id) const { return fade_.value(id, 1.0); }
    bool drop_highlighted(const QString& id) const { return drop_bg_.contains(id); }
    // The amber pulse over one row after a queue jump: its intensity, 0 to 1 (0: no overlay).
    double row_flash(int row) const { return row == flash_row_ ? flash_alpha_ : 0.0; }
    void set_row_flash(int row, double alpha);
    // Clears the drop looks (the restyle after the animation).
    void clear_drop_looks();
    // Whether rows are being dragged or a selection is being swept out with the mouse.
    bool dragging() const { return state() == DraggingState || state() == DragSelectingState; }
    // The button under a viewport position as (column, row), or (-1, -1).
    QPoint button_at(const QPoint& pos) const;

Q_SIGNALS:
    void jump_clicked(const QString& task_id);
    void row_button_clicked(const QString& task_id);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void startDrag(Qt::DropActions supported) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    bool own_cell(int col) const;
    // A press that the status or actions cell takes: its button, or a blank click.
    void press_cell(QMouseEvent* event, const QModelIndex& index);
    void set_hover(int row, QPoint button);
    void repaint_row(int row);

    QWidget* main_window_;
    QStringList drag_ids_;
    QPoint press_pos_;  // where the last press that the table saw landed, in the viewport
    DropHandler drop_handler_;
    BlankClick blank_click_;
    int hover_row_ = -1;
    QPoint hover_button_{-1, -1};
    // A press that the status or actions cell took: the rest of that click is theirs too.
    bool own_press_ = false;
    int pressed_col_ = -1;
    QString pressed_id_;  // the task whose button is held down
    QHash<QString, double> fade_;
    QSet<QString> drop_bg_;
    int flash_row_ = -1;
    double flash_alpha_ = 0.0;
    QVariantAnimation* fade_anim_ = nullptr;
};

// Applies the list card's table set-up: the model, columns, selection and look, the sortable
// header. Returns the header, which the caller keeps.
SortableHeader* setup_task_table(TaskTable* table, TaskTableModel* model);

// The placeholder shown instead of the table while the list is empty.
QLabel* make_empty_label(QWidget* parent);

}  // namespace torvix
