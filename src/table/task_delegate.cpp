/*
 * Draws the cells of the task table straight from the model's task and index data, with no widget
 * per row. Each paint call first lays down the row's background and the queue jump's pulse, then
 * hands the cell to the painter for its column. Hover, press, fade and pulse states are read from
 * the view on each call, so nothing is stored here beyond the pointer to it. The two button
 * rectangles are computed by functions of their own, which the painting uses as well.
 */
#include "table/task_delegate.h"

#include "table/task_model.h"
#include "table/task_table.h"

#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionViewItem>
#include <algorithm>
#include <cmath>

namespace torvix {

namespace {

const QColor SELECTED_BG(0x63, 0x66, 0xf1);
const QColor REQUEUED_BG(0xee, 0xf0, 0xff);
const QColor HOVER_BG(0xf5, 0xf7, 0xff);
const QColor DROP_BG(0xc7, 0xd2, 0xfe);
const QColor FOLDER_FG(0x94, 0xa3, 0xb8);
constexpr int FOLDER_PX = 11;
constexpr int BUTTON_H = 26;
constexpr int JUMP_H = 24;
constexpr int BADGE_H = 24;

// Works on a copy, so the option's font stays as it is for the next cell. The weights passed in
// are the numeric values of QFont::Weight, such as 400 for normal and 700 for bold.
QFont sized(const QFont& base, int px, int weight) {
    QFont f = base;
    f.setPixelSize(px);
    f.setWeight(static_cast<QFont::Weight>(weight));
    return f;
}

// An invalid border colour means no outline. With one, the shape shrinks by half a pixel on each
// side, because a 1 px pen is centred on the path and would otherwise spill out of the rectangle.
// Save and restore keep the caller's pen and brush untouched.
void pill(QPainter* p, const QRectF& r, double radius, const QColor& fill,
          const QColor& border = QColor()) {
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    p->setPen(border.isValid() ? QPen(border, 1.0) : Qt::NoPen);
    p->setBrush(fill);
    p->drawRoundedRect(border.isValid() ? r.adjusted(0.5, 0.5, -0.5, -0.5) : r, radius, radius);
    p->restore();
}

}  // namespace

TaskDelegate::TaskDelegate(TaskTable* view) : QStyledItemDelegate(view), view_(view) {}

QString TaskDelegate::jump_text() {
    return tr("⬆ 插队");
}

QRect TaskDelegate::row_button_rect(const QRect& cell) {
    // The button fills its cell's width inside 2 px margins and keeps its own height.
    const QRect inner = cell.adjusted(2, 2, -2, -2);
    // A cell 40 px high leaves 36 inside the margins: the button takes 26 and starts 7 px below
    // the cell's top. Under 30 px the button shrinks with the cell.
    const int h = std::min(BUTTON_H, inner.height());
    return {inner.left(), inner.top() + (inner.height() - h) / 2, inner.width(), h};
}

// The width is the label plus 10 px on each side, but at most the cell less 4 px. It is measured
// in the same 12 px bold that paint_jump draws with; the two must change together or the label no
// longer fits.
QRect TaskDelegate::jump_button_rect(const QRect& cell, const QFont& font) {
    const QFontMetrics fm(sized(font, 12, 700));
    const int w = std::min(cell.width() - 4, fm.horizontalAdvance(jump_text()) + 20);
    return {cell.left() + (cell.width() - w) / 2, cell.top() + (cell.height() - JUMP_H) / 2, w,
            JUMP_H};
}

QSize TaskDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    Q_UNUSED(index);
    return {option.rect.width(), TaskTable::ROW_HEIGHT};
}

