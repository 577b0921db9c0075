#include "table/task_table.h"

#include "palette/palette.h"
#include "table/engine_text.h"
#include "table/log_category.h"
#include "table/sortable_header.h"
#include "table/task_delegate.h"
#include "table/task_model.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontMetrics>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QVariantAnimation>
#include <algorithm>
#include <exception>
#include <utility>

namespace torvix {

// One row can lie in several selection ranges. Sorting comes first because unique only removes
// equal neighbours: 4, 2, 4 becomes 2, 4, 4 and then 2, 4. A null selection gives an empty list.
QList<int> selected_rows_of(const QItemSelectionModel* selection) {
    QList<int> rows;
    if (selection == nullptr) {
        return rows;
    }
    for (const QItemSelectionRange& range : selection->selection()) {
        for (int r = range.top(); r <= range.bottom(); ++r) {
            rows << r;
        }
    }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

const QMap<int, int>& COL_WIDTHS() {
    // Just what each column's values need: the rest goes to the file name.
    static const QMap<int, int> widths{{1, 84}, {2, 84}, {3, 96}, {4, 72}, {5, 140}, {6, 72}};
    return widths;
}

const QSet<int>& SORTABLE_COLS() {
    static const QSet<int> cols{0, 1, 2, 3, 4, 5};
    return cols;
}

QStringList task_table_headers() {
    return {QCoreApplication::translate("torvix::TaskTable", "文件名"),
            QCoreApplication::translate("torvix::TaskTable", "状态"),
            QCoreApplication::translate("torvix::TaskTable", "源大小"),
            QCoreApplication::translate("torvix::TaskTable", "输出"),
            QCoreApplication::translate("torvix::TaskTable", "节省"),
            QCoreApplication::translate("torvix::TaskTable", "进度"),
            QCoreApplication::translate("torvix::TaskTable", "操作")};
}

TaskTable::TaskTable(QWidget* main_window, QWidget* parent)
    : QTableView(parent), main_window_(main_window) {
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::InternalMove);
    setDefaultDropAction(Qt::MoveAction);
    setDragDropOverwriteMode(false);
    setDropIndicatorShown(true);
    viewport()->setAcceptDrops(true);
    // Without tracking, move events come only while a button is held, and set_hover would miss
    // plain pointer movement.
    setMouseTracking(true);
    setItemDelegate(new TaskDelegate(this));
}

TaskTableModel* TaskTable::task_model() const {
    return qobject_cast<TaskTableModel*>(model());
}

// Turns the ids noted at the press into the rows they have now. Tasks gone since then are skipped,
// and the rows come out ascending, as _make_drag_pixmap needs them.
QList<int> TaskTable::drag_set() const {
    QList<int> rows;
    const TaskTableModel* m = task_model();
    if (m == nullptr) {
        return rows;
    }
    for (const QString& id : drag_ids_) {
        const int r = m->row_of(id);
        if (r >= 0) {
            rows << r;
        }
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Holds the column in x and the row in y, like button_at, so the two can be compared directly.
// (-1, -1) means no button is pressed or its task has left the list.
QPoint TaskTable::pressed_button() const {
    if (pressed_id_.isEmpty() || task_model() == nullptr) {
        return {-1, -1};
    }
    const int r = task_model()->row_of(pressed_id_);
    return r < 0 ? QPoint(-1, -1) : QPoint(pressed_col_, r);
}

bool TaskTable::own_cell(int col) const {
    return col == COL_STATUS || col == COL_ACTIONS;
}

QPoint TaskTable::button_at(const QPoint& pos) const {
    const QModelIndex index = indexAt(pos);
    if (!index.isValid() || !own_cell(index.column())) {
        return {-1, -1};
    }
    const QRect cell = visualRect(index);
    if (index.column() == COL_ACTIONS) {
        if (TaskDelegate::row_button_rect(cell).contains(pos)) {
            return {COL_ACTIONS, index.row()};
        }
        return {-1, -1};
    }
    // The jump button is there only while its row is selected and waits in the running batch.
    const TaskTableModel* m = task_model();
    const Task* t = m != nullptr ? m->task(index.row()) : nullptr;
    if (t == nullptr || !selectionModel()->isRowSelected(index.row(), QModelIndex()) ||
        !is_run_member(*t, m->run())) {
        return {-1, -1};
    }
    if (TaskDelegate::jump_button_rect(cell, font()).contains(pos)) {
        return {COL_STATUS, index.row()};
    }
    return {-1, -1};
}

// Serves both presses and double-clicks in the two own columns. A left press on a button is only
// remembered here and takes effect on release; other presses go to blank_click_ if it is set.
void TaskTable::press_cell(QMouseEvent* event, const QModelIndex& index) {
    own_press_ = true;
    const QPoint button = button_at(event->position().toPoint());
    if (event->button() == Qt::LeftButton && button.x() >= 0) {
        pressed_col_ = button.x();
        pressed_id_ = index.data(TaskTableModel::TaskIdRole).toString();
        repaint_row(button.y());
    } else if (blank_click_) {
        // Exceptions must not escape a Qt event handler, so a failing callback is logged and the
        // event is still accepted.
        try {
            blank_click_(index.row(), event->modifiers());
        } catch (const std::exception& e) {
            qCWarning(log_table) << "click on row" << index.row() << "not handled:" << e.what();
        } catch (...) {
            // blank_click_ is the controller's callback and may throw anything; nothing may escape
            // a mouse event into Qt.
            qCWarning(log_table) << "click on row" << index.row()
                                 << "not handled: unknown exception";
        }
    }
    event->accept();
}

void TaskTable::mousePressEvent(QMouseEvent* event) {
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid() && own_cell(index.column())) {
        // A right press still opens the context menu through the view's own handling.
        if (event->button() != Qt::RightButton) {
            press_cell(event, index);
            return;
        }
    }
    own_press_ = false;
    drag_ids_.clear();
    press_pos_ = event->position().toPoint();
    const TaskTableModel* m = task_model();
    const Task* pressed = index.isValid() && m != nullptr ? m->task(index.row()) : nullptr;
    const QString pressed_id = pressed != nullptr ? pressed->id : QString();
    QTableView::mousePressEvent(event);
    // What moves is what the press took hold of, so the set is read once the press has changed
    // the selection: the whole selection when the pressed row is in it, else that row alone.
    // (A plain press on a selected row keeps the selection until the release, for the drag.)
    if (pressed_id.isEmpty() || task_model() == nullptr) {
        return;
    }
    const int row = task_model()->row_of(pressed_id);
    QList<int> rows = selected_rows_of(selectionModel());
    if (!rows.contains(row)) {
        rows = {row};
    }
    for (int r : rows) {
        if (const Task* t = task_model()->task(r)) {
            drag_ids_ << t->id;
        }
    }
}

void TaskTable::mouseReleaseEvent(QMouseEvent* event) {
    if (own_press_) {
        own_press_ = false;
        const QPoint pressed = pressed_button();
        const QString id = std::exchange(pressed_id_, QString());
        pressed_col_ = -1;
        repaint_row(pressed.y());
        // A click needs the release on the same button of the same task.
        if (pressed.x() >= 0 && event->button() == Qt::LeftButton &&
            button_at(event->position().toPoint()) == pressed) {
            if (pressed.x() == COL_STATUS) {
                Q_EMIT jump_clicked(id);
            } else {
                Q_EMIT row_button_clicked(id);
            }
        }
        event->accept();
        return;
    }
    QTableView::mouseReleaseEvent(event);
}

void TaskTable::mouseDoubleClickEvent(QMouseEvent* event) {
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid() && own_cell(index.column())) {
        // Like a widget's: a second press, never a double-click of the table.
        press_cell(event, index);
        return;
    }
    QTableView::mouseDoubleClickEvent(event);
}

void TaskTable::mouseMoveEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    set_hover(rowAt(pos.y()), button_at(pos));
    if (own_press_) {
        // The table never saw this press: no drag and no drag-selection may start from it.
        event->accept();
        return;
    }
    QTableView::mouseMoveEvent(event);
}

