/*
 * Paints sort glyphs on top of the normal header sections. The setters store which columns can be
 * sorted and the current sort, then repaint the viewport; paintSection asks glyph_for what to draw
 * in each section. The class sorts nothing itself, so its owner has to report each change of
 * order.
 */
#include "table/sortable_header.h"

#include <QPainter>
#include <algorithm>

namespace torvix {

SortableHeader::SortableHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {}

void SortableHeader::set_sortable(const QSet<int>& cols) {
    sortable_ = cols;
    viewport()->update();
}

void SortableHeader::set_sort_state(int col, bool desc) {
    sort_col_ = col;
    desc_ = desc;
    viewport()->update();
}

void SortableHeader::clear_sort_state() {
    sort_col_ = -1;
    desc_ = false;
    viewport()->update();
}

QString SortableHeader::glyph_for(int logical_index) const {
    // Tested first, so a sort column that is not in the sortable set shows no glyph.
    if (!sortable_.contains(logical_index)) {
        return {};
    }
    if (logical_index == sort_col_) {
        return desc_ ? QStringLiteral("▼") : QStringLiteral("▲");
    }
    return QStringLiteral("⇅");
}

void SortableHeader::paintSection(QPainter* painter, const QRect& rect, int logical_index) const {
    // Keeps changes the base class makes to the painter out of the glyph drawing below.
    painter->save();
    QHeaderView::paintSection(painter, rect, logical_index);
    painter->restore();
    const QString glyph = glyph_for(logical_index);
    if (glyph.isEmpty()) {
        return;
    }
    const bool active = logical_index == sort_col_;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QColor(QString::fromLatin1(active ? HDR_GLYPH_ON : HDR_GLYPH_OFF)));
    QFont font = painter->font();
    // Two points smaller than the header text but at least 7; a font sized in pixels reports -1
    // and also gets 7.
    font.setPointSizeF(std::max(7.0, font.pointSizeF() - 2.0));
    font.setBold(active);
    painter->setFont(font);
    // Leaves a small gap at the right edge: with rect.right() at 100 the box covers 84 to 96.
    const QRect box(rect.right() - GLYPH_W, rect.top(), GLYPH_W - 3, rect.height());
    painter->drawText(box, Qt::AlignCenter, glyph);
    painter->restore();
}

}  // namespace torvix