void TaskDelegate::paint(QPainter* p, const QStyleOptionViewItem& option,
                         const QModelIndex& index) const {
    // An index from another kind of model, or a row without a task, paints nothing. paint_badge
    // and paint_row_button rely on this check: they cast the model statically and use the task
    // without testing it.
    const auto* model = qobject_cast<const TaskTableModel*>(index.model());
    const Task* t = model != nullptr ? model->task(index.row()) : nullptr;
    if (t == nullptr) {
        return;
    }
    const int row = index.row();
    const int col = index.column();
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    const QRect r = option.rect;

    // The first match wins, so selection hides every other background. The drop highlight covers
    // two columns only; the other cells of such a row fall through to the requeued or hover
    // colour. With no match the colour stays invalid and nothing is filled.
    QColor bg;
    if (selected) {
        bg = SELECTED_BG;
    } else if ((col == COL_NAME || col == COL_SOURCE) && view_->drop_highlighted(t->id)) {
        bg = DROP_BG;
    } else if (t->requeued) {
        // The whole row, the status cell around its badge too: a band across every column.
        bg = REQUEUED_BG;
    } else if (view_->hover_row() == row) {
        bg = HOVER_BG;
    }
    if (bg.isValid()) {
        p->fillRect(r, bg);
    }
    // The queue jump's pulse lies over every cell but the status badge, which takes the colour
    // itself unless it shows the jump button.
    const double flash = view_->row_flash(row);
    // The status cell turns into a jump button only while the row is selected and its task belongs
    // to the run.
    const bool jump_mode = selected && is_run_member(*t, model->run());
    // The pulse's opacity tops out at 200 of 255, so the background still shows through: a flash
    // of 0.5 gives 100. Values up to 0.01 count as no pulse.
    if (flash > 0.01 && col != COL_STATUS) {
        p->fillRect(r, QColor(245, 158, 11, static_cast<int>(std::min(1.0, flash) * 200)));
    }

    p->save();
    // Only what is drawn from here on fades; the background is already down at full strength. The
    // name and source columns stay opaque, and the restore at the end resets the opacity for the
    // next cell.
    if (col != COL_NAME && col != COL_SOURCE) {
        p->setOpacity(view_->fade_opacity(t->id));
    }
    const QFont& font = option.font;
    switch (col) {
        case COL_NAME:
            paint_name(p, r, index, selected, font);
            break;
        case COL_STATUS:
            if (jump_mode) {
                paint_jump(p, r, row, font);
            } else {
                paint_badge(p, r, index, font, flash);
            }
            break;
        case COL_SOURCE:
            paint_text(p, r, index, selected, 400, font);
            break;
        case COL_OUTPUT:
        case COL_RATIO:
            paint_text(p, r, index, selected, 600, font);
            break;
        case COL_PROGRESS:
            paint_progress(p, r, index, selected, font);
            break;
        case COL_ACTIONS:
            paint_row_button(p, r, index, row, font);
            break;
        default:
            break;
    }
    p->restore();
}

void TaskDelegate::paint_name(QPainter* p, const QRect& r, const QModelIndex& index, bool selected,
                              const QFont& font) const {
    QRect box = r.adjusted(8, 6, -8, -6);
    const QIcon icon = index.data(Qt::DecorationRole).value<QIcon>();
    if (!icon.isNull()) {
        const int s = 16;
        icon.paint(p, QRect(box.left(), box.top() + (box.height() - s) / 2, s, s));
        box.setLeft(box.left() + s + 4);
    }
    // The name above, its folder below in small grey: three "clip.mp4" from three folders are
    // three different rows. Both keep their ends when cut short (the folder's last part is what
    // tells them apart).
    const QFont folder_font = sized(font, FOLDER_PX, 400);
    const int folder_h = QFontMetrics(folder_font).height();
    // The folder line gets its full height first and the name takes what is left, up to its font
    // height plus 2. In a box 40 px high with a folder line of 13 and a name font of 16, the name
    // gets 18 and the pair starts 4 px down.
    const int name_h = std::min(box.height() - folder_h, QFontMetrics(font).height() + 2);
    const int top = box.top() + (box.height() - name_h - folder_h) / 2;
    const QRect name_box(box.left(), top, box.width(), name_h);
    const QRect folder_box(box.left(), top + name_h, box.width(), folder_h);
    p->setFont(font);
    p->setPen(selected ? QColor(Qt::white) : index.data(Qt::ForegroundRole).value<QColor>());
    p->drawText(name_box, Qt::AlignLeft | Qt::AlignVCenter,
                p->fontMetrics().elidedText(index.data().toString(), view_->textElideMode(),
                                            name_box.width()));
    p->setFont(folder_font);
    p->setPen(selected ? QColor(255, 255, 255, 200) : FOLDER_FG);
    p->drawText(folder_box, Qt::AlignLeft | Qt::AlignVCenter,
                p->fontMetrics().elidedText(index.data(TaskTableModel::FolderRole).toString(),
                                            Qt::ElideMiddle, folder_box.width()));
}