void TaskTable::leaveEvent(QEvent* event) {
    set_hover(-1, {-1, -1});
    QTableView::leaveEvent(event);
}

void TaskTable::set_hover(int row, QPoint button) {
    if (button.x() >= 0) {
        viewport()->setCursor(Qt::PointingHandCursor);
    } else {
        viewport()->unsetCursor();
    }
    if (row == hover_row_ && button == hover_button_) {
        return;
    }
    // The old rows are read before they are overwritten, so rows that lose the highlight are
    // repainted as well as the one that gains it.
    const int old_row = hover_row_;
    const int old_button_row = hover_button_.y();
    hover_row_ = row;
    hover_button_ = button;
    repaint_row(old_row);
    repaint_row(old_button_row);
    repaint_row(row);
}

// Accepts -1 and rows that no longer exist, and does nothing for them. Cell 0 supplies the top and
// height; the strip updated spans the whole viewport.
void TaskTable::repaint_row(int row) {
    if (row < 0 || model() == nullptr || row >= model()->rowCount()) {
        return;
    }
    const QRect first = visualRect(model()->index(row, 0));
    viewport()->update(QRect(0, first.top(), viewport()->width(), first.height()));
}

// Gives the row before which the dragged rows go, from 0 to the row count. The upper half of a row
// means before it, the lower half after it: for row 2 at top 80 with height 40, y = 100 gives 2
// and y = 101 gives 3. Below the last row it is the row count.
int TaskTable::drop_target(const QPoint& pos) const {
    const int row = rowAt(pos.y());
    if (row < 0) {
        return model() != nullptr ? model()->rowCount() : 0;
    }
    const int top = rowViewportPosition(row);
    return pos.y() > top + rowHeight(row) / 2 ? row + 1 : row;
}

