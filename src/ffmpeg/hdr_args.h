#pragma once

#include "core/batch_options.h"
#include "core/hdr_info.h"
#include "core/media_info.h"

#include <QString>
#include <QStringList>

namespace torvix {

// The tone-mapping operator that turns an HDR picture into SDR. Measured on PQ and HLG test
// pictures against hable and reinhard (bench/tonemap_operators.py): mobius leaves the range an
// SDR screen shows nearly as it is (a 203 cd/m² reference white comes out at 218 of 235, hable
// greys it to 182) and still keeps highlights apart up to about 900 cd/m² (35 distinct levels
// above 100 cd/m² where a plain clip keeps 1).
inline constexpr const char* TONE_MAP_OPERATOR = "mobius";

// What the video of one encode gets for the source's dynamic range.
struct HdrVideoArgs {
    HdrAction action = HdrAction::None;
    QString filter;  // appended to the video filter graph; empty: none
    QString pix_fmt = QStringLiteral("yuv420p");
    QStringList tags;  // the output's colour tags
    QString x265;      // appended to x265's option list (":master-display=...")

    bool operator==(const HdrVideoArgs&) const = default;
};

// The source's HDR kept (10-bit, its tags and mastering metadata) where the output's encoder
// carries it and, as built, takes 10-bit pictures (`ten_bit`), else tone-mapped to SDR BT.709
// and tagged so. An SDR source, or none known, gets the plain 8-bit picture. Pure.
HdrVideoArgs hdr_video_args(const MediaInfo* media, const BatchOptions& o, bool ten_bit = true);

// The filter chain from an HDR picture tagged as `c` says to 8-bit SDR BT.709: zscale to linear
// light (1.0 = 100 cd/m²), the operator at the peak the frames' metadata gives (1000 cd/m²
// without any), BT.709 primaries, then BT.709's transfer and matrix in the limited range.
QString tone_map_filter(const VideoColour& c);

}  // namespace torvix
