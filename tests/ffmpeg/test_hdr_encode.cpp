// HDR sources through real encodes: an HLG and a PQ clip made now (x265 10-bit, BT.2020, the PQ
// one with its mastering display and light levels) go through the H.264, H.265 and VP9 outputs;
// ffprobe says what came out (codec, bit depth, tags, metadata) and a frame of each output is
// compared with the same frame of the source taken to SDR by a reference conversion written
// here. Dolby Vision: ffmpeg writes no Dolby Vision, so its configuration record (and a
// container's mastering boxes) are put into an MP4 by hand, as a phone or a streaming service
// writes them, and the real ffmpeg reads them back.
#include "core/settings_store.h"
#include "ffmpeg/batch_probe.h"
#include "ffmpeg/command_builder.h"
#include "ffmpeg/encode_runner.h"
#include "ffmpeg/hdr_args.h"
#include "ffmpeg/hdr_probe.h"
#include "ffmpeg/media_fixture.h"
#include "ffmpeg/probe.h"
#include "ffmpeg/quality_measure.h"
#include "ffmpeg/quality_metric.h"
#include "ffmpeg/sample_measure.h"
#include "support/failure_words.h"
#include "table/log_text.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>
#include <cmath>
#include <cstdlib>

namespace torvix {
namespace {

using test::real_ffmpeg;
using test::real_ffprobe;

constexpr int W = 320;
constexpr int H = 180;

// The mastering display and light levels the PQ clip is encoded with: P3 primaries in a
// 1000 cd/m² display, as most HDR10 films are mastered.
const char* const MASTER_DISPLAY =
    "G(13250,34500)B(7500,3000)R(34000,16000)WP(15635,16450)"
    "L(10000000,1)";
const char* const MAX_CLL = "1000,400";

// 1 s, 320x180, 25 fps: a moving colour test picture taken to HDR (SDR white at 100 cd/m²) and
// encoded by x265 in 10 bits with the transfer's tags (or none, as some Dolby Vision streams
// come), in MP4.
QString make_hdr_clip(const QString& dir, const char* name, const char* transfer, bool mastering,
                      bool tagged = true) {
    const QString out = QDir(dir).filePath(QString::fromLatin1(name));
    QString params = QStringLiteral("log-level=error");
    if (mastering) {
        params += QStringLiteral(":master-display=%1:max-cll=%2").arg(MASTER_DISPLAY, MAX_CLL);
    }
    QString graph = QStringLiteral(
                        "format=yuv444p,zscale=tin=bt709:pin=bt709:min=bt709:rin=tv:t=linear:"
                        "p=bt709:npl=100,format=gbrpf32le,zscale=t=%1:p=bt2020:m=bt2020nc:r=tv:"
                        "npl=100,format=yuv420p10le")
                        .arg(QString::fromLatin1(transfer));
    QStringList tags{"-color_primaries", "bt2020",      "-color_trc",
                     transfer,           "-colorspace", "bt2020nc"};
    if (!tagged) {
        graph += QStringLiteral(
            ",setparams=color_trc=unknown:color_primaries=unknown:"
            "colorspace=unknown");
        tags.clear();
    }
    const int rc = test::run_program(
        real_ffmpeg(),
        QStringList{"-y", "-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i",
                    QStringLiteral("testsrc2=size=%1x%2:rate=25:duration=1").arg(W).arg(H), "-vf",
                    graph, "-c:v", "libx265", "-preset", "fast", "-x265-params", params} +
            tags + QStringList{"-tag:v", "hvc1", out});
    EXPECT_EQ(rc, 0) << name;
    return out;
}

QJsonObject probe_json(const QStringList& args) {
    QProcess p;
    p.start(real_ffprobe(), QStringList{"-v", "error", "-of", "json"} + args);
    EXPECT_TRUE(p.waitForFinished(60000));
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

// The first video stream as ffprobe lists it.
QJsonObject video_stream(const QString& path) {
    return probe_json({"-select_streams", "v:0", "-show_streams", path})
        .value("streams")
        .toArray()
        .first()
        .toObject();
}

struct HdrClips {
    QTemporaryDir dir;
    QString hlg;          // a phone's kind: HLG, no mastering metadata
    QString pq;           // HDR10 with the mastering display and light levels in the stream
    QString untagged_pq;  // PQ pictures whose stream says nothing of its colours
    // Whether this ffmpeg's x265 made them 10-bit: a build for 8 bits only (the Windows one
    // here) encodes them in 8, and then no output can keep HDR either.
    bool ten_bit = false;
    HdrClips() {
        hlg = make_hdr_clip(dir.path(), "hlg.mp4", "arib-std-b67", false);
        pq = make_hdr_clip(dir.path(), "pq.mp4", "smpte2084", true);
        untagged_pq = make_hdr_clip(dir.path(), "untagged.mp4", "smpte2084", false, false);
        ten_bit = video_stream(pq).value("pix_fmt").toString() == u"yuv420p10le";
    }
};

const HdrClips& clips() {
    static const HdrClips c;
    return c;
}

BatchOptions options(const char* patch) {
    return read_options(deep_merge(default_settings(), Settings::parse(patch)));
}

// The side data of the first decoded frame, by type ("Mastering display metadata", ...).
QMap<QString, QJsonObject> first_frame_side_data(const QString& path) {
    const QJsonObject frame =
        probe_json({"-select_streams", "v:0", "-show_frames", "-read_intervals", "%+#1", path})
            .value("frames")
            .toArray()
            .first()
            .toObject();
    QMap<QString, QJsonObject> out;
    for (const QJsonValue v : frame.value("side_data_list").toArray()) {
        out.insert(v.toObject().value("side_data_type").toString(), v.toObject());
    }
    return out;
}

// Frame 12 (0.48 s) of `path` as 8-bit RGB after `filter`, converted with BT.709's matrix.
QByteArray rgb_frame(const QString& path, const QString& filter) {
    QProcess p;
    QString graph = QStringLiteral("select=eq(n\\,12)");
    if (!filter.isEmpty()) {
        graph += u',' + filter;
    }
    graph += QStringLiteral(",scale=in_color_matrix=bt709:in_range=tv:out_range=pc,format=rgb24");
    p.start(real_ffmpeg(), {"-hide_banner", "-loglevel", "error", "-i", path, "-vf", graph,
                            "-frames:v", "1", "-f", "rawvideo", "-"});
    EXPECT_TRUE(p.waitForFinished(60000));
    return p.readAllStandardOutput();
}

// The reference SDR conversion, written out on its own: light made linear with 100 cd/m² at
// 1.0, the mobius curve at the peak the frame's metadata says, BT.709 primaries, then BT.709's
// transfer and matrix, 8-bit, limited range. Explicit source tags, so nothing is guessed.
QString reference_sdr(const char* transfer, const char* curve = "mobius") {
    return QStringLiteral(
               "zscale=tin=%1:pin=bt2020:min=bt2020nc:rin=tv:t=linear:p=bt2020:npl=100,"
               "format=gbrpf32le,zscale=p=bt709,tonemap=tonemap=%2:desat=0,"
               "zscale=t=bt709:m=bt709:r=tv,format=yuv420p")
        .arg(QString::fromLatin1(transfer), QString::fromLatin1(curve));
}

// The mean absolute difference of two RGB pictures, in 8-bit levels per channel.
double mean_difference(const QByteArray& a, const QByteArray& b) {
    EXPECT_EQ(a.size(), W * H * 3);
    EXPECT_EQ(b.size(), a.size());
    if (a.size() != b.size() || a.isEmpty()) {
        return 1e9;
    }
    double sum = 0.0;
    for (qsizetype i = 0; i < a.size(); ++i) {
        sum += std::abs(static_cast<int>(static_cast<unsigned char>(a[i])) -
                        static_cast<int>(static_cast<unsigned char>(b[i])));
    }
    return sum / static_cast<double>(a.size());
}

// Measured on these clips (frame 12, mean over the three channels): the tone-mapped outputs
// differ from the reference by 2.5-3.0 levels (H.264 at CRF 28 and VP9 add their own loss).
// The kept HDR outputs, taken to SDR the same way, by 5.8-7.1 (SVT-AV1's 6.3): x265 at the
// preset's CRF 30 loses more, and the SDR range spans only the lower half of PQ's codes (at
// CRF 14 the same comparison gives 2.3). A wrong picture is far off: the source shown as if it were
// SDR (an 8-bit player ignoring the tags) 48-63 levels, the hable curve in place of mobius 30,
// reinhard 8.
constexpr double SDR_BOUND = 4.5;
constexpr double KEPT_BOUND = 9.0;

struct HdrCase {
    const char* name;
    bool hlg;  // else the PQ clip
    const char* patch;
    const char* ext;
    const char* codec;
    const char* pix_fmt;
    const char* transfer;
    const char* primaries;
    const char* matrix;
    bool mastering;  // the output's frames carry the mastering display and light levels
};

void PrintTo(const HdrCase& c, std::ostream* os) {
    *os << c.name;
}

class HdrEncodeTest : public testing::TestWithParam<HdrCase> {
protected:
    QTemporaryDir out_dir_;
};

TEST_P(HdrEncodeTest, KeepsOrConvertsAndNeverMislabels) {
    HdrCase c = GetParam();
    if (!clips().ten_bit && QString::fromLatin1(c.codec) == u"hevc") {
        // x265 built for 8 bits only: the H.265 output is tone-mapped like every 8-bit one.
        c = HdrCase{c.name,    c.hlg,   c.patch, c.ext,   c.codec,
                    "yuv420p", "bt709", "bt709", "bt709", false};
    }
    const QString source = c.hlg ? clips().hlg : clips().pq;
    const MediaInfo media = probe_media(source, real_ffmpeg());
    ASSERT_EQ(dynamic_range(media.colour), c.hlg ? DynamicRange::Hlg : DynamicRange::Pq);
    EncodeJob job;
    job.input_path = source;
    job.output_path = QDir(out_dir_.path()).filePath(QStringLiteral("out.") + c.ext);
    job.options = options(c.patch);
    job.duration = media.duration;
    job.ffmpeg = real_ffmpeg();
    job.media = &media;
    QStringList log;
    job.log = [&log](const LogEntry& e) { log << log_entry_text(e); };
    const EncodeResult r = run_encode(job);
    ASSERT_TRUE(r.ok) << log.join(u'\n').toStdString();

    const QJsonObject v = video_stream(job.output_path);
    EXPECT_EQ(v.value("codec_name").toString(), c.codec);
    EXPECT_EQ(v.value("pix_fmt").toString(), c.pix_fmt);
    EXPECT_EQ(v.value("color_transfer").toString(), c.transfer);
    EXPECT_EQ(v.value("color_primaries").toString(), c.primaries);
    EXPECT_EQ(v.value("color_space").toString(), c.matrix);
    const bool eight_bit = QString::fromLatin1(c.pix_fmt) == u"yuv420p";
    if (eight_bit) {
        // Whatever else: no 8-bit picture says it is PQ or HLG.
        EXPECT_NE(v.value("color_transfer").toString(), "smpte2084");
        EXPECT_NE(v.value("color_transfer").toString(), "arib-std-b67");
    } else {
        // HEVC names its 10-bit profile; AV1's Main profile holds 8 and 10 bits.
        EXPECT_EQ(v.value("profile").toString(),
                  QString::fromLatin1(c.codec) == u"hevc" ? "Main 10" : "Main");
    }
    const auto side = first_frame_side_data(job.output_path);
    EXPECT_EQ(side.contains("Mastering display metadata"), c.mastering);
    EXPECT_EQ(side.contains("Content light level metadata"), c.mastering);
    if (c.mastering) {
        const QJsonObject m = side.value("Mastering display metadata");
        EXPECT_EQ(m.value("red_x").toString(), "34000/50000");
        EXPECT_EQ(m.value("green_y").toString(), "34500/50000");
        EXPECT_EQ(m.value("white_point_x").toString(), "15635/50000");
        EXPECT_EQ(m.value("max_luminance").toString(), "10000000/10000");
        EXPECT_EQ(m.value("min_luminance").toString(), "1/10000");
        const QJsonObject l = side.value("Content light level metadata");
        EXPECT_EQ(l.value("max_content").toInt(), 1000);
        EXPECT_EQ(l.value("max_average").toInt(), 400);
    }

    // The colours: the output against the source through the reference conversion (a kept HDR
    // output goes through it too).
    const char* transfer = c.hlg ? "arib-std-b67" : "smpte2084";
    const QByteArray reference = rgb_frame(source, reference_sdr(transfer));
    const QByteArray got =
        rgb_frame(job.output_path, eight_bit ? QString() : reference_sdr(transfer));
    const double diff = mean_difference(reference, got);
    RecordProperty("mean_colour_difference", QString::number(diff, 'f', 2).toStdString());
    std::cout << c.name << ": mean colour difference " << diff << " levels\n";
    EXPECT_LT(diff, eight_bit ? SDR_BOUND : KEPT_BOUND);
    // The bound tells a wrong picture apart: the source shown as if it were SDR, or taken down
    // by another curve.
    EXPECT_GT(mean_difference(reference, rgb_frame(source, QStringLiteral("format=yuv420p"))),
              3 * KEPT_BOUND);
    EXPECT_GT(mean_difference(reference, rgb_frame(source, reference_sdr(transfer, "hable"))),
              3 * SDR_BOUND);
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, HdrEncodeTest,
    testing::Values(HdrCase{"hlg_h264_mp4", true, "{}", "mp4", "h264", "yuv420p", "bt709", "bt709",
                            "bt709", false},
                    HdrCase{"pq_h264_mp4", false, "{}", "mp4", "h264", "yuv420p", "bt709", "bt709",
                            "bt709", false},
                    HdrCase{"hlg_compat_mkv", true, R"({"preset":"compat","format":"mkv"})", "mkv",
                            "h264", "yuv420p", "bt709", "bt709", "bt709", false},
                    HdrCase{"pq_vp9_webm", false, R"({"preset":"hevc","format":"webm"})", "webm",
                            "vp9", "yuv420p", "bt709", "bt709", "bt709", false},
                    HdrCase{"hlg_hevc_mp4", true, R"({"preset":"hevc"})", "mp4", "hevc",
                            "yuv420p10le", "arib-std-b67", "bt2020", "bt2020nc", false},
                    HdrCase{"pq_hevc_mp4", false, R"({"preset":"hevc"})", "mp4", "hevc",
                            "yuv420p10le", "smpte2084", "bt2020", "bt2020nc", true},
                    HdrCase{"pq_hevc_mkv", false, R"({"preset":"hevc","format":"mkv"})", "mkv",
                            "hevc", "yuv420p10le", "smpte2084", "bt2020", "bt2020nc", true},
                    // SVT-AV1 keeps the picture 10-bit with its tags; the mastering metadata is
                    // x265's alone for now.
                    HdrCase{"hlg_av1_mkv", true, R"({"preset":"av1","format":"mkv"})", "mkv", "av1",
                            "yuv420p10le", "arib-std-b67", "bt2020", "bt2020nc", false}));

// The mastering metadata lives in the HEVC stream, not in the MP4: the probe of the container
// does not see it, the first frame does.
TEST(HdrProbe, ReadsTagsAndTheStreamsMetadata) {
    MediaInfo pq = probe_media(clips().pq, real_ffmpeg());
    EXPECT_EQ(pq.colour.transfer, "smpte2084");
    EXPECT_EQ(pq.colour.primaries, "bt2020");
    EXPECT_EQ(pq.colour.matrix, "bt2020nc");
    EXPECT_EQ(pq.colour.range, "tv");
    EXPECT_EQ(pq.colour.bit_depth, clips().ten_bit ? 10 : 8);
    EXPECT_FALSE(pq.colour.mastering.has_value());
    complete_hdr_metadata(clips().pq, pq, real_ffmpeg());
    ASSERT_TRUE(pq.colour.mastering.has_value());
    EXPECT_EQ(x265_master_display(*pq.colour.mastering), MASTER_DISPLAY);
    ASSERT_TRUE(pq.colour.light.has_value());
    EXPECT_EQ(x265_max_cll(*pq.colour.light), MAX_CLL);

    MediaInfo hlg = probe_media(clips().hlg, real_ffmpeg());
    EXPECT_EQ(dynamic_range(hlg.colour), DynamicRange::Hlg);
    complete_hdr_metadata(clips().hlg, hlg, real_ffmpeg());
    EXPECT_FALSE(hlg.colour.mastering.has_value());  // it has none to give
    EXPECT_FALSE(hlg.colour.light.has_value());

    // An SDR file is not decoded for it.
    MediaInfo sdr = probe_media(test::clips().clip, real_ffmpeg());
    const MediaInfo before = sdr;
    complete_hdr_metadata(test::clips().clip, sdr, QStringLiteral("/nonexistent/ffmpeg"));
    EXPECT_EQ(sdr, before);
    EXPECT_EQ(dynamic_range(sdr.colour), DynamicRange::Sdr);
}

// The background probe reads many files in one ffmpeg: each gets the colour its own probe gives.
TEST(HdrProbe, TheBatchProbeReadsTheSameColour) {
    const QStringList paths{clips().hlg, test::clips().clip, clips().pq};
    std::vector<MediaInfo> got(3);
    ASSERT_TRUE(probe_media_batch(paths, real_ffmpeg(), [&got](BatchRecords&& records) {
        for (auto& [i, m] : records) {
            got[static_cast<std::size_t>(i)] = std::move(m);
        }
    }));
    for (qsizetype i = 0; i < paths.size(); ++i) {
        EXPECT_EQ(got[static_cast<std::size_t>(i)].colour,
                  probe_media(paths[i], real_ffmpeg()).colour)
            << paths[i].toStdString();
    }
    EXPECT_EQ(dynamic_range(got[0].colour), DynamicRange::Hlg);
    EXPECT_EQ(dynamic_range(got[1].colour), DynamicRange::Sdr);
    EXPECT_EQ(dynamic_range(got[2].colour), DynamicRange::Pq);
}

// A fast cut copies the picture: an HDR source's cut keeps its bit depth and its tags.
TEST(HdrFastCut, CopiesThePictureWithItsTags) {
    QTemporaryDir dir;
    const MediaInfo m = probe_media(clips().pq, real_ffmpeg());
    EncodeJob job;
    job.input_path = clips().pq;
    job.output_path = dir.filePath("cut.mp4");
    job.options =
        options(R"({"compress_enabled":false,"trim":{"enabled":true,"head_seconds":0.2}})");
    ASSERT_EQ(run_mode(job.options), RunMode::FastCut);
    job.duration = m.duration;
    job.ffmpeg = real_ffmpeg();
    job.media = &m;
    ASSERT_TRUE(run_encode(job).ok);
    const QJsonObject source = video_stream(clips().pq);
    const QJsonObject v = video_stream(job.output_path);
    for (const char* key :
         {"codec_name", "pix_fmt", "color_transfer", "color_primaries", "color_space"}) {
        EXPECT_EQ(v.value(key).toString(), source.value(key).toString()) << key;
    }
    EXPECT_EQ(v.value("color_transfer").toString(), "smpte2084");
}

// A copy of the MP4 at `from` with `boxes` appended to its first sample entry (the video's,
// the only track): the sizes of the boxes that hold it grow by as much. The media data comes
// before the index in an MP4 that ffmpeg writes, so no chunk offset moves.
bool with_sample_entry_boxes(const QString& from, const QString& to, const QByteArray& boxes) {
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly)) {
        return false;
    }
    QByteArray data = in.readAll();
    const auto size_at = [&data](qsizetype at) {
        return qFromBigEndian<quint32>(reinterpret_cast<const uchar*>(data.constData() + at));
    };
    const auto grow = [&data, &size_at, &boxes](qsizetype at) {
        qToBigEndian<quint32>(size_at(at) + static_cast<quint32>(boxes.size()),
                              reinterpret_cast<uchar*>(data.data() + at));
    };
    std::vector<qsizetype> parents;
    qsizetype from_at = 0;
    qsizetype end = data.size();
    for (const char* name : {"moov", "trak", "mdia", "minf", "stbl", "stsd"}) {
        qsizetype at = from_at;
        while (at + 8 <= end && data.mid(at + 4, 4) != name) {
            at += size_at(at);
        }
        if (at + 8 > end || data.mid(at + 4, 4) != name) {
            return false;
        }
        parents.push_back(at);
        // stsd has a version, flags and an entry count before its entries.
        from_at = at + (QByteArray(name) == "stsd" ? 16 : 8);
        end = at + size_at(at);
    }
    const qsizetype entry = from_at;
    const qsizetype entry_end = entry + size_at(entry);
    data.insert(entry_end, boxes);
    for (const qsizetype at : parents) {
        grow(at);
    }
    grow(entry);
    QFile out(to);
    return out.open(QIODevice::WriteOnly) && out.write(data) == data.size();
}

QByteArray box(const char* type, const QByteArray& payload) {
    QByteArray b(4, '\0');
    qToBigEndian<quint32>(static_cast<quint32>(8 + payload.size()),
                          reinterpret_cast<uchar*>(b.data()));
    return b + type + payload;
}

// The 24-byte Dolby Vision decoder configuration record of a dvvC box.
QByteArray dovi_record(int profile, int level, int compatibility) {
    QByteArray r(24, '\0');
    r[0] = 1;  // version 1.0
    r[2] = static_cast<char>((profile << 1) | (level >> 5));
    r[3] = static_cast<char>(((level & 31) << 3) | (1 << 2) | 1);  // RPU and base layer present
    r[4] = static_cast<char>(compatibility << 4);
    return r;
}

QByteArray u16s(std::initializer_list<int> values) {
    QByteArray out;
    for (const int v : values) {
        out.append(static_cast<char>(v >> 8)).append(static_cast<char>(v & 0xff));
    }
    return out;
}

struct DolbyCase {
    const char* name;
    bool hlg_clip;
    int profile;
    int compatibility;
    DynamicRange range;
    const char* patch;  // the output and what becomes of the picture
    HdrAction action;
};

void PrintTo(const DolbyCase& c, std::ostream* os) {
    *os << c.name;
}

class DolbyVisionTest : public testing::TestWithParam<DolbyCase> {
protected:
    QTemporaryDir dir_;
};

// A phone's and a streaming service's Dolby Vision: the real ffmpeg reads the record, the
// program decides from it, and the plan is what the encode's command does.
TEST_P(DolbyVisionTest, TheRecordDecidesWhatTheBaseLayerIs) {
    const DolbyCase& c = GetParam();
    const QString path = dir_.filePath("dv.mp4");
    ASSERT_TRUE(with_sample_entry_boxes(c.hlg_clip ? clips().hlg : clips().pq, path,
                                        box("dvvC", dovi_record(c.profile, 6, c.compatibility))));
    const MediaInfo m = probe_media(path, real_ffmpeg());
    ASSERT_TRUE(m.colour.dolby_vision.has_value());
    EXPECT_EQ(*m.colour.dolby_vision,
              (DolbyVisionConfig{c.profile, 6, c.compatibility, true, false, true}));
    EXPECT_EQ(dynamic_range(m.colour), c.range);
    const BatchOptions o = options(c.patch);
    const HdrPlan plan = plan_hdr(m.colour, o);
    EXPECT_EQ(plan.action, c.action);
    EXPECT_TRUE(plan.dolby_vision_dropped);
    const QStringList cmd = build_args_with(path, dir_.filePath("out.mp4"), o, m.duration,
                                            real_ffmpeg(), HwChoice{}, {}, &m)
                                .cmd;
    // An 8-bit build of x265 takes the picture to SDR as well.
    const bool kept = c.action == HdrAction::Keep && clips().ten_bit;
    EXPECT_EQ(cmd.join(u' ').contains(QLatin1String("tonemap=")), !kept);
    EXPECT_EQ(cmd.contains(QLatin1String("yuv420p10le")), kept);
}

INSTANTIATE_TEST_SUITE_P(Profiles, DolbyVisionTest,
                         testing::Values(DolbyCase{"p84_phone_h264", true, 8, 4, DynamicRange::Hlg,
                                                   "{}", HdrAction::ToneMap},
                                         DolbyCase{"p84_phone_hevc", true, 8, 4, DynamicRange::Hlg,
                                                   R"({"preset":"hevc"})", HdrAction::Keep},
                                         DolbyCase{"p81_stream_h264", false, 8, 1, DynamicRange::Pq,
                                                   "{}", HdrAction::ToneMap},
                                         DolbyCase{"p76_bluray_hevc", false, 7, 6, DynamicRange::Pq,
                                                   R"({"preset":"hevc"})", HdrAction::Keep}));

// Dolby Vision through the whole encode to 8-bit H.264: a phone's clip (HLG-tagged, record
// 8.4) and a stream with no colour tags at all (record 8.1, whose base layer is HDR10): both
// tone-mapped and tagged BT.709, the record gone, the colours the reference's.
TEST(DolbyVisionEncode, BecomesSdrTaggedOrNot) {
    struct Case {
        const QString& clip;
        int compatibility;
        const char* transfer;
    };
    for (const Case& c :
         {Case{clips().hlg, 4, "arib-std-b67"}, Case{clips().untagged_pq, 1, "smpte2084"}}) {
        SCOPED_TRACE(c.transfer);
        QTemporaryDir dir;
        const QString path = dir.filePath("dv.mp4");
        ASSERT_TRUE(
            with_sample_entry_boxes(c.clip, path, box("dvvC", dovi_record(8, 4, c.compatibility))));
        const MediaInfo m = probe_media(path, real_ffmpeg());
        ASSERT_NE(dynamic_range(m.colour), DynamicRange::Sdr);
        EncodeJob job;
        job.input_path = path;
        job.output_path = dir.filePath("out.mp4");
        job.options = options("{}");
        job.duration = m.duration;
        job.ffmpeg = real_ffmpeg();
        job.media = &m;
        ASSERT_TRUE(run_encode(job).ok);
        const QJsonObject v = video_stream(job.output_path);
        EXPECT_EQ(v.value("pix_fmt").toString(), "yuv420p");
        EXPECT_EQ(v.value("color_transfer").toString(), "bt709");
        EXPECT_TRUE(v.value("side_data_list").toArray().isEmpty());
        // The reference is told the source's colours: the untagged stream's frames say none.
        const double diff = mean_difference(rgb_frame(path, reference_sdr(c.transfer)),
                                            rgb_frame(job.output_path, {}));
        EXPECT_LT(diff, SDR_BOUND);
    }
}

// HDR10 whose MP4 carries the mastering display and light levels in its own boxes (mdcv,
// clli): the probe reads them there, and the kept HDR output carries them on.
TEST(HdrProbe, TheContainersMasteringBoxesReachTheOutput) {
    QTemporaryDir dir;
    const QString path = dir.filePath("boxes.mp4");
    QByteArray mdcv = u16s({13250, 34500, 7500, 3000, 34000, 16000, 15635, 16450});
    mdcv += QByteArray::fromHex("00989680");  // 1000 cd/m²
    mdcv += QByteArray::fromHex("00000032");  // 0.005 cd/m²
    ASSERT_TRUE(with_sample_entry_boxes(clips().hlg, path,
                                        box("mdcv", mdcv) + box("clli", u16s({600, 250}))));
    const MediaInfo m = probe_media(path, real_ffmpeg());
    ASSERT_TRUE(m.colour.mastering.has_value());
    EXPECT_EQ(x265_master_display(*m.colour.mastering),
              "G(13250,34500)B(7500,3000)R(34000,16000)WP(15635,16450)L(10000000,50)");
    ASSERT_TRUE(m.colour.light.has_value());
    EXPECT_EQ(x265_max_cll(*m.colour.light), "600,250");
    EncodeJob job;
    job.input_path = path;
    job.output_path = dir.filePath("out.mkv");
    job.options = options(R"({"preset":"hevc","format":"mkv"})");
    job.duration = m.duration;
    job.ffmpeg = real_ffmpeg();
    job.media = &m;
    ASSERT_TRUE(run_encode(job).ok);
    const auto side = first_frame_side_data(job.output_path);
    if (!clips().ten_bit) {
        // An x265 of 8 bits only cannot keep HDR: the picture is tone-mapped, and an SDR output
        // carries neither an HDR transfer nor the source's mastering metadata.
        const auto v = video_stream(job.output_path);
        EXPECT_EQ(v.value("pix_fmt").toString(), "yuv420p");
        EXPECT_EQ(v.value("color_transfer").toString(), "bt709");
        EXPECT_FALSE(side.contains("Mastering display metadata"));
        EXPECT_FALSE(side.contains("Content light level metadata"));
        return;
    }
    EXPECT_EQ(side.value("Mastering display metadata").value("min_luminance").toString(),
              "50/10000");
    EXPECT_EQ(side.value("Content light level metadata").value("max_content").toInt(), 600);
    EXPECT_EQ(video_stream(job.output_path).value("color_transfer").toString(), "arib-std-b67");
}

// The size estimate's samples go through the encode's own chain: tone-mapped for H.264, 10-bit
// with the metadata for H.265; and the measurement runs on an HDR source.
TEST(HdrSamples, MeasuredThroughTheEncodesOwnChain) {
    MediaInfo m = probe_media(clips().pq, real_ffmpeg());
    ASSERT_EQ(dynamic_range(m.colour), DynamicRange::Pq);
    m.colour.mastering =
        MasteringDisplay{34000, 16000, 13250, 34500, 7500, 3000, 15635, 16450, 10000000, 1};
    for (const char* patch : {"{}", R"({"preset":"hevc"})"}) {
        SCOPED_TRACE(patch);
        const BatchOptions o = options(patch);
        const HdrVideoArgs hdr =
            hdr_video_args(&m, o, encoder_takes_ten_bit(real_ffmpeg(), effective_video_codec(o)));
        const QStringList encode =
            build_args_with(clips().pq, "out.mp4", o, m.duration, real_ffmpeg(), HwChoice{}, {}, &m)
                .cmd;
        const QStringList samples = build_sample_set_args(clips().pq, o, {{0.0, 0.5}}, 100.0,
                                                          real_ffmpeg(), HwChoice{}, {}, false, &m);
        for (const QStringList* cmd : {&encode, &samples}) {
            const QString joined = cmd->join(u' ');
            EXPECT_EQ(joined.contains(tone_map_filter(m.colour)), hdr.action == HdrAction::ToneMap);
            EXPECT_TRUE(joined.contains(QStringLiteral("-pix_fmt ") + hdr.pix_fmt));
            EXPECT_TRUE(joined.contains(hdr.tags.join(u' ')));
            EXPECT_EQ(joined.contains(QLatin1String("master-display=")),
                      hdr.action == HdrAction::Keep);
        }
        const std::atomic<bool> cancel{false};
        std::optional<Failure> why;
        const auto measured = measure_output_size(real_ffmpeg(), clips().pq, m, o, cancel, &why);
        ASSERT_TRUE(measured.has_value()) << test::words_of(why).toStdString();
        EXPECT_GT(measured->video_bytes, 0);
    }
}

// "智能画质" measures what the encode makes: an HDR source's quality samples are tone-mapped for
// H.264, and compared with the source taken through the same chain, so the score is the SDR
// picture's. Measured on the PQ clip at CRF 23: SSIM 0.982; against the untouched HDR
// source instead, the same encode scores 0.746.
TEST(HdrSamples, QualityIsMeasuredOnTheToneMappedPicture) {
    QTemporaryDir work;
    QualityProbeJob job;
    job.ffmpeg = real_ffmpeg();
    job.input_path = clips().pq;
    job.media = probe_media(clips().pq, real_ffmpeg());
    job.options = options("{}");
    job.metric = QualityMetric::Ssim;
    job.work_dir = work.path();
    const QStringList sample = build_sample_args(clips().pq, "s.mp4", job.options, {0.0, 0.5},
                                                 real_ffmpeg(), HwChoice{}, &job.media)
                                   .cmd;
    EXPECT_TRUE(picture_filter_of(sample).contains(tone_map_filter(job.media.colour)));
    std::optional<Failure> why;
    const auto score = measure_quality(job, 23, &why);
    ASSERT_TRUE(score.has_value()) << test::words_of(why).toStdString();
    std::cout << "SSIM of the tone-mapped samples: " << *score << "\n";
    EXPECT_GT(*score, 0.95);
    EXPECT_LE(*score, 1.0);
}

// Whether an encoder takes 10-bit pictures is read from ffmpeg's own help, and agrees with what
// its x265 made of the clips.
TEST(HdrEncoders, TenBitAsThisFfmpegWasBuilt) {
    EXPECT_EQ(encoder_takes_ten_bit(real_ffmpeg(), QStringLiteral("libx265")), clips().ten_bit);
    EXPECT_FALSE(encoder_takes_ten_bit(real_ffmpeg(), QStringLiteral("no_such_encoder")));
    EXPECT_FALSE(
        encoder_takes_ten_bit(QStringLiteral("/nonexistent/ffmpeg"), QStringLiteral("libx265")));
    EXPECT_TRUE(ten_bit_in_encoder_help(
        "Encoder libx265 [libx265 H.265 / HEVC]:\n"
        "    Supported pixel formats: yuv420p yuvj420p yuv422p gbrp yuv420p10le yuv422p10le\n"));
    EXPECT_FALSE(ten_bit_in_encoder_help(
        "Encoder libx265 [libx265 H.265 / HEVC]:\n"
        "    Supported pixel formats: yuv420p yuvj420p yuv422p yuvj422p yuv444p gbrp gray\n"
        "libx265 AVOptions:\n  -x265-params yuv420p10le\n"));
    EXPECT_FALSE(ten_bit_in_encoder_help("Codec 'x' is not recognized by FFmpeg."));
    // The Windows build's lines end in "\r\n", the 10-bit format last on SVT-AV1's.
    EXPECT_TRUE(
        ten_bit_in_encoder_help("Encoder libsvtav1 [SVT-AV1]:\r\n"
                                "    Supported pixel formats: yuv420p yuv420p10le\r\n"
                                "libsvtav1 AVOptions:\r\n"));
}

// A hardware encode of an HDR source: H.264 stays on the hardware encoder with the frames in
// system memory for the software tone mapping; H.265 kept HDR goes to x265, the one encoder
// here that writes the mastering metadata.
TEST(HdrHardware, ToneMappingAndKeptHdrLeaveTheGpuFrames) {
    const MediaInfo m = probe_media(clips().pq, real_ffmpeg());
    ASSERT_EQ(dynamic_range(m.colour), DynamicRange::Pq);
    const HwChoice nvenc{QStringLiteral("h264_nvenc"), QStringLiteral("hevc_cuvid"), true, true};
    const QStringList h264 = build_args_with(clips().pq, "out.mp4", options("{}"), m.duration,
                                             real_ffmpeg(), nvenc, {}, &m)
                                 .cmd;
    EXPECT_TRUE(h264.contains("h264_nvenc"));
    EXPECT_FALSE(h264.contains("-hwaccel_output_format"));
    EXPECT_FALSE(h264.join(u' ').contains(QLatin1String("scale_cuda")));
    EXPECT_TRUE(h264.join(u' ').contains(tone_map_filter(m.colour)));
    const QStringList hevc = build_args_with(clips().pq, "out.mp4", options(R"({"preset":"hevc"})"),
                                             m.duration, real_ffmpeg(), nvenc, {}, &m)
                                 .cmd;
    // Kept HDR goes to x265; with an 8-bit x265 the picture is tone-mapped and the hardware
    // HEVC encoder may take it like any SDR one.
    EXPECT_EQ(hevc.contains("libx265"), clips().ten_bit);
    EXPECT_EQ(hevc.contains("hevc_nvenc"), !clips().ten_bit);
    EXPECT_EQ(hevc.contains("yuv420p10le"), clips().ten_bit);
    EXPECT_EQ(hevc.join(u' ').contains(tone_map_filter(m.colour)), !clips().ten_bit);
    EXPECT_FALSE(hevc.contains("-hwaccel_output_format"));
    // An SDR source keeps every hardware feature it had.
    const MediaInfo sdr = probe_media(test::clips().clip, real_ffmpeg());
    const QStringList plain = build_args_with(test::clips().clip, "out.mp4", options("{}"),
                                              sdr.duration, real_ffmpeg(), nvenc, {}, &sdr)
                                  .cmd;
    EXPECT_TRUE(plain.contains("-hwaccel_output_format"));
    EXPECT_FALSE(plain.join(u' ').contains(QLatin1String("tonemap")));
}

}  // namespace
}  // namespace torvix
