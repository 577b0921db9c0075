// The info dialog's words for an HDR source: what the source is and what the output will be,
// for a clip probed by the real ffmpeg and for each kind of Dolby Vision record.
#include "core/settings_store.h"
#include "ffmpeg/media_fixture.h"
#include "ffmpeg/probe.h"
#include "table/hdr_text.h"
#include "table/task_info.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

namespace torvix {
namespace {

// The patch is JSON laid over the default settings, so a case names only what it changes and "{}"
// means the defaults.
BatchOptions options(const char* patch) {
    return read_options(deep_merge(default_settings(), Settings::parse(patch)));
}

// 0.4 s of 10-bit HEVC tagged HLG, as a phone films it.
const QString& hlg_source() {
    // Both statics live until the program ends, so the clip is encoded once, on first use, and its
    // folder outlasts every test that reads it. The folder is declared first because the path is
    // built inside it.
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString out = QDir(dir.path()).filePath("hlg.mp4");
        // The picture is generated by ffmpeg's lavfi test source, so no sample file is needed. 0.4
        // s at 25 frames a second is ten frames.
        const QStringList args{"-y",
                               "-hide_banner",
                               "-loglevel",
                               "error",
                               "-f",
                               "lavfi",
                               "-i",
                               "testsrc2=size=160x90:rate=25:duration=0.4",
                               "-c:v",
                               "libx265",
                               "-x265-params",
                               "log-level=error",
                               "-pix_fmt",
                               "yuv420p10le",
                               "-color_primaries",
                               "bt2020",
                               "-color_trc",
                               "arib-std-b67",
                               "-colorspace",
                               "bt2020nc",
                               out};
        // A fatal assertion can't be used in a lambda that returns a value. A failed encode is
        // recorded here and the path is returned all the same.
        EXPECT_EQ(test::run_program(test::real_ffmpeg(), args), 0);
        return out;
    }();
    return path;
}

// Probed once and shared read-only. The helpers below copy it before they change anything.
const MediaInfo& hlg_media() {
    static const MediaInfo m = probe_media(hlg_source(), test::real_ffmpeg());
    return m;
}

// Whether this ffmpeg's x265 made the clip 10-bit, as ffprobe reads it: an 8-bit build keeps no
// HDR, and the dialog says the output is converted.
bool ten_bit_x265() {
    // Asks ffprobe directly instead of using probe_media, so the expected words don't depend on
    // the code under test.
    QProcess p;
    p.start(test::real_ffprobe(), {"-v", "error", "-select_streams", "v:0", "-show_entries",
                                   "stream=pix_fmt", "-of", "csv=p=0", hlg_source()});
    EXPECT_TRUE(p.waitForFinished(60000));
    // ffprobe ends its output with a newline, which has to go before the comparison.
    return p.readAllStandardOutput().trimmed() == "yuv420p10le";
}

// The video section's value for `key`, or "<none>".
QString video_value(const MediaInfo& m, const BatchOptions& o, const char* key) {
    // The task needs no real file behind its path, because the media details are filled in by
    // hand.
    Task t;
    t.id = QStringLiteral("t1");
    t.input_path = QStringLiteral("/videos/clip.mp4");
    t.input_name = QStringLiteral("clip.mp4");
    t.media = m;
    for (const InfoSection& s : info_sections(t, o, RunState{}, true, {})) {
        if (s.title != u"视频") {
            continue;
        }
        for (const auto& [k, v] : s.rows) {
            if (k == QString::fromUtf8(key)) {
                return v;
            }
        }
    }
    // A marker rather than an empty string, so a row that is absent can't be mistaken for one with
    // an empty value.
    return QStringLiteral("<none>");
}

// Only the transfer name changes; the size, primaries and bit depth are still those of the probed
// clip.
MediaInfo with_transfer(const char* transfer) {
    MediaInfo m = hlg_media();
    m.colour.transfer = transfer;
    return m;
}

// Adds a Dolby Vision record to the probed clip. The profile and compatibility numbers are what
// the dialog shows as "8.4" or "5.0"; the transfer is set along with them to match the base layer.
MediaInfo with_dolby(int profile, int compatibility, const char* transfer) {
    MediaInfo m = hlg_media();
    m.colour.transfer = transfer;
    m.colour.dolby_vision = DolbyVisionConfig{profile, 6, compatibility, true, false, true};
    return m;
}

struct WordsCase {
    const char* name;
    MediaInfo media;
    const char* patch;
    const char* source;  // "动态范围"
    const char* output;  // "输出画面"
    // Most cases expect no note row, so they leave this out.
    const char* note = "<none>";
};

TEST(HdrWords, TheSourceAndWhatTheOutputWillBe) {
    const bool ten = ten_bit_x265();
    // With an 8-bit x265 even the HEVC preset can't keep HDR, so these expectations fall back to
    // the SDR wording.
    const char* const kept_hlg = ten ? "保留 HDR（HLG，10 位）" : "转换为 SDR（BT.709，8 位）";
    const char* const kept_pq = ten ? "保留 HDR10（10 位）" : "转换为 SDR（BT.709，8 位）";
    const char* const kept_dv = ten ? "保留 HDR（HLG，10 位），不含杜比视界动态元数据"
                                    : "转换为 SDR（BT.709，8 位），不含杜比视界动态元数据";
    // Compression is off but a trim is on, so there is an output and its picture is copied without
    // encoding.
    const char* const fast_cut =
        R"({"compress_enabled":false,"trim":{"enabled":true,"head_seconds":0.1}})";
    // The words depend on the source, the preset and the container together. The same PQ clip is
    // kept as HDR10 by the HEVC preset but becomes SDR once the format is webm. With compression
    // off and nothing else to do there is no output row at all. Profile 5 has no compatible base
    // layer, so it gets the warning note in place of the output row.
    const WordsCase cases[] = {
        {"hlg_h264", hlg_media(), "{}", "HDR（HLG）", "转换为 SDR（BT.709，8 位）"},
        {"hlg_hevc", hlg_media(), R"({"preset":"hevc"})", "HDR（HLG）", kept_hlg},
        {"hlg_fast_cut", hlg_media(), fast_cut, "HDR（HLG）", "原样保留（不重新编码）"},
        {"hlg_nothing_to_do", hlg_media(), R"({"compress_enabled":false})", "HDR（HLG）", "<none>"},
        {"pq_hevc", with_transfer("smpte2084"), R"({"preset":"hevc"})", "HDR10", kept_pq},
        {"pq_hevc_webm", with_transfer("smpte2084"), R"({"preset":"hevc","format":"webm"})",
         "HDR10", "转换为 SDR（BT.709，8 位）"},
        {"dv84_hevc", with_dolby(8, 4, "arib-std-b67"), R"({"preset":"hevc"})",
         "杜比视界（配置 8.4 · HLG 基础层）", kept_dv},
        {"dv81_h264", with_dolby(8, 1, "smpte2084"), "{}", "杜比视界（配置 8.1 · HDR10 基础层）",
         "转换为 SDR（BT.709，8 位），不含杜比视界动态元数据"},
        {"dv5", with_dolby(5, 0, ""), "{}", "杜比视界（配置 5.0 · 无兼容基础层）", "<none>",
         "此杜比视界配置没有兼容的基础层，输出颜色会不正确"},
    };
    for (const WordsCase& c : cases) {
        SCOPED_TRACE(c.name);
        const BatchOptions o = options(c.patch);
        EXPECT_EQ(video_value(c.media, o, "动态范围"), QString::fromUtf8(c.source));
        EXPECT_EQ(video_value(c.media, o, "输出画面"), QString::fromUtf8(c.output));
        // Checked in every case, so a note that turns up where none belongs fails as well.
        EXPECT_EQ(video_value(c.media, o, "画面说明"), QString::fromUtf8(c.note));
    }
}

TEST(HdrWords, AnSdrSourceHasNoSuchRows) {
    // Still the clip tagged with BT.2020 primaries; changing the transfer alone is enough to make
    // it count as SDR.
    const MediaInfo sdr = with_transfer("bt709");
    EXPECT_EQ(video_value(sdr, options("{}"), "动态范围"), "<none>");
    EXPECT_EQ(video_value(sdr, options("{}"), "输出画面"), "<none>");
    EXPECT_TRUE(hdr_rows(sdr.colour, options(R"({"preset":"hevc"})")).empty());
    // The probed clip itself is what the table above takes it for.
    EXPECT_EQ(dynamic_range(hlg_media().colour), DynamicRange::Hlg);
    // Follows the ffmpeg in use, like the expected words in the table.
    EXPECT_EQ(hlg_media().colour.bit_depth, ten_bit_x265() ? 10 : 8);
}

}  // namespace
}  // namespace torvix
