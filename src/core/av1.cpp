#include "core/av1.h"

#include "core/profiles.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace torvix {

namespace {

// The program's CRF and the SVT-AV1 CRF that reached the same mean SSIM at the preset's speed:
// the medians over four generated 720p clips (grain, a fractal zoom, cells, a noisy blend) of
// bench/av1_mapping.py, a clip whose SSIM stayed out of SVT-AV1's reach counted on its side.
// The last point is the bound the measured range gave (SVT-AV1 CRF 58 still beat x264 at 34 on
// three of the four clips).
constexpr std::array<std::pair<int, int>, 6> SVT_CRF_POINTS{{
    {18, 28},
    {23, 37},
    {26, 42},
    {28, 47},
    {30, 52},
    {34, 58},
}};

constexpr int SVT_CRF_LOWEST = 1;
constexpr int SVT_CRF_HIGHEST = 63;

}  // namespace

bool av1_preset(const BatchOptions& o) {
    return QLatin1String(selected_preset(o).codec) == u"libsvtav1";
}

bool holds_av1(const QString& format) {
    return format == u"mp4" || format == u"mkv" || format == u"webm";
}

int svt_crf(int crf) {
    const auto& p = SVT_CRF_POINTS;
    std::size_t i = 0;
    while (i + 2 < p.size() && crf > p[i + 1].first) {
        ++i;
    }
    const auto [x0, y0] = p[i];
    const auto [x1, y1] = p[i + 1];
    // In 64 bits: a hand-made CRF far outside the scale must not overflow on its way to a clamp.
    const double y = y0 + (static_cast<double>(crf) - x0) * (y1 - y0) / (x1 - x0);
    return static_cast<int>(std::clamp(std::llround(y), static_cast<long long>(SVT_CRF_LOWEST),
                                       static_cast<long long>(SVT_CRF_HIGHEST)));
}

}  // namespace torvix
