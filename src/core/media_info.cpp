/*
 * Saves what is known about a media file as a JSON record, reads it back, and answers two
 * questions about its sound. Writing puts down every field, defaults included, while reading
 * starts from a default MediaInfo and replaces just the fields whose JSON type fits. Keys are
 * spelled out separately in the writer and the reader, so a new field must be added to both under
 * the same name. The sound helpers prefer the stream list and fall back to the file-wide values.
 */
#include "core/media_info.h"

#include <algorithm>
#include <limits>

namespace torvix {

namespace {

// Chosen over the template of the same name in core/json.h, because a plain function wins over a
// template when both match exactly.
void read_number(const Json& j, const char* key, double& out) {
    if (const auto it = j.find(key); it != j.end() && it->is_number()) {
        if (const auto v = to_number(*it)) {
            out = *v;
        }
    }
}

// Checks the range of the target type before narrowing: 3000000000 for a 32-bit int leaves `out`
// as it was instead of wrapping to a negative number. A fraction is cut toward zero, so 47.9 is
// stored as 47.
template <typename Int>
void read_integer(const Json& j, const char* key, Int& out) {
    if (const auto it = j.find(key); it != j.end() && it->is_number()) {
        if (const auto v = to_integer(*it);
            v && *v >= std::numeric_limits<Int>::min() && *v <= std::numeric_limits<Int>::max()) {
            out = static_cast<Int>(*v);
        }
    }
}

// Takes true or false alone; a 1 or 0 in the record leaves the default.
void read_bool(const Json& j, const char* key, bool& out) {
    if (const auto it = j.find(key); it != j.end() && it->is_boolean()) {
        out = it->get<bool>();
    }
}

// Fills a std::string, where the function of this name in core/json.h fills a QString; the
// argument's type picks between them.
void read_text(const Json& j, const char* key, std::string& out) {
    if (const auto it = j.find(key); it != j.end() && it->is_string()) {
        out = it->get<std::string>();
    }
}

Json stream_json(const MediaStream& s) {
    Json j = Json::object();
    j["index"] = s.index;
    j["kind"] = s.kind;
    j["codec"] = s.codec;
    j["language"] = s.language;
    j["title"] = s.title;
    j["sample_rate"] = s.sample_rate;
    j["channels"] = s.channels;
    j["bps"] = s.bps;
    j["cover"] = s.cover;
    return j;
}

// The counterpart of stream_json; a missing or mistyped field keeps MediaStream's default without
// rejecting the stream.
MediaStream stream_from_json(const Json& j) {
    MediaStream s;
    read_integer(j, "index", s.index);
    read_text(j, "kind", s.kind);
    read_text(j, "codec", s.codec);
    read_text(j, "language", s.language);
    read_text(j, "title", s.title);
    read_integer(j, "sample_rate", s.sample_rate);
    read_integer(j, "channels", s.channels);
    read_integer(j, "bps", s.bps);
    read_bool(j, "cover", s.cover);
    return s;
}

}  // namespace

int sound_tracks(const MediaInfo& m) {
    int n = 0;
    for (const MediaStream& s : m.streams) {
        n += s.kind == "audio" ? 1 : 0;
    }
    // Without any stream list the flag is the sole evidence, and counts as one track. A list that
    // holds just video gives 0, whatever the flag says.
    if (n == 0 && m.streams.empty() && m.has_audio) {
        return 1;
    }
    return n;
}

long long sound_bps(const MediaInfo& m) {
    long long sum = 0;
    // Tells "no audio stream listed" from "listed, but with no rate": the first falls back to the
    // file-wide rate, the second returns 0.
    bool listed = false;
    for (const MediaStream& s : m.streams) {
        if (s.kind == "audio") {
            listed = true;
            // A negative rate counts as 0, so streams of 128000 and -1 add up to 128000.
            sum += std::max(0LL, s.bps);
        }
    }
    return listed ? sum : m.audio_bps;
}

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
    Json streams = Json::array();
    for (const MediaStream& s : m.streams) {
        streams.push_back(stream_json(s));
    }
    j["streams"] = streams;
    Json chapters = Json::array();
    for (const MediaChapter& c : m.chapters) {
        // The list of key and value pairs becomes a JSON object, with its keys in this order.
        chapters.push_back(Json{{"start", c.start}, {"end", c.end}, {"title", c.title}});
    }
    j["chapters"] = chapters;
    j["colour"] = to_json(m.colour);
    return j;
}

MediaInfo media_from_json(const Json& j) {
    MediaInfo m;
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
    if (const auto it = j.find("streams"); it != j.end() && it->is_array()) {
        for (const Json& s : *it) {
            // Entries that are not objects are skipped without failing the record. The remaining
            // streams keep the `index` stored in them, which may then differ from their position
            // in the list.
            if (s.is_object()) {
                m.streams.push_back(stream_from_json(s));
            }
        }
    }
    if (const auto it = j.find("chapters"); it != j.end() && it->is_array()) {
        for (const Json& c : *it) {
            if (c.is_object()) {
                // Built anew for each chapter, so a missing field gets its default and not the
                // previous chapter's value.
                MediaChapter ch;
                read_number(c, "start", ch.start);
                read_number(c, "end", ch.end);
                read_text(c, "title", ch.title);
                m.chapters.push_back(ch);
            }
        }
    }
    // A record without this key keeps the default colours, which count as untagged.
    if (const auto it = j.find("colour"); it != j.end()) {
        m.colour = colour_from_json(*it);
    }
    return m;
}

}  // namespace torvix
