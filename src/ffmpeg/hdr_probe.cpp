/*
 * Reads a video's colour facts out of ffmpeg's printed text, and asks an ffmpeg build whether an
 * encoder takes 10-bit pictures. parse_video_colour() works on the stream listing;
 * complete_hdr_metadata() needs its result, since it skips SDR, and decodes one frame to fill in
 * the mastering or light data still missing. The 10-bit answers are kept for the life of the
 * process, shared between threads behind a mutex.
 */
#include "ffmpeg/hdr_probe.h"

#include "ffmpeg/ffmpeg_locate.h"
#include "ffmpeg/log_category.h"
#include "ffmpeg/tool_child.h"

#include <QHash>
#include <QRegularExpression>
#include <cmath>
#include <exception>
#include <mutex>

namespace torvix {

namespace {

using RE = QRegularExpression;

// "yuv420p10le(tv, bt2020nc/bt2020/arib-std-b67, progressive)": the pixel format and the
// bracket after it.
const RE& PIXFMT_DETAIL_RE() {
    // The lookahead leaves the closing comma unread so that it can open the next match; consuming
    // it would skip the field that follows.
    static const RE re(QStringLiteral(R"(,\s*([a-z][a-z0-9_]*)(?:\(([^)]*)\))?(?=,|$))"));
    return re;
}
const RE& DOVI_RE() {
    static const RE re(QStringLiteral(
        R"(DOVI configuration record:.*?profile:\s*(\d+),\s*level:\s*(\d+),\s*rpu flag:\s*(\d),\s*el flag:\s*(\d),\s*bl flag:\s*(\d),\s*compatibility id:\s*(\d+))"));
    return re;
}
// The same numbers whether the container's side data or a frame's (showinfo) prints them;
// ffmpeg writes the blue pair without a comma.
const RE& MASTERING_RE() {
    static const RE re(
        QStringLiteral(
            R"(has_primaries:(\d)\s+has_luminance:(\d)\s+r\(([\d.]+),\s*([\d.]+)\)\s*)"
            R"(g\(([\d.]+),\s*([\d.]+)\)\s*b\(([\d.]+)[,\s]\s*([\d.]+)\)\s*)"
            R"(wp\(([\d.]+),\s*([\d.]+)\)\s*min_luminance=([\d.]+),\s*max_luminance=([\d.]+))"),
        RE::CaseInsensitiveOption);
    return re;
}
const RE& LIGHT_RE() {
    static const RE re(QStringLiteral(R"(MaxCLL=(\d+),\s*MaxFALL=(\d+))"));
    return re;
}

qsizetype indentation(const QString& line) {
    qsizetype n = 0;
    while (n < line.size() && line[n].isSpace()) {
        ++n;
    }
    return n;
}

// ffmpeg's name for an unset tag is "unknown" (or "unspecified"): that is no tag.
std::string tag(const QString& name) {
    const QString t = name.trimmed();
    return t == u"unknown" || t == u"unspecified" || t == u"reserved" ? std::string{}
                                                                      : t.toStdString();
}

long long units(const QString& value, double per) {
    return std::llround(value.toDouble() / per);
}

std::optional<MasteringDisplay> mastering_of(const QString& text) {
    const auto m = MASTERING_RE().match(text);
    // Both flags must be 1: a block with only primaries or only luminance gives nothing, instead
    // of a half-filled result.
    if (!m.hasMatch() || m.captured(1) != u"1" || m.captured(2) != u"1") {
        return std::nullopt;
    }
    // Coordinates count in steps of 0.00002 and luminance in steps of 0.0001 cd/m², the units
    // HEVC's mastering display message uses: 1000 cd/m² becomes 10000000.
    const auto xy = [&m](int n) { return units(m.captured(n), 0.00002); };
    MasteringDisplay d;
    d.red_x = xy(3);
    d.red_y = xy(4);
    d.green_x = xy(5);
    d.green_y = xy(6);
    d.blue_x = xy(7);
    d.blue_y = xy(8);
    d.white_x = xy(9);
    d.white_y = xy(10);
    d.min_luminance = units(m.captured(11), 0.0001);
    d.max_luminance = units(m.captured(12), 0.0001);
    return d;
}

std::optional<LightLevel> light_of(const QString& text) {
    const auto m = LIGHT_RE().match(text);
    if (!m.hasMatch()) {
        return std::nullopt;
    }
    return LightLevel{m.captured(1).toLongLong(), m.captured(2).toLongLong()};
}

}  // namespace

// `stream` is the index of the stream's own line in `lines`. An index out of range gives a default
// VideoColour.
VideoColour parse_video_colour(const QStringList& lines, qsizetype stream) {
    VideoColour c;
    if (stream < 0 || stream >= lines.size()) {
        return c;
    }
    const QString& line = lines[stream];
    // The fields after "Video: codec (...)": the first that reads as a pixel format.
    const qsizetype video = line.indexOf(QLatin1String("Video:"));
    auto it = PIXFMT_DETAIL_RE().globalMatch(line.mid(video < 0 ? 0 : video));
    while (it.hasNext()) {
        const auto m = it.next();
        const int depth = pixel_bit_depth(m.captured(1).toStdString());
        // Depth 0 means the word is no pixel format, so the next field is tried.
        if (depth == 0) {
            continue;
        }
        c.bit_depth = depth;
        // "tv, bt2020nc/bt2020/arib-std-b67, progressive" gives the range, then matrix, primaries
        // and transfer in that order; "progressive" fits no branch and is dropped.
        for (const QString& part : m.captured(2).split(u',')) {
            const QString p = part.trimmed();
            if (p == u"tv" || p == u"pc") {
                c.range = p.toStdString();
            } else if (const QStringList names = p.split(u'/'); names.size() == 3) {
                c.matrix = tag(names[0]);
                c.primaries = tag(names[1]);
                c.transfer = tag(names[2]);
            } else if (p.startsWith(u"bt") || p.startsWith(u"smpte")) {
                // All three tags have the same number, which ffmpeg prints once.
                c.matrix = c.primaries = c.transfer = tag(p);
            }
        }
        break;
    }
    const qsizetype indent = indentation(line);
    // Lines indented deeper than the stream's belong to it. The next line at the same depth, or an
    // empty one, ends the block, so another stream's side data is not picked up.
    for (qsizetype i = stream + 1; i < lines.size() && indentation(lines[i]) > indent; ++i) {
        const QString& l = lines[i];
        if (const auto d = DOVI_RE().match(l); d.hasMatch()) {
            // Group 6, the compatibility id, goes in ahead of the flags in groups 3 to 5.
            c.dolby_vision = DolbyVisionConfig{d.captured(1).toInt(), d.captured(2).toInt(),
                                               d.captured(6).toInt(), d.captured(3) == u"1",
                                               d.captured(4) == u"1", d.captured(5) == u"1"};
        } else if (l.contains(QLatin1String("Mastering Display Metadata"))) {
            c.mastering = mastering_of(l);
        } else if (l.contains(QLatin1String("Content Light Level Metadata"))) {
            c.light = light_of(l);
        }
    }
    return c;
}

// Fills only what is still unset, so values from the stream listing win over the frame's. A line
// that does not parse leaves the field unset, and a later line may still fill it.
void read_frame_metadata(const QString& showinfo_text, VideoColour& c) {
    for (const QString& line : showinfo_text.split(u'\n')) {
        if (!c.mastering && line.contains(QLatin1String("side data - mastering display"))) {
            c.mastering = mastering_of(line);
        } else if (!c.light && line.contains(QLatin1String("side data - Content Light Level"))) {
            c.light = light_of(line);
        }
    }
}

void complete_hdr_metadata(const QString& path, MediaInfo& m, const QString& ffmpeg,
                           const std::atomic<bool>* cancel) {
    // Spares starting ffmpeg when there is nothing to gain: an SDR picture, or both values already
    // known.
    if (dynamic_range(m.colour) == DynamicRange::Sdr || (m.colour.mastering && m.colour.light)) {
        return;
    }
    static const std::atomic<bool> never{false};
    try {
        const QString program = ffmpeg.isEmpty() ? find_ffmpeg() : ffmpeg;
        // Decodes one frame of the first video stream and discards it through the null muxer.
        // showinfo prints to ffmpeg's log on standard error, hence the reading of `run.errors`
        // below.
        const ToolChildRun run = run_tool_child(
            program,
            {QStringLiteral("-hide_banner"), QStringLiteral("-nostdin"), QStringLiteral("-i"), path,
             QStringLiteral("-map"), QStringLiteral("0:v:0"), QStringLiteral("-frames:v"),
             QStringLiteral("1"), QStringLiteral("-vf"), QStringLiteral("showinfo"),
             QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")},
            cancel != nullptr ? *cancel : never, nullptr, true);
        // A cancel ends here like a failure, with no exception, so a caller that must tell them
        // apart looks at its own flag.
        if (run.failed || run.cancelled) {
            qCInfo(log_ffmpeg).noquote()
                << "HDR metadata of" << path << "not read:" << failure_log_text(run.why);
            return;
        }
        // A missing ffmpeg ends up here as well: it is logged and `m` keeps what it had, so the
        // probe does not fail over this extra data.
        read_frame_metadata(run.errors.join(u'\n'), m.colour);
    } catch (const std::exception& e) {
        qCWarning(log_ffmpeg).noquote() << "HDR metadata of" << path << "not read:" << e.what();
    }
}

// Compares whole names, so "yuv422p10le" does not count as "yuv420p10le". Help text without the
// formats line gives false.
bool ten_bit_in_encoder_help(const QString& help_text) {
    static const RE formats(QStringLiteral(R"(Supported pixel formats:([^\n]*))"));
    static const RE blanks(QStringLiteral(R"(\s+)"));
    const auto m = formats.match(help_text);
    // Split at any blank: the Windows build ends its lines with "\r\n".
    return m.hasMatch() &&
           m.captured(1).split(blanks, Qt::SkipEmptyParts).contains(QLatin1String("yuv420p10le"));
}

bool encoder_takes_ten_bit(const QString& ffmpeg, const QString& encoder) {
    static std::mutex lock;
    static QHash<QString, bool> known;
    // The path is part of the key because two ffmpeg builds may differ for the same encoder.
    const QString key = ffmpeg + u'\n' + encoder;
    {
        // The lock covers only the lookup and, later, the insert, not the child's run. Two threads
        // asking at once may both start ffmpeg; the later insert replaces the earlier.
        const std::lock_guard<std::mutex> hold(lock);
        if (const auto it = known.constFind(key); it != known.constEnd()) {
            return *it;
        }
    }
    static const std::atomic<bool> never{false};
    const ToolChildRun run = run_tool_child(
        ffmpeg, {QStringLiteral("-hide_banner"), QStringLiteral("-h"), "encoder=" + encoder},
        never);
    // A run that failed counts as no 10-bit support.
    const bool ten_bit = !run.failed && ten_bit_in_encoder_help(QString::fromUtf8(run.output));
    if (!ten_bit) {
        qCInfo(log_ffmpeg).noquote()
            << encoder << "of" << ffmpeg << "takes no 10-bit pictures: HDR is tone-mapped";
    }
    const std::lock_guard<std::mutex> hold(lock);
    known.insert(key, ten_bit);
    return ten_bit;
}

}  // namespace torvix
