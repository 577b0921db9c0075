#include "app/window_fit.h"

#include <algorithm>

namespace torvix {

QRect fit_window(const QRect& client, const QMargins& frame, const QRect& available,
                 const QSize& minimum) {
    const int extra_w = frame.left() + frame.right();
    const int extra_h = frame.top() + frame.bottom();
    const int w = std::max(std::min(client.width(), available.width() - extra_w), minimum.width());
    const int h =
        std::max(std::min(client.height(), available.height() - extra_h), minimum.height());
    // The frame's top-left corner, moved inside: first off the right and bottom edges, then the
    // left and top edges win when the window is larger than the free area.
    int x = client.x() - frame.left();
    int y = client.y() - frame.top();
    x = std::min(x, available.x() + available.width() - (w + extra_w));
    y = std::min(y, available.y() + available.height() - (h + extra_h));
    x = std::max(x, available.x());
    y = std::max(y, available.y());
    return {x + frame.left(), y + frame.top(), w, h};
}

QMargins frame_margins(const QRect& frame_geometry, const QRect& geometry) {
    if (frame_geometry == geometry) {
        return FRAME_ESTIMATE;
    }
    return {geometry.left() - frame_geometry.left(), geometry.top() - frame_geometry.top(),
            frame_geometry.right() - geometry.right(), frame_geometry.bottom() - geometry.bottom()};
}

}  // namespace torvix
