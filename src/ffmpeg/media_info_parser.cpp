#include "ffmpeg/media_info_parser.h"

#include "ffmpeg/hdr_probe.h"

#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace torvix {

namespace {

using RE = QRegularExpression;

// ffmpeg prints the input description with every line indented, and the further lines of a
// multi-line tag value as "<indent>: text". So tag text never opens a line with "Duration:" or
// "Stream #0:0...: Video:", whatever it says, and these anchors tell the real lines from it.
const RE& DURATION_LINE_RE() {
    static const RE re(QStringLiteral(R"(^\s*Duration:)"));
    return re;
}
// "Stream #0:0", then optionally the stream id and the language ("[0x1](und)"), then the kind.
const RE& STREAM_LINE_RE() {
    static const RE re(QStringLiteral(R"(^\s*Stream #\d+:\d+[^:\s]*:\s*(Video|Audio):)"));
    return re;
}
// Any stream line: its number, the id and language brackets, its kind and its codec.
const RE& ANY_STREAM_LINE_RE() {
    static const RE re(QStringLiteral(
        R"(^\s*Stream #\d+:(\d+)([^:\s]*):\s*(Video|Audio|Subtitle|Attachment|Data):\s*([A-Za-z0-9_]*))"));
    return re;
}
const RE& LANGUAGE_RE() {
    static const RE re(QStringLiteral(R"(\(([A-Za-z]{2,3})\))"));
    return re;
}
// A stream's or a chapter's own title, in the metadata block below its line.
const RE& TITLE_TAG_RE() {
    static const RE re(QStringLiteral(R"(^\s*title\s*:\s?(.*)$)"));
    return re;
}
const RE& CHAPTER_LINE_RE() {
    static const RE re(
        QStringLiteral(R"(^\s*Chapter #\d+:\d+: start (-?\d+(?:\.\d+)?), end (-?\d+(?:\.\d+)?))"));
    return re;
}
const RE& DURATION_RE() {
    static const RE re(QStringLiteral(R"(Duration:\s*(\d+):(\d+):(\d+(?:\.\d+)?))"));
    return re;
}
const RE& CONTAINER_RE() {
    static const RE re(QStringLiteral(R"(Input #0,\s*([A-Za-z0-9_.]+(?:,[A-Za-z0-9_.]+)*))"));
    return re;
}
const RE& HEXTAG_RE() {
    static const RE re(QStringLiteral(R"((?<![0-9A-Za-z_])0x[0-9a-fA-F]+)"));
    return re;
}
const RE& VIDEO_SIZE_RE() {
    static const RE re(QStringLiteral(R"((\d{2,5})x(\d{2,5}))"));
    return re;
}
const RE& FPS_RE() {
    static const RE re(QStringLiteral(R"((\d+(?:\.\d+)?)\s*fps)"), RE::CaseInsensitiveOption);
    return re;
}
const RE& VCODEC_RE() {
    static const RE re(QStringLiteral(R"(Video:\s*([A-Za-z0-9_]+))"));
    return re;
}
const RE& VPROFILE_RE() {
    static const RE re(QStringLiteral(R"(Video:\s*[A-Za-z0-9_]+\s*\(([^)]{0,48})\))"));
    return re;
}
const RE& PIXFMT_RE() {
    static const RE re(QStringLiteral(
        R"(\b((?:yuvj|yuva|yuv|rgb|rgba|bgr|bgra|abgr|argb|gbr|gray|grey|nv\d+|p0\d\d|xyz|mono|pal|uyvy|yuyv|v210|ya8)[a-z0-9]*)\b)"));
    return re;
}
const RE& COLORSPACE_RE() {
    static const RE re(
        QStringLiteral(
            R"(\b(bt709|bt601|bt470bg|bt470m|smpte170m|smpte2084|bt2020nc|bt2020|iec61966-2-1)\b)"),
        RE::CaseInsensitiveOption);
    return re;
}
const RE& LEVEL_RE() {
    static const RE re(QStringLiteral(R"(level\s*(\d+(?:\.\d+)?))"), RE::CaseInsensitiveOption);
    return re;
}
const RE& AUDIO_BR_RE() {
    static const RE re(QStringLiteral(R"((\d+)\s*kb/s)"), RE::CaseInsensitiveOption);
    return re;
}
const RE& OVERALL_BR_RE() {
    static const RE re(QStringLiteral(R"(bitrate:\s*(\d+)\s*kb/s)"), RE::CaseInsensitiveOption);
    return re;
}
const RE& ACODEC_RE() {
    static const RE re(QStringLiteral(R"(Audio:\s*([A-Za-z0-9_]+))"));
    return re;
}
const RE& APROFILE_RE() {
    static const RE re(QStringLiteral(R"(Audio:\s*[A-Za-z0-9_]+\s*\(([^)]{0,48})\))"));
    return re;
}
const RE& SAMPLE_RE() {
    static const RE re(QStringLiteral(R"((\d+)\s*Hz)"), RE::CaseInsensitiveOption);
    return re;
}
const RE& CHANNELS_RE() {
    static const RE re(QStringLiteral(R"((\d+)\s*channels?)"), RE::CaseInsensitiveOption);
    return re;
}

// In the video stream's block: the "rotate" tag (older ffmpeg; degrees clockwise) and the display
// matrix side data (degrees counter-clockwise). A further line of a tag value starts with ":", so
// tag text never reads as either.
const RE& ROTATE_TAG_RE() {
    static const RE re(QStringLiteral(R"(^\s*rotate\s*:\s*(-?\d+(?:\.\d+)?)\s*$)"));
    return re;
}
const RE& DISPLAYMATRIX_RE() {
    static const RE re(
        QStringLiteral(R"(^\s*displaymatrix:\s*rotation of\s*(-?\d+(?:\.\d+)?)\s*degrees)"));
    return re;
}

double round3(double v) {
    return std::round(v * 1000.0) / 1000.0;
}

// Group `n` of the first match, or nothing.
std::optional<QString> first(const RE& re, const QString& text, int n = 1) {
    const auto m = re.match(text);
    if (!m.hasMatch()) {
        return std::nullopt;
    }
    return m.captured(n);
}

// Group 1 of the last match, or nothing.
std::optional<QString> last(const RE& re, const QString& text) {
    std::optional<QString> out;
    auto it = re.globalMatch(text);
    while (it.hasNext()) {
        out = it.next().captured(1);
    }
    return out;
}

std::optional<double> as_double(const std::optional<QString>& t) {
    if (!t) {
        return std::nullopt;
    }
    bool ok = false;
    const double v = t->toDouble(&ok);
    if (!ok || !std::isfinite(v)) {
        return std::nullopt;
    }
    return v;
}

// Integers that overflow 64 bits are "cannot be converted" and leave the field empty.
std::optional<long long> as_int(const std::optional<QString>& t) {
    if (!t) {
        return std::nullopt;
    }
    bool ok = false;
    const long long v = t->toLongLong(&ok);
    if (!ok) {
        return std::nullopt;
    }
    return v;
}

std::optional<int> as_int32(const std::optional<QString>& t) {
    bool ok = false;
    const int v = t ? t->toInt(&ok) : 0;
    if (!ok) {
        return std::nullopt;
    }
    return v;
}

std::optional<long long> kbps(const std::optional<QString>& t) {
    const auto v = as_int(t);
    if (!v || *v > (1LL << 50)) {
        return std::nullopt;
    }
    return *v * 1000;
}

// The index of the first stream line of that kind ("Video" or "Audio"), or -1.
qsizetype first_stream_index(const QStringList& lines, QLatin1String kind) {
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (const auto m = STREAM_LINE_RE().match(lines[i]);
            m.hasMatch() && m.captured(1) == kind) {
            return i;
        }
    }
    return -1;
}

