#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

namespace torvix {

// The frame around the window's client area before the window system has told us its size:
// generous for a title bar at 125% scaling and the resize borders, so an estimate never lets the
// bottom slip off the screen.
inline constexpr QMargins FRAME_ESTIMATE{8, 40, 8, 8};

// The client rectangle for a window whose frame (title bar and borders, `frame` around the
// client) must lie inside `available`, the screen's free area: the size is limited so the whole
// frame fits, never below `minimum`, then the window is moved the least needed to bring the frame
// inside, keeping its top-left corner (the title bar) on screen when it cannot fit.
QRect fit_window(const QRect& client, const QMargins& frame, const QRect& available,
                 const QSize& minimum);

// The frame margins from the frame and client rectangles the window system reports, or the
// estimate while it has reported none (both rectangles still equal).
QMargins frame_margins(const QRect& frame_geometry, const QRect& geometry);

}  // namespace torvix
