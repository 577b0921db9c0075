#include "ffmpeg/hdr_args.h"

#include <initializer_list>
#include <string_view>

namespace torvix {

namespace {

// The source tags zscale is told, where the decoder's own may be missing (an untagged Dolby
// Vision base layer): the names both ffmpeg and zscale know, else BT.2020's.
QString known(const std::string& name, std::initializer_list<std::string_view> names,
              const char* fallback) {
    for (const std::string_view n : names) {
        if (name == n) {
            return QString::fromStdString(name);
        }
    }
    return QString::fromLatin1(fallback);
}

}  // namespace

QString tone_map_filter(const VideoColour& c) {
    const QString transfer = dynamic_range(c) == DynamicRange::Hlg ? QStringLiteral("arib-std-b67")
                                                                   : QStringLiteral("smpte2084");
    const QString primaries = known(c.primaries, {"bt2020", "bt709", "smpte432"}, "bt2020");
    const QString matrix = known(c.matrix, {"bt2020nc", "bt2020c", "bt709"}, "bt2020nc");
    const QString range = c.range == "pc" ? QStringLiteral("pc") : QStringLiteral("tv");
    // The source's primaries said for the linear picture too: zscale finds no conversion from
    // frames that carry no tags of their own otherwise.
    return QStringLiteral(
               "zscale=tin=%1:pin=%2:min=%3:rin=%4:t=linear:p=%2:npl=100,format=gbrpf32le,"
               "zscale=p=bt709,tonemap=tonemap=%5:desat=0,"
               "zscale=t=bt709:m=bt709:r=tv,format=yuv420p")
        .arg(transfer, primaries, matrix, range, QString::fromLatin1(TONE_MAP_OPERATOR));
}

HdrVideoArgs hdr_video_args(const MediaInfo* media, const BatchOptions& o, bool ten_bit) {
    HdrVideoArgs a;
    if (media == nullptr) {
        return a;
    }
    const VideoColour& c = media->colour;
    a.action = plan_hdr(c, o).action;
    if (a.action == HdrAction::Keep && !ten_bit) {
        // An 8-bit build of the encoder: 8-bit HDR would band, and players that ignore the tags
        // would show it washed out.
        a.action = HdrAction::ToneMap;
    }
    if (a.action == HdrAction::ToneMap) {
        a.filter = tone_map_filter(c);
        // Said outright: the decoded frames' HDR tags would otherwise be copied to the output.
        a.tags = {"-color_primaries", "bt709", "-color_trc",   "bt709",
                  "-colorspace",      "bt709", "-color_range", "tv"};
    } else if (a.action == HdrAction::Keep) {
        a.pix_fmt = QStringLiteral("yuv420p10le");
        const DynamicRange r = dynamic_range(c);
        const auto or_else = [](const std::string& tag, const char* fallback) {
            return tag.empty() ? QString::fromLatin1(fallback) : QString::fromStdString(tag);
        };
        a.tags = {
            "-color_primaries",
            or_else(c.primaries, "bt2020"),
            "-color_trc",
            r == DynamicRange::Hlg ? QStringLiteral("arib-std-b67") : QStringLiteral("smpte2084"),
            "-colorspace",
            or_else(c.matrix, "bt2020nc"),
            "-color_range",
            c.range == "pc" ? QStringLiteral("pc") : QStringLiteral("tv")};
        if (c.mastering) {
            a.x265 += QStringLiteral(":master-display=") + x265_master_display(*c.mastering);
        }
        if (c.light) {
            a.x265 += QStringLiteral(":max-cll=") + x265_max_cll(*c.light);
        }
    }
    return a;
}

}  // namespace torvix