qsizetype indentation(const QString& line) {
    qsizetype n = 0;
    while (n < line.size() && line[n].isSpace()) {
        ++n;
    }
    return n;
}

// The clockwise display rotation from the lines below a stream line (its metadata and side
// data, indented deeper than the stream line), 0 to 359; the display matrix wins over the tag,
// as it is what ffmpeg's autorotation follows.
int stream_rotation(const QStringList& lines, qsizetype stream) {
    const qsizetype indent = indentation(lines[stream]);
    std::optional<double> tag;
    std::optional<double> matrix;
    for (qsizetype i = stream + 1; i < lines.size() && indentation(lines[i]) > indent; ++i) {
        if (const auto m = ROTATE_TAG_RE().match(lines[i]); m.hasMatch()) {
            tag = as_double(m.captured(1));
        } else if (const auto d = DISPLAYMATRIX_RE().match(lines[i]); d.hasMatch()) {
            if (const auto ccw = as_double(d.captured(1))) {
                matrix = -*ccw;
            }
        }
    }
    const std::optional<double> cw = matrix ? matrix : tag;
    if (!cw || std::abs(*cw) > 1e6) {
        return 0;
    }
    const long long deg = std::llround(*cw) % 360;
    return static_cast<int>(deg < 0 ? deg + 360 : deg);
}

