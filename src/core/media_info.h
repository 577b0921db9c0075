#pragma once

#include "core/hdr_info.h"
#include "core/json.h"

#include <string>
#include <vector>

namespace torvix {

// One stream of the file as the probe lists it.
struct MediaStream {
    int index = 0;              // its number in the file, the N of ffmpeg's "0:N"
    std::string kind;           // "video", "audio", "subtitle", "attachment" or "data"
    std::string codec;          // ffmpeg's name ("aac", "subrip", "hdmv_pgs_subtitle"...)
    std::string language;       // as the file tags it ("chi", "eng"); empty when untagged
    std::string title;          // the track's own name; empty when it has none
    long long sample_rate = 0;  // sound only
    long long channels = 0;     // sound only
    long long bps = 0;          // as printed; 0 when not
    bool cover = false;         // a still picture attached as cover art, not the film

    bool operator==(const MediaStream&) const = default;
};

// A chapter mark, in seconds from the file's start.
struct MediaChapter {
    double start = 0.0;
    double end = 0.0;
    std::string title;

    bool operator==(const MediaChapter&) const = default;
};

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
    // Every stream in the file's order, and its chapters. The single fields above describe the
    // first video and the first sound stream.
    std::vector<MediaStream> streams;
    std::vector<MediaChapter> chapters;
    // The first video stream's colour tags, bit depth and HDR metadata.
    VideoColour colour;

    bool operator==(const MediaInfo&) const = default;
};

// How many sound tracks the file has: its audio streams, or one when only the single fields
// were known (a record from before the stream list) and say there is sound.
int sound_tracks(const MediaInfo& m);

// The sum of the sound tracks' printed rates (the single field when no list is known).
long long sound_bps(const MediaInfo& m);

// The record as JSON, keys in the documented order.
Json to_json(const MediaInfo& m);

// The reverse of to_json: a missing or wrongly typed field keeps its "nothing could be read"
// default, so a damaged record costs that field, never the whole record.
MediaInfo media_from_json(const Json& j);

}  // namespace torvix
