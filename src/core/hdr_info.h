#pragma once

#include "core/json.h"

#include <QString>
#include <optional>
#include <string>

namespace torvix {

struct BatchOptions;

// The mastering display's colour volume, in the units x265's master-display takes: each
// chromaticity coordinate in 0.00002, each luminance in 0.0001 cd/m².
struct MasteringDisplay {
    long long red_x = 0;
    long long red_y = 0;
    long long green_x = 0;
    long long green_y = 0;
    long long blue_x = 0;
    long long blue_y = 0;
    long long white_x = 0;
    long long white_y = 0;
    long long max_luminance = 0;
    long long min_luminance = 0;

    bool operator==(const MasteringDisplay&) const = default;
};

// The content's light levels in cd/m²: the brightest pixel and the brightest frame average.
struct LightLevel {
    long long max_cll = 0;
    long long max_fall = 0;

    bool operator==(const LightLevel&) const = default;
};

// A Dolby Vision stream's configuration record (its container's dvcC/dvvC box or Matroska's
// block addition mapping).
struct DolbyVisionConfig {
    int profile = 0;
    int level = 0;
    int compatibility = 0;  // the base layer's signal compatibility id
    bool rpu = false;
    bool el = false;
    bool bl = false;

    bool operator==(const DolbyVisionConfig&) const = default;
};

// How the first video stream's picture is coded and tagged, as ffmpeg names the tags
// ("bt2020nc", "bt2020", "smpte2084", "arib-std-b67"); an empty name is untagged.
struct VideoColour {
    std::string matrix;
    std::string primaries;
    std::string transfer;
    std::string range;  // "tv" or "pc"
    int bit_depth = 0;  // from the pixel format; 0 when unknown
    std::optional<MasteringDisplay> mastering;
    std::optional<LightLevel> light;
    std::optional<DolbyVisionConfig> dolby_vision;

    bool operator==(const VideoColour&) const = default;
};

// What the decoded picture is: standard range, or one of the two HDR transfers.
enum class DynamicRange { Sdr, Pq, Hlg };

// What a Dolby Vision stream's base layer is, which is all any decoder here shows: the
// compatibility id says it (1 and 6 HDR10, 2 SDR, 4 HLG); profile 5 has no compatible base
// layer (its picture is IPTPQc2, readable only through the Dolby Vision metadata).
enum class DolbyVisionBase { Hdr10, Sdr, Hlg, None };
DolbyVisionBase dolby_vision_base(const DolbyVisionConfig& dv);

// The source's dynamic range: its transfer tag, else what its Dolby Vision base layer is.
DynamicRange dynamic_range(const VideoColour& c);

// What an encode does with the source's dynamic range.
enum class HdrAction {
    None,     // an SDR source: nothing to do
    Copy,     // a stream copy (the fast cut): the picture and its tags stay as they are
    Keep,     // encoded 10-bit with the source's tags and mastering metadata
    ToneMap,  // converted to SDR BT.709 for an 8-bit output
};

struct HdrPlan {
    DynamicRange source = DynamicRange::Sdr;
    HdrAction action = HdrAction::None;
    // A Dolby Vision source re-encoded: its dynamic metadata is not written again, the output
    // is its base layer's HDR10 or HLG (or SDR).
    bool dolby_vision_dropped = false;
    // Dolby Vision without a compatible base layer (profile 5): its colours cannot be made right.
    bool unreadable_colours = false;

    bool operator==(const HdrPlan&) const = default;
};

// Whether a video encoder writes 10-bit HDR here (with the colour tags and the mastering
// metadata): x265 now, SVT-AV1 as well. Every other one is 8-bit and gets the picture in SDR.
bool encoder_carries_hdr(const QString& encoder);

// The plan for an encode of a source with these colours under these options.
HdrPlan plan_hdr(const VideoColour& c, const BatchOptions& o);

// The bit depth a pixel format name says ("yuv420p10le" 10, "p010le" 10, "yuv420p" 8); 0 when
// it is not a pixel format name.
int pixel_bit_depth(const std::string& pix_fmt);

// x265's master-display and max-cll values ("G(13250,34500)B(7500,3000)R(34000,16000)
// WP(15635,16450)L(10000000,50)", "1000,400").
QString x265_master_display(const MasteringDisplay& m);
QString x265_max_cll(const LightLevel& l);

// The record as JSON and back; a missing or wrongly typed field keeps its default.
Json to_json(const VideoColour& c);
VideoColour colour_from_json(const Json& j);

}  // namespace torvix