// The container's "Duration: ..., start: ..., bitrate: ..." line, or a null text.
QString duration_line(const QStringList& lines) {
    for (const QString& line : lines) {
        if (DURATION_LINE_RE().match(line).hasMatch()) {
            return line;
        }
    }
    return {};
}

// The text in brackets after a codec's name, unless it is only the codec tag ffmpeg prints when
// it knows no profile ("[0] [0][0] / 0x2000", "avc1 / 0x31637661").
std::optional<QString> profile_text(const std::optional<QString>& bracketed) {
    static const RE tag_only(QStringLiteral(R"(/\s*0x[0-9a-fA-F]+$)"));
    if (!bracketed) {
        return std::nullopt;
    }
    const QString text = bracketed->trimmed();
    if (text.isEmpty() || tag_only.match(text).hasMatch()) {
        return std::nullopt;
    }
    return text;
}

void parse_video(const QString& line, MediaInfo& m) {
    m.has_video = true;
    QString untagged = line;
    untagged.remove(HEXTAG_RE());  // a codec tag such as 0x31637661 is not a picture size
    if (const auto size = VIDEO_SIZE_RE().match(untagged); size.hasMatch()) {
        const auto w = as_int32(size.captured(1));
        const auto h = as_int32(size.captured(2));
        if (w && h) {
            m.width = *w;
            m.height = *h;
        }
    }
    if (const auto fps = as_double(first(FPS_RE(), line))) {
        m.fps = round3(*fps);
    }
    if (const auto v = first(VCODEC_RE(), line)) {
        m.vcodec = v->toStdString();
    }
    if (const auto v = profile_text(first(VPROFILE_RE(), line))) {
        m.vprofile = v->toStdString();
    }
    if (const auto v = first(PIXFMT_RE(), line)) {
        m.pix_fmt = v->toStdString();
    }
    if (const auto v = first(COLORSPACE_RE(), line)) {
        m.color_space = v->toStdString();
    }
    if (const auto v = first(LEVEL_RE(), line)) {
        m.vlevel = v->toStdString();
    }
    if (const auto bps = kbps(last(AUDIO_BR_RE(), line))) {
        m.video_bps = *bps;
    }
}

void parse_audio(const QString& line, MediaInfo& m) {
    m.has_audio = true;
    if (const auto v = first(ACODEC_RE(), line)) {
        m.acodec = v->toStdString();
    }
    if (const auto v = profile_text(first(APROFILE_RE(), line))) {
        m.aprofile = v->toStdString();
    }
    if (const auto v = as_int(first(SAMPLE_RE(), line))) {
        m.sample_rate = *v;
    }
    if (const auto ch = first(CHANNELS_RE(), line)) {
        if (const auto v = as_int(ch)) {
            m.channels = *v;
        }
    } else {
        const QString lower = line.toLower();
        if (lower.contains(QLatin1String("stereo"))) {
            m.channels = 2;
        } else if (lower.contains(QLatin1String("mono"))) {
            m.channels = 1;
        } else if (lower.contains(QLatin1String("5.1"))) {
            m.channels = 6;
        }
    }
    const auto rate = last(AUDIO_BR_RE(), line);
    if (!rate) {
        m.audio_bps = 128000;  // audio present but no rate printed: the common AAC rate
    } else if (const auto bps = kbps(rate)) {
        m.audio_bps = *bps;
    }
}