void TaskDelegate::paint_badge(QPainter* p, const QRect& r, const QModelIndex& index,
                               const QFont& font, double flash) const {
    const auto* model = static_cast<const TaskTableModel*>(index.model());
    BadgeLook b = status_badge(*model->task(index.row()), model->run());
    // The pulse replaces the whole look but keeps the text. It has to happen before the font and
    // width are worked out, since both depend on the look's weight and border.
    if (flash > 0.01) {
        b = jump_flash_badge(b.text, flash);
    }
    const QFont f = sized(font, 12, b.weight);
    const QFontMetrics fm(f);
    // The text gets 8 px on each side, plus 2 px in all for a border: 40 px of text with a border
    // makes a 58 px pill. The cell's width less 4 px is the upper limit, and only then can the
    // text be cut short.
    const int w =
        std::min(r.width() - 4, fm.horizontalAdvance(b.text) + 16 + (b.border.isEmpty() ? 0 : 2));
    const QRectF pill_rect(r.left() + (r.width() - w) / 2.0, r.top() + (r.height() - BADGE_H) / 2.0,
                           w, BADGE_H);
    pill(p, pill_rect, 12.0, QColor(b.bg), b.border.isEmpty() ? QColor() : QColor(b.border));
    p->setFont(f);
    p->setPen(QColor(b.fg));
    // A long label in a narrow column ends in "…"; the cell's tooltip has it whole.
    p->drawText(pill_rect, Qt::AlignCenter,
                fm.elidedText(b.text, Qt::ElideRight, std::max(0, w - 12)));
}

void TaskDelegate::paint_jump(QPainter* p, const QRect& r, int row, const QFont& font) const {
    const QRect br = jump_button_rect(r, font);
    QColor fill(0xf5, 0x9e, 0x0b);
    // The view names a button by a point holding column, then row. Pressed is tested before hover,
    // because a pressed button usually lies under the pointer too and must show the darker colour.
    if (view_->pressed_button() == QPoint(COL_STATUS, row)) {
        fill = QColor(0xb4, 0x53, 0x09);
    } else if (view_->hover_button() == QPoint(COL_STATUS, row)) {
        fill = QColor(0xd9, 0x77, 0x06);
    }
    pill(p, br, 12.0, fill);
    p->setFont(sized(font, 12, 700));
    p->setPen(Qt::white);
    p->drawText(br, Qt::AlignCenter, jump_text());
}

// A font set in points reports a pixel size of -1, so 13 px is used instead. Selection raises only
// weights above 400 to bold; the source column, passed in as 400, keeps its weight.
void TaskDelegate::paint_text(QPainter* p, const QRect& r, const QModelIndex& index, bool selected,
                              int weight, const QFont& font) const {
    // A selected row shows every value in bold white.
    p->setFont(sized(font, font.pixelSize() > 0 ? font.pixelSize() : 13,
                     selected && weight > 400 ? 700 : weight));
    p->setPen(selected ? QColor(Qt::white) : index.data(Qt::ForegroundRole).value<QColor>());
    const QRect box = r.adjusted(4, 0, -4, 0);
    p->drawText(box, Qt::AlignCenter,
                p->fontMetrics().elidedText(index.data().toString(), Qt::ElideRight, box.width()));
}

