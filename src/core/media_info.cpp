#include "core/media_info.h"

#include <limits>
#include <type_traits>

namespace torvix {

Json to_json(const MediaInfo& m) {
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

namespace {

// The member of a record, or nullptr when it is missing or `j` is not a record.
const Json* member(const Json& j, const char* key) {
    if (!j.is_object()) {
        return nullptr;
    }
    const auto it = j.find(key);
    return it != j.end() ? &*it : nullptr;
}

template <typename T>
void read_number(const Json& j, const char* key, T& out) {
    const Json* v = member(j, key);
    if (v == nullptr || !v->is_number()) {
        return;
    }
    if constexpr (std::is_floating_point_v<T>) {
        if (const auto d = to_number(*v)) {
            out = *d;
        }
    } else if (const auto n = to_integer(*v);
               n && *n >= std::numeric_limits<T>::min() && *n <= std::numeric_limits<T>::max()) {
        out = static_cast<T>(*n);
    }
}

void read_text(const Json& j, const char* key, std::string& out) {
    if (const Json* v = member(j, key); v != nullptr && v->is_string()) {
        out = v->get<std::string>();
    }
}

void read_flag(const Json& j, const char* key, bool& out) {
    if (const Json* v = member(j, key); v != nullptr && v->is_boolean()) {
        out = v->get<bool>();
    }
}

}  // namespace

MediaInfo media_info_from_json(const Json& j) {
    MediaInfo m;
    read_number(j, "duration", m.duration);
    read_number(j, "width", m.width);
    read_number(j, "height", m.height);
    read_number(j, "fps", m.fps);
    read_flag(j, "has_video", m.has_video);
    read_flag(j, "has_audio", m.has_audio);
    read_number(j, "audio_bps", m.audio_bps);
    read_number(j, "overall_bps", m.overall_bps);
    read_number(j, "video_bps", m.video_bps);
    read_text(j, "container", m.container);
    read_text(j, "vcodec", m.vcodec);
    read_text(j, "vprofile", m.vprofile);
    read_text(j, "vlevel", m.vlevel);
    read_text(j, "pix_fmt", m.pix_fmt);
    read_text(j, "color_space", m.color_space);
    read_text(j, "acodec", m.acodec);
    read_text(j, "aprofile", m.aprofile);
    read_number(j, "sample_rate", m.sample_rate);
    read_number(j, "channels", m.channels);
    read_number(j, "rotation", m.rotation);
    return m;
}

}  // namespace torvix