// The title tag in the block below line `at` (the lines indented deeper), or an empty text.
std::string block_title(const QStringList& lines, qsizetype at) {
    const qsizetype indent = indentation(lines[at]);
    for (qsizetype i = at + 1; i < lines.size() && indentation(lines[i]) > indent; ++i) {
        if (const auto m = TITLE_TAG_RE().match(lines[i]); m.hasMatch()) {
            return m.captured(1).trimmed().toStdString();
        }
    }
    return {};
}

void parse_streams(const QStringList& lines, MediaInfo& m) {
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const auto line = ANY_STREAM_LINE_RE().match(lines[i]);
        if (!line.hasMatch()) {
            continue;
        }
        MediaStream s;
        if (const auto n = as_int32(line.captured(1))) {
            s.index = *n;
        } else {
            continue;
        }
        // A transport stream lists a stream under every program that carries it: once is enough.
        if (std::any_of(m.streams.begin(), m.streams.end(),
                        [&s](const MediaStream& seen) { return seen.index == s.index; })) {
            continue;
        }
        s.kind = line.captured(3).toLower().toStdString();
        s.codec = line.captured(4).toStdString();
        if (const auto lang = LANGUAGE_RE().match(line.captured(2)); lang.hasMatch()) {
            s.language = lang.captured(1).toStdString();
        }
        s.title = block_title(lines, i);
        if (s.kind == "audio") {
            MediaInfo a;
            parse_audio(lines[i], a);
            s.sample_rate = a.sample_rate;
            s.channels = a.channels;
            s.bps = a.audio_bps;
        } else if (s.kind == "video") {
            s.cover = lines[i].contains(QLatin1String("(attached pic)"));
            if (const auto bps = kbps(last(AUDIO_BR_RE(), lines[i]))) {
                s.bps = *bps;
            }
        }
        m.streams.push_back(std::move(s));
    }
}

void parse_chapters(const QStringList& lines, MediaInfo& m) {
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const auto line = CHAPTER_LINE_RE().match(lines[i]);
        if (!line.hasMatch()) {
            continue;
        }
        const auto start = as_double(line.captured(1));
        const auto end = as_double(line.captured(2));
        if (start && end) {
            m.chapters.push_back(MediaChapter{*start, *end, block_title(lines, i)});
        }
    }
}

std::optional<double> duration_seconds(const QString& line) {
    const auto d = DURATION_RE().match(line);
    if (!d.hasMatch()) {
        return std::nullopt;
    }
    const auto h = as_double(d.captured(1));
    const auto mi = as_double(d.captured(2));
    const auto s = as_double(d.captured(3));
    if (!h || !mi || !s) {
        return std::nullopt;
    }
    return *h * 3600 + *mi * 60 + *s;
}

QStringList split_lines(const QString& text) {
    static const RE eol(QStringLiteral("\r\n|\r|\n"));
    return text.split(eol);
}

}  // namespace

std::optional<double> parse_duration(const QString& text) {
    return duration_seconds(duration_line(split_lines(text)));
}

MediaInfo parse_media_info(const QString& text) {
    MediaInfo m;
    if (text.isEmpty()) {
        return m;
    }
    const QStringList lines = split_lines(text);
    const QString duration = duration_line(lines);
    if (const auto d = duration_seconds(duration)) {
        m.duration = round3(*d);
    }
    if (const auto c = first(CONTAINER_RE(), text)) {
        m.container = c->trimmed().toStdString();
    }
    if (const qsizetype video = first_stream_index(lines, QLatin1String("Video")); video >= 0) {
        parse_video(lines[video], m);
        // ffmpeg turns the picture upright when it decodes, so every size rule works on the
        // displayed picture.
        m.rotation = stream_rotation(lines, video);
        m.colour = parse_video_colour(lines, video);
        if (m.rotation == 90 || m.rotation == 270) {
            std::swap(m.width, m.height);
        }
    }
    if (const qsizetype audio = first_stream_index(lines, QLatin1String("Audio")); audio >= 0) {
        parse_audio(lines[audio], m);
    }
    if (const auto bps = kbps(first(OVERALL_BR_RE(), duration))) {
        m.overall_bps = *bps;
    }
    parse_streams(lines, m);
    parse_chapters(lines, m);
    return m;
}

}  // namespace torvix
