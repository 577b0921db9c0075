/*
 * Converts a MediaInfo to a JSON object and back. Both directions use the same key names, so a key
 * changed on one side only would make its field fall back to the default on reading. The read
 * helpers write to their target only after the key, type and value have passed, which is what
 * preserves the defaults.
 */
#include "core/media_info.h"

#include <limits>

namespace torvix {

namespace {

void read_number(const Json& j, const char* key, double& out) {
    // The type test is narrower than to_number, which would also accept booleans and numeric text.
    if (const auto it = j.find(key); it != j.end() && it->is_number()) {
        if (const auto v = to_number(*it)) {
            out = *v;
        }
    }
}

template <typename Int>
void read_integer(const Json& j, const char* key, Int& out) {
    if (const auto it = j.find(key); it != j.end() && it->is_number()) {
        // The range test protects the narrowing cast: a width of 3000000000 fits long long but not
        // a 32-bit int, so the field stays as it was. Fractions are truncated, so 1920.7 is stored
        // as 1920.
        if (const auto v = to_integer(*it);
            v && *v >= std::numeric_limits<Int>::min() && *v <= std::numeric_limits<Int>::max()) {
            out = static_cast<Int>(*v);
        }
    }
}

void read_bool(const Json& j, const char* key, bool& out) {
    if (const auto it = j.find(key); it != j.end() && it->is_boolean()) {
        out = it->get<bool>();
    }
}

void read_text(const Json& j, const char* key, std::string& out) {
    if (const auto it = j.find(key); it != j.end() && it->is_string()) {
        out = it->get<std::string>();
    }
}

}  // namespace

Json to_json(const MediaInfo& m) {
    // Json keeps insertion order, so the order of these assignments is the key order in the saved
    // record.
    Json j = Json::object();
    j["duration"] = m.duration;
    j["width"] = m.width;
    j["height"] = m.height;
    j["fps"] = m.fps;
    j["has_video"] = m.has_video;
    j["has_audio"] = m.has_audio;
    j["audio_bps"] = m.audio_bps;
    j["overall_bps"] = m.overall_bps;
    j["video_bps"] = m.video_bps;
    j["container"] = m.container;
    j["vcodec"] = m.vcodec;
    j["vprofile"] = m.vprofile;
    j["vlevel"] = m.vlevel;
    j["pix_fmt"] = m.pix_fmt;
    j["color_space"] = m.color_space;
    j["acodec"] = m.acodec;
    j["aprofile"] = m.aprofile;
    j["sample_rate"] = m.sample_rate;
    j["channels"] = m.channels;
    j["rotation"] = m.rotation;
    return j;
}

MediaInfo media_from_json(const Json& j) {
    MediaInfo m;
    // Anything but an object, such as null or an array, yields a record made up of defaults.
    if (!j.is_object()) {
        return m;
    }
    read_number(j, "duration", m.duration);
    read_integer(j, "width", m.width);
    read_integer(j, "height", m.height);
    read_number(j, "fps", m.fps);
    read_bool(j, "has_video", m.has_video);
    read_bool(j, "has_audio", m.has_audio);
    read_integer(j, "audio_bps", m.audio_bps);
    read_integer(j, "overall_bps", m.overall_bps);
    read_integer(j, "video_bps", m.video_bps);
    read_text(j, "container", m.container);
    read_text(j, "vcodec", m.vcodec);
    read_text(j, "vprofile", m.vprofile);
    read_text(j, "vlevel", m.vlevel);
    read_text(j, "pix_fmt", m.pix_fmt);
    read_text(j, "color_space", m.color_space);
    read_text(j, "acodec", m.acodec);
    read_text(j, "aprofile", m.aprofile);
    read_integer(j, "sample_rate", m.sample_rate);
    read_integer(j, "channels", m.channels);
    read_integer(j, "rotation", m.rotation);
    return m;
}

}  // namespace torvix
