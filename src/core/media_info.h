#pragma once

#include "core/json.h"

#include <string>

namespace torvix {

// What the probe learned about a file. Every field is always present; the defaults are the
// "nothing could be read" values.
struct MediaInfo {
    double duration = 0.0;  // seconds, rounded to 3 decimals
    int width = 0;          // the picture as displayed: a rotated phone clip upright
    int height = 0;
    double fps = 0.0;  // rounded to 3 decimals
    bool has_video = false;
    bool has_audio = false;
    long long audio_bps = 0;
    long long overall_bps = 0;
    long long video_bps = 0;
    std::string container;
    std::string vcodec;
    std::string vprofile;
    std::string vlevel;
    std::string pix_fmt;
    std::string color_space;
    std::string acodec;
    std::string aprofile;
    long long sample_rate = 0;
    long long channels = 0;
    // Degrees the player turns the stored picture clockwise (0, 90, 180 or 270), from the
    // stream's rotate tag or display matrix; at 90 and 270 width and height are the stored
    // height and width.
    int rotation = 0;

    bool operator==(const MediaInfo&) const = default;
};

// The record as JSON, keys in the documented order.
Json to_json(const MediaInfo& m);

// The reverse of to_json: a missing or wrongly typed field keeps its "nothing could be read"
// default, so a damaged record costs that field, never the whole record.
MediaInfo media_from_json(const Json& j);

}  // namespace torvix