std::optional<QPixmap> TaskTable::make_drag_pixmap(const QList<int>& rows) {
    try {
        if (rows.isEmpty()) {
            return std::nullopt;
        }
        const QPixmap whole = viewport()->grab();
        const QRect first = visualRect(model()->index(rows.front(), 0));
        const QRect last = visualRect(model()->index(rows.back(), COLUMN_COUNT - 1));
        QRect band(0, std::max(0, first.top()), viewport()->width(),
                   last.bottom() + 1 - first.top());
        band = band.intersected(viewport()->rect());
        if (band.isEmpty()) {
            return std::nullopt;
        }
        const qreal dpr = whole.devicePixelRatio();
        QPixmap part = whole.copy(QRect(band.topLeft() * dpr, band.size() * dpr));
        part.setDevicePixelRatio(dpr);
        return part;
    } catch (const std::exception& e) {
        // The drag goes on without a picture of the rows.
        qCWarning(log_table) << "drag picture not made:" << e.what();
        return std::nullopt;
    } catch (...) {
        // Pixmap copies fail only on allocation (above); a style plugin may throw anything, and the
        // drag goes on without a picture.
        qCWarning(log_table) << "drag picture not made: unknown exception";
        return std::nullopt;
    }
}

void TaskTable::startDrag(Qt::DropActions supported) {
    const QList<int> rows = drag_set();
    if (rows.isEmpty()) {
        QTableView::startDrag(supported);
        return;
    }
    const std::optional<QPixmap> image = make_drag_pixmap(rows);
    auto* mime = new QMimeData();
    mime->setText(QString::fromLatin1(REORDER_PAYLOAD));
    auto* drag = new QDrag(this);
    drag->setMimeData(mime);
    if (image) {
        const QSize size = image->deviceIndependentSize().toSize();
        drag->setPixmap(*image);
        // The picture stays where the rows were, under the cursor at the point that was pressed.
        const int top = std::max(0, visualRect(model()->index(rows.front(), 0)).top());
        drag->setHotSpot(
            QPoint(std::clamp(press_pos_.x(), 0, std::max(0, size.width() - 1)),
                   std::clamp(press_pos_.y() - top, 0, std::max(0, size.height() - 1))));
    }
    drag->exec(supported);
}

