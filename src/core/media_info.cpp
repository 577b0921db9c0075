#include "core/media_info.h"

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

}  // namespace torvix
