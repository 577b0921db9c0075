#pragma once

#include "palette/palette.h"

#include <QHeaderView>
#include <QSet>

namespace torvix {

inline constexpr const char* HDR_GLYPH_ON = PAL_GRAY_800;
inline constexpr const char* HDR_GLYPH_OFF = PAL_SLATE_L81_2;

// A header that marks every sortable column with a glyph at its right end: "⇅" where a click
// would sort, "▲"/"▼" on the column the list is sorted by.
class SortableHeader : public QHeaderView {
    Q_OBJECT
public:
    static constexpr int GLYPH_W = 16;

    explicit SortableHeader(QWidget* parent = nullptr);

    void set_sortable(const QSet<int>& cols);
    void set_sort_state(int col, bool desc);
    void clear_sort_state();

    int sort_column() const { return sort_col_; }
    const QSet<int>& sortable() const { return sortable_; }
    // The glyph a section shows; empty for a column that cannot be sorted.
    QString glyph_for(int logical_index) const;

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logical_index) const override;

private:
    QSet<int> sortable_;
    int sort_col_ = -1;
    bool desc_ = false;
};

}  // namespace torvix