void TaskTable::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->text() == QLatin1String(REORDER_PAYLOAD)) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void TaskTable::dragMoveEvent(QDragMoveEvent* event) {
    if (event->mimeData()->text() == QLatin1String(REORDER_PAYLOAD)) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void TaskTable::dropEvent(QDropEvent* event) {
    if (event->mimeData()->text() != QLatin1String(REORDER_PAYLOAD)) {
        event->ignore();
        return;
    }
    // The rows are looked up again here, as the list may have changed during the drag. The base
    // class is not called, so the view moves nothing by itself.
    const QList<int> sources = drag_set();
    if (sources.isEmpty() || !drop_handler_) {
        event->ignore();
        return;
    }
    if (drop_handler_(sources, drop_target(event->position().toPoint()))) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void TaskTable::play_drop_animation(const QStringList& moved_ids) {
    try {
        if (fade_anim_ != nullptr) {
            fade_anim_->stop();
            fade_anim_->deleteLater();
        }
        fade_.clear();
        for (const QString& id : moved_ids) {
            fade_.insert(id, 0.0);
            drop_bg_.insert(id);
        }
        fade_anim_ = new QVariantAnimation(this);
        fade_anim_->setDuration(FADE_MS);
        fade_anim_->setStartValue(0.0);
        fade_anim_->setEndValue(1.0);
        fade_anim_->setEasingCurve(QEasingCurve::OutCubic);
        connect(fade_anim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            for (auto it = fade_.begin(); it != fade_.end(); ++it) {
                it.value() = v.toDouble();
            }
            viewport()->update();
        });
        connect(fade_anim_, &QVariantAnimation::finished, this, [this] {
            fade_.clear();
            viewport()->update();
        });
        fade_anim_->start();
        QTimer::singleShot(DROP_RESTYLE_MS, this, [this] { clear_drop_looks(); });
        viewport()->update();
    } catch (const std::exception& e) {
        qCWarning(log_table) << "dropped rows not highlighted:" << e.what();
    } catch (...) {
        // Animations and style plugins may throw anything; a drop never fails for its highlight.
        qCWarning(log_table) << "dropped rows not highlighted: unknown exception";
    }
}

void TaskTable::clear_drop_looks() {
    drop_bg_.clear();
    viewport()->update();
}

// An alpha of 0.01 or less ends the flash and sets the row to -1; values above 1.0 are capped. Old
// and new row are both repainted, since the flash may have moved.
void TaskTable::set_row_flash(int row, double alpha) {
    const int old_row = flash_row_;
    if (alpha <= 0.01) {
        flash_row_ = -1;
        flash_alpha_ = 0.0;
    } else {
        flash_row_ = row;
        flash_alpha_ = std::min(1.0, alpha);
    }
    repaint_row(old_row);
    repaint_row(row);
}

SortableHeader* setup_task_table(TaskTable* table, TaskTableModel* model) {
    table->setModel(model);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab leaves the list as in any list: the arrow keys move between rows, and nothing in a
    // row is edited, so Tab stopping at every cell would trap the keyboard in the table.
    table->setTabKeyNavigation(false);
    table->verticalHeader()->setVisible(false);
    table->setShowGrid(false);
    table->setWordWrap(false);
    table->setTextElideMode(Qt::ElideMiddle);
    // Every row has the same height, so the view never measures rows one by one.
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->verticalHeader()->setDefaultSectionSize(TaskTable::ROW_HEIGHT);
    table->setContextMenuPolicy(Qt::CustomContextMenu);

    auto* header = new SortableHeader(table);
    table->setHorizontalHeader(header);
    header->setMinimumSectionSize(60);
    header->setStretchLastSection(false);
    header->setHighlightSections(false);
    header->setSortIndicatorShown(false);
    header->set_sortable(SORTABLE_COLS());
    header->setSectionsClickable(true);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    // A column is at least as wide as its title: drawn bold and centred, 11 px in from each side
    // (the window's style sheet), clear of the sort glyph at the right end. English titles are
    // longer than the Chinese ones the widths were made for.
    QFont bold = header->font();
    bold.setBold(true);
    const QFontMetrics fm(bold);
    for (auto it = COL_WIDTHS().cbegin(); it != COL_WIDTHS().cend(); ++it) {
        const QString title = model->headerData(it.key(), Qt::Horizontal).toString();
        const int side = header->glyph_for(it.key()).isEmpty() ? 11 : SortableHeader::GLYPH_W;
        header->setSectionResizeMode(it.key(), QHeaderView::Interactive);
        header->resizeSection(it.key(),
                              std::max(it.value(), fm.horizontalAdvance(title) + 2 * side));
    }
    // The status column holds the badge of every ordinary state whole (a queued file's run
    // number up to two digits; 12 px bold, 8 px padding and the border each side, 2 px clear of
    // the cell): only longer notes end in "…", whole in the tooltip.
    QFont badge = header->font();
    badge.setPixelSize(12);
    badge.setBold(true);
    const QFontMetrics bm(badge);
    int badges = 0;
    for (const TaskStatus s :
         {TaskStatus::Queued, TaskStatus::Probing, TaskStatus::Paused, TaskStatus::Cancelled,
          TaskStatus::Encoding, TaskStatus::Failed, TaskStatus::Completed, TaskStatus::Retrying}) {
        const QString text = s == TaskStatus::Queued ? queued_badge(99) : status_label(s);
        badges = std::max(badges, bm.horizontalAdvance(text) + 16 + 2 + 4);
    }
    header->resizeSection(COL_STATUS, std::max(header->sectionSize(COL_STATUS), badges));
    return header;
}

QLabel* make_empty_label(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("color:" PAL_SLATE_L66 ";font-size:14.5px;padding:50px;"));
    label->setText(QCoreApplication::translate(
        "torvix::TaskTable",
        "📥  把视频拖到这里，或点击「添加文件 / 添加文件夹」\n"
        "支持 mp4 / mkv / mov / avi / webm / flv / wmv / rmvb 等常见格式\n"
        "列表文件支持拖拽排序、Del 删除、Ctrl+A 全选等操作"));
    return label;
}

}  // namespace torvix
