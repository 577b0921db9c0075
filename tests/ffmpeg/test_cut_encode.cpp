// A file's own cuts through real encodes: a stretch taken out of the middle (a cold open's
// opening) leaves the rest in step and in its own frame timing, and a fast cut, which cannot
// take it out, leaves it in.
#include "core/settings_store.h"
#include "ffmpeg/encode_runner.h"
#include "ffmpeg/media_fixture.h"
#include "support/failure_words.h"
#include "support/options_doc.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <tuple>
#include <utility>

namespace torvix {
namespace {

using test::real_ffmpeg;
using test::real_ffprobe;

// 3 s at 25 fps with sound all through: blue, then red from 1 s (the stretch to take out), then
// green from 2 s.
constexpr double CLIP_SECONDS = 3.0;
constexpr double RED_FROM = 1.0;
constexpr double RED_UNTIL = 2.0;

const QString& colour_clip() {
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString out = QDir(dir.path()).filePath(QStringLiteral("cold_open.mp4"));
        const int rc = test::run_program(
            real_ffmpeg(), {"-y",
                            "-hide_banner",
                            "-loglevel",
                            "error",
                            "-f",
                            "lavfi",
                            "-i",
                            "color=c=blue:s=320x240:r=25:d=3,"
                            "drawbox=x=0:y=0:w=iw:h=ih:color=red:t=fill:enable='between(t,1,2)',"
                            "drawbox=x=0:y=0:w=iw:h=ih:color=green:t=fill:enable='gte(t,2)'",
                            "-f",
                            "lavfi",
                            "-i",
                            "sine=frequency=440:duration=3",
                            "-c:v",
                            "libx264",
                            "-preset",
                            "ultrafast",
                            "-pix_fmt",
                            "yuv420p",
                            "-c:a",
                            "aac",
                            "-shortest",
                            out});
        EXPECT_EQ(rc, 0) << "cannot make the cold-open clip";
        return out;
    }();
    return path;
}

enum class Hue { Red, Green, Blue, Other };

// Each frame's colour, from its picture averaged down to one pixel.
QList<Hue> frame_hues(const QString& path) {
    QProcess p;
    p.start(real_ffmpeg(),
            {"-hide_banner", "-loglevel", "error", "-i", path, "-vf", "scale=1:1", "-fps_mode",
             "passthrough", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"});
    EXPECT_TRUE(p.waitForFinished(60000));
    const QByteArray raw = p.readAllStandardOutput();
    QList<Hue> out;
    for (qsizetype i = 0; i + 2 < raw.size(); i += 3) {
        const int r = static_cast<unsigned char>(raw[i]);
        const int g = static_cast<unsigned char>(raw[i + 1]);
        const int b = static_cast<unsigned char>(raw[i + 2]);
        if (r > 150 && g < 80 && b < 80) {
            out << Hue::Red;
        } else if (g > 80 && r < 80 && b < 80) {
            out << Hue::Green;
        } else if (b > 150 && r < 80 && g < 80) {
            out << Hue::Blue;
        } else {
            out << Hue::Other;
        }
    }
    return out;
}

// Where each stream ends ("video" and "audio"): its last packet's time plus that packet's
// length, which every container gives (Matroska keeps no stream durations).
QMap<QString, double> stream_durations(const QString& path) {
    QMap<QString, double> out;
    for (const auto& [name, sel] : {std::pair{"video", "v:0"}, std::pair{"audio", "a:0"}}) {
        QProcess p;
        p.start(real_ffprobe(), {"-v", "error", "-select_streams", sel, "-show_entries",
                                 "packet=pts_time,duration_time", "-of", "csv=p=0", path});
        EXPECT_TRUE(p.waitForFinished(60000));
        for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split(u'\n')) {
            const QStringList f = line.trimmed().split(u',');
            if (f.size() >= 2) {
                const double end = f[0].toDouble() + f[1].toDouble();
                out[QString::fromLatin1(name)] =
                    std::max(out.value(QString::fromLatin1(name)), end);
            }
        }
    }
    return out;
}

struct MiddleCase {
    const char* name;
    const char* patch;
    const char* out_name;
    FileCuts cuts;
    double kept;  // the kept total
    Hue last;     // the last frame's colour
};

void PrintTo(const MiddleCase& c, std::ostream* os) {
    *os << c.name;
}

constexpr double FRAME = 1.0 / 25.0;

class MiddleCutTest : public ::testing::TestWithParam<MiddleCase> {
protected:
    QTemporaryDir out_;
};

TEST_P(MiddleCutTest, TakesTheStretchOutAndKeepsTheRestInStep) {
    const MiddleCase& c = GetParam();
    BatchOptions o = options_from(deep_merge(default_settings(), Settings::parse(c.patch)));
    o.encode.own_cuts = c.cuts;
    const QString out = QDir(out_.path()).filePath(QString::fromUtf8(c.out_name));
    const EncodeResult r = run_encode({.input_path = colour_clip(),
                                       .output_path = out,
                                       .options = o,
                                       .duration = CLIP_SECONDS,
                                       .ffmpeg = real_ffmpeg()});
    ASSERT_TRUE(r.ok) << test::error_of(r).value_or("").toStdString();

    EXPECT_NEAR(test::ffprobe(out).duration, c.kept, 2.5 * FRAME);
    const QMap<QString, double> streams = stream_durations(out);
    ASSERT_TRUE(streams.contains("video") && streams.contains("audio"));
    EXPECT_NEAR(streams["video"], c.kept, 2.5 * FRAME);
    // Sound and picture end together: neither kept the removed stretch.
    EXPECT_NEAR(streams["audio"], streams["video"], 2.5 * FRAME);

    const QList<Hue> hues = frame_hues(out);
    EXPECT_NEAR(hues.size(), c.kept * 25.0, 1.5);
    EXPECT_EQ(hues.count(Hue::Red), 0) << "a frame of the removed stretch is in the output";
    ASSERT_FALSE(hues.isEmpty());
    EXPECT_EQ(hues.first(), Hue::Blue);
    EXPECT_EQ(hues.last(), c.last);
    // The time before the opening, then the time after it, as they were.
    EXPECT_NEAR(hues.count(Hue::Blue), RED_FROM * 25.0, 1.5);
}

INSTANTIATE_TEST_SUITE_P(
    RealFfmpeg, MiddleCutTest,
    ::testing::Values(
        MiddleCase{"mp4_opening", "{}", "out.mp4", FileCuts{Segment{RED_FROM, RED_UNTIL}, {}}, 2.0,
                   Hue::Green},
        MiddleCase{"mkv_opening_and_ending", R"({"format":"mkv"})", "out.mkv",
                   FileCuts{Segment{RED_FROM, RED_UNTIL}, 2.6}, 1.6, Hue::Green},
        // Scaled in the same graph as the cut.
        MiddleCase{"mp4_resized",
                   R"({"resolution":{"enabled":true,"value":"CustomW","custom":160}})", "small.mp4",
                   FileCuts{Segment{RED_FROM, RED_UNTIL}, {}}, 2.0, Hue::Green}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MiddleCut, VariableFrameRateKeepsEachFramesSpacing) {
    // The phone clip: 30 fps for its first second, 10 fps after. Cut from between its frames.
    QTemporaryDir dir;
    BatchOptions o;
    o.encode.own_cuts = FileCuts{Segment{0.483, 1.25}, {}};
    const QString out = QDir(dir.path()).filePath("phone.mp4");
    const EncodeResult r = run_encode({.input_path = test::phone_clip(),
                                       .output_path = out,
                                       .options = o,
                                       .duration = 2.0,
                                       .ffmpeg = real_ffmpeg()});
    ASSERT_TRUE(r.ok) << test::error_of(r).value_or("").toStdString();

    // 15 frames (0 to 0.467 s) a thirtieth apart, then 7 (1.3 to 1.9 s) a tenth apart: no frame
    // repeated to make the rate constant.
    const QList<double> t = test::frame_times(out);
    ASSERT_EQ(t.size(), 22);
    for (int i = 1; i < 15; ++i) {
        EXPECT_NEAR(t[i] - t[i - 1], 1.0 / 30.0, 0.01) << "frame " << i;
    }
    for (int i = 16; i < 22; ++i) {
        EXPECT_NEAR(t[i] - t[i - 1], 0.1, 0.01) << "frame " << i;
    }
    EXPECT_GT(t[15], t[14]);
}

TEST(MiddleCut, SilentRotatedAndTenBitSourcesKeepTheirPictureRules) {
    // 1 s at 5 fps (frames at 0, 0.2, …, 0.8 s) without sound: the stretch [0.3, 0.7) holds the
    // frames at 0.4 and 0.6.
    QTemporaryDir dir;
    BatchOptions o;
    o.encode.own_cuts = FileCuts{Segment{0.3, 0.7}, std::nullopt};
    for (const auto& [clip, w, h] : {std::tuple{test::size_clips().portrait, 540, 960},
                                     std::tuple{test::size_clips().ten_bit, 320, 180}}) {
        SCOPED_TRACE(clip.toStdString());
        const QString out = QDir(dir.path()).filePath(QFileInfo(clip).fileName());
        const EncodeResult r = run_encode({.input_path = clip,
                                           .output_path = out,
                                           .options = o,
                                           .duration = 1.0,
                                           .ffmpeg = real_ffmpeg()});
        ASSERT_TRUE(r.ok) << test::error_of(r).value_or("").toStdString();
        const auto v = test::ffprobe(out).first("video");
        ASSERT_TRUE(v.has_value());
        EXPECT_EQ(v->width, w);
        EXPECT_EQ(v->height, h);
        EXPECT_EQ(v->rotation, "") << "turned upright once, not again by a player";
        EXPECT_FALSE(test::ffprobe(out).first("audio").has_value());
        const QList<double> t = test::frame_times(out);
        ASSERT_EQ(t.size(), 3);
        EXPECT_NEAR(t[1] - t[0], 0.2, 0.01);
    }
}

TEST(FastCutWithOwnCuts, LeavesTheMiddleOpeningAndCutsTheEnding) {
    QTemporaryDir dir;
    BatchOptions o;
    o.encode.compress = false;
    o.encode.own_cuts = FileCuts{Segment{RED_FROM, RED_UNTIL}, 2.6};
    ASSERT_EQ(run_mode(o), RunMode::FastCut);
    const QString out = QDir(dir.path()).filePath("cut.mp4");
    const EncodeResult r = run_encode({.input_path = colour_clip(),
                                       .output_path = out,
                                       .options = o,
                                       .duration = CLIP_SECONDS,
                                       .ffmpeg = real_ffmpeg()});
    ASSERT_TRUE(r.ok) << test::error_of(r).value_or("").toStdString();
    EXPECT_NEAR(test::ffprobe(out).duration, 2.6, 3 * FRAME);
    EXPECT_NEAR(frame_hues(out).count(Hue::Red), 25, 1.5);
}

}  // namespace
}  // namespace torvix