void TaskDelegate::paint_progress(QPainter* p, const QRect& r, const QModelIndex& index,
                                  bool selected, const QFont& font) const {
    // Layout of the cell: margins 2 px left and right, the bar (14 px high) stretching, 8 px
    // spacing, the percentage in a 56 px box on the right.
    const QRect inner = r.adjusted(2, 0, -2, 0);
    // QRect::right() is the last pixel inside the rectangle, hence the + 1. A cell 200 px wide has
    // 196 inside, which gives a track of 132 and a label of 56 with the 8 px gap between them.
    const QRect label(inner.right() - 56 + 1, inner.top(), 56, inner.height());
    const QRect track(inner.left(), inner.top() + (inner.height() - 14) / 2,
                      std::max(0, inner.width() - 56 - 8), 14);
    const double progress =
        std::clamp(index.data(TaskTableModel::ProgressRole).toDouble(), 0.0, 1.0);
    // The bar moves in whole percent: 0.004 rounds to 0 and draws no chunk, 0.006 rounds to 1. On
    // a 132 px track, 37 percent is a chunk 48.84 px wide.
    const int value = static_cast<int>(std::lround(progress * 100.0));

    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    p->setPen(Qt::NoPen);
    p->setBrush(selected ? QColor(255, 255, 255, 82) : QColor(0xee, 0xf1, 0xf7));
    p->drawRoundedRect(QRectF(track), 7.0, 7.0);
    if (value > 0) {
        QRectF chunk(track);
        chunk.setWidth(track.width() * value / 100.0);
        if (selected) {
            p->setBrush(Qt::white);
        } else {
            // The gradient runs over the chunk, not the track, so the bar's tip has the end colour
            // at any progress.
            QLinearGradient g(chunk.topLeft(), chunk.topRight());
            g.setColorAt(0.0, QColor(0x8b, 0x5c, 0xf6));
            g.setColorAt(1.0, QColor(0x63, 0x66, 0xf1));
            p->setBrush(g);
        }
        // Clip to the track so a short chunk keeps the track's rounded ends.
        QPainterPath clip;
        clip.addRoundedRect(QRectF(track), 7.0, 7.0);
        p->setClipPath(clip);
        p->drawRoundedRect(chunk, 7.0, 7.0);
    }
    // Drops the clip to the track; the percentage lies outside it and would not show otherwise.
    p->restore();

    p->setFont(sized(font, 12, selected ? 700 : 600));
    p->setPen(selected ? QColor(Qt::white) : index.data(Qt::ForegroundRole).value<QColor>());
    p->drawText(label, Qt::AlignRight | Qt::AlignVCenter, index.data().toString());
}

void TaskDelegate::paint_row_button(QPainter* p, const QRect& r, const QModelIndex& index, int row,
                                    const QFont& font) const {
    const auto* model = static_cast<const TaskTableModel*>(index.model());
    const Task* t = model->task(row);
    // The task's status picks the button's colours, orange for an encode to cancel and red on
    // white for the rest, while the label comes from the model. Hover and press look the same
    // here, unlike on the jump button.
    const bool cancel = t->status == TaskStatus::Encoding;
    const bool hot = view_->hover_button() == QPoint(COL_ACTIONS, row) ||
                     view_->pressed_button() == QPoint(COL_ACTIONS, row);
    const QRect br = row_button_rect(r);
    if (cancel) {
        pill(p, br, 8.0, hot ? QColor(0xea, 0x58, 0x0c) : QColor(0xf9, 0x73, 0x16));
        p->setPen(Qt::white);
    } else {
        pill(p, br, 8.0, hot ? QColor(0xfe, 0xf2, 0xf2) : QColor(Qt::white),
             hot ? QColor(0xef, 0x44, 0x44) : QColor(0xfe, 0xca, 0xca));
        p->setPen(QColor(0xef, 0x44, 0x44));
    }
    p->setFont(sized(font, 12, cancel ? 700 : 600));
    p->drawText(br, Qt::AlignCenter, index.data().toString());
}

}  // namespace torvix
