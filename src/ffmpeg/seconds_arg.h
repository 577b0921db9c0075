#pragma once

#include <QString>

namespace torvix {

// A time in seconds as ffmpeg's -ss, -t and filter options take it: to the millisecond, which
// is finer than any frame.
inline QString secs(double v) {
    return QString::number(v, 'f', 3);
}

}  // namespace torvix
