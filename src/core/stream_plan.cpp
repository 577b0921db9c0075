#include "core/stream_plan.h"

#include "core/target_size.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace torvix {

namespace {

bool one_of(const std::string& codec, std::initializer_list<std::string_view> names) {
    return std::find(names.begin(), names.end(), codec) != names.end();
}

// The picture subtitles Matroska holds (DVD, Blu-ray and DVB); MP4, MOV and WebM players read
// none, and ffmpeg cannot turn pictures into text.
bool matroska_bitmap(const std::string& codec) {
    return one_of(codec, {"dvd_subtitle", "hdmv_pgs_subtitle", "dvb_subtitle"});
}

// The subtitle codec `codec` becomes in the container, or an empty text when it cannot go in.
QString subtitle_codec(const QString& format, const std::string& codec) {
    const bool text = text_subtitle(codec);
    if (format == u"mkv") {
        if (one_of(codec, {"subrip", "srt", "ass", "ssa", "webvtt"}) || matroska_bitmap(codec)) {
            return QStringLiteral("copy");
        }
        return text ? QStringLiteral("srt") : QString();
    }
    if (format == u"mp4" || format == u"mov") {
        if (codec == "mov_text") {
            return QStringLiteral("copy");
        }
        return text ? QStringLiteral("mov_text") : QString();
    }
    if (format == u"webm") {
        if (codec == "webvtt") {
            return QStringLiteral("copy");
        }
        return text ? QStringLiteral("webvtt") : QString();
    }
    return {};  // AVI has no subtitle track its players read
}

// Whether the container holds a sound codec as it is, so "保留原音轨" can copy it.
bool sound_fits(const QString& format, const std::string& codec) {
    if (format == u"mp4" || format == u"mov") {
        return one_of(codec, {"aac", "alac"});
    }
    if (format == u"webm") {
        return one_of(codec, {"opus", "vorbis"});
    }
    if (format == u"mkv") {
        return one_of(codec, {"aac", "opus", "vorbis", "mp3", "ac3", "eac3", "flac"});
    }
    return one_of(codec, {"mp3", "ac3"});  // AVI
}

}  // namespace

QString sound_encoder(const BatchOptions& o, long long channels) {
    if (o.encode.format == u"webm") {
        return QStringLiteral("libopus");
    }
    if (o.encode.format == u"avi") {
        // MP3 carries at most two channels; a surround track stays surround as AC-3.
        return channels > 2 ? QStringLiteral("ac3") : QStringLiteral("libmp3lame");
    }
    return QStringLiteral("aac");
}

bool text_subtitle(const std::string& codec) {
    return one_of(
        codec, {"subrip", "srt", "ass", "ssa", "mov_text", "webvtt", "text", "microdvd", "mpl2",
                "jacosub", "pjs", "realtext", "sami", "stl", "subviewer", "subviewer1", "vplayer"});
}

StreamPlan plan_streams(const BatchOptions& o, const std::vector<MediaStream>& streams,
                        bool has_chapters, bool stream_copy) {
    StreamPlan plan;
    for (const MediaStream& s : streams) {
        if (s.kind == "video") {
            if (!s.cover && plan.video.empty()) {
                plan.video.push_back({s, QString()});
            }
        } else if (s.kind == "audio") {
            if (!o.encode.mute) {
                // Held to a size the sound is encoded at the planned rate: a copy could not
                // give room.
                const bool keep = o.encode.keep_sound && !target_size_applies(o) &&
                                  sound_fits(o.encode.format, s.codec);
                plan.audio.push_back({s, stream_copy || keep ? QStringLiteral("copy")
                                                             : sound_encoder(o, s.channels)});
            }
        } else if (s.kind == "subtitle") {
            const QString codec = subtitle_codec(o.encode.format, s.codec);
            if (codec.isEmpty()) {
                plan.dropped.push_back(s);
            } else {
                plan.subtitles.push_back({s, codec});
            }
        } else if (s.kind == "attachment") {
            if (o.encode.format == u"mkv") {
                plan.attachments.push_back({s, QStringLiteral("copy")});
            } else {
                plan.dropped.push_back(s);
            }
        }
        // Data streams (timecode, camera telemetry) have no place in the outputs: left out, as
        // ffmpeg itself does.
    }
    if (plan.video.empty()) {
        // Only a cover picture (a song with its sleeve): it is the picture, as ffmpeg would pick.
        for (const MediaStream& s : streams) {
            if (s.kind == "video") {
                plan.video.push_back({s, QString()});
                break;
            }
        }
    }
    plan.chapters = has_chapters && o.encode.format != u"avi";
    return plan;
}

long long output_sound_bps(const BatchOptions& o, const MediaInfo& media, long long encode_bps) {
    if (o.encode.mute) {
        return 0;
    }
    if (media.streams.empty()) {
        return encode_bps * sound_tracks(media);
    }
    long long sum = 0;
    for (const KeptStream& k :
         plan_streams(o, media.streams, false, run_mode(o) == RunMode::FastCut).audio) {
        if (k.codec == u"copy") {
            sum += k.source.bps > 0 ? k.source.bps : encode_bps;
        } else {
            sum += k.codec == u"ac3" ? 3 * encode_bps : encode_bps;
        }
    }
    return sum;
}

QList<LogEntry> dropped_stream_entries(const BatchOptions& o, const StreamPlan& plan) {
    QList<LogEntry> out;
    for (const MediaStream& s : plan.dropped) {
        LogEntry e;
        if (s.kind == "attachment") {
            e.kind = LogKind::AttachmentDropped;
        } else {
            e.kind =
                text_subtitle(s.codec) ? LogKind::SubtitleDropped : LogKind::PictureSubtitleDropped;
        }
        e.count = s.index;
        e.text = QString::fromStdString(s.codec);
        e.name = QString::fromStdString(s.title.empty() ? s.language : s.title);
        e.other = o.encode.format;
        out << e;
    }
    return out;
}

std::vector<MediaChapter> chapters_in_spans(const std::vector<MediaChapter>& chapters,
                                            const std::vector<Segment>& spans) {
    std::vector<MediaChapter> out;
    for (const MediaChapter& c : chapters) {
        double offset = 0.0;
        bool open = false;  // the last piece of this chapter ended at the previous span's end
        for (const Segment& span : spans) {
            const double from = std::max(c.start, span.start);
            const double to = std::min(c.end, span.end);
            if (to > from) {
                const double out_from = offset + (from - span.start);
                const double out_to = offset + (to - span.start);
                if (open && !out.empty()) {
                    out.back().end = out_to;
                } else {
                    out.push_back({out_from, out_to, c.title});
                }
                open = to >= span.end;
            } else {
                open = false;
            }
            offset += span.length();
        }
    }
    return out;
}

}  // namespace torvix
