// A phone's clip through real encodes and fast cuts: each frame keeps its time, the output keeps
// when and where it was filmed and when the file was last changed, and the sound keeps its rate.
#include "core/settings_store.h"
#include "ffmpeg/encode_runner.h"
#include "ffmpeg/media_fixture.h"
#include "ffmpeg/probe.h"
#include "support/failure_words.h"
#include "support/options_doc.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

namespace torvix {
namespace {

using test::phone_clip;
using test::real_ffmpeg;

// Well under the clip's shortest frame spacing (a thirtieth of a second), so a frame moved to
// its neighbour's time, a dropped frame or an added one all show.
constexpr double TIME_TOLERANCE = 0.02;

struct PhoneCase {
    const char* name;
    const char* patch;
    const char* out_name;
    double kept_until;  // the cut's end: frames from here on are not in the output
    enum class Tags { All, Date, None } tags = Tags::All;  // what the container can carry
    bool frame_times = true;  // whether the container keeps each frame's own time
};

void PrintTo(const PhoneCase& c, std::ostream* os) {
    *os << c.name;
}

// Compression off with a tail cut: a stream copy of the first 1.5 s.
const char* const CUT_MP4 =
    R"({"compress_enabled":false,"trim":{"enabled":true,"head_enabled":false,"tail_seconds":0.5}})";
const char* const CUT_MOV = R"({"compress_enabled":false,"format":"mov",
    "trim":{"enabled":true,"head_enabled":false,"tail_seconds":0.5}})";
const char* const CUT_MKV = R"({"compress_enabled":false,"format":"mkv",
    "trim":{"enabled":true,"head_enabled":false,"tail_seconds":0.5}})";

class PhoneClipTest : public ::testing::TestWithParam<PhoneCase> {
protected:
    QTemporaryDir out_;
};

TEST_P(PhoneClipTest, KeepsFrameTimesDatesAndPlace) {
    const PhoneCase& c = GetParam();
    const QString in = phone_clip();
    const QString out = QDir(out_.path()).filePath(QString::fromUtf8(c.out_name));
    const BatchOptions o = options_from(deep_merge(default_settings(), Settings::parse(c.patch)));
    const EncodeResult r = run_encode({.input_path = in,
                                       .output_path = out,
                                       .options = o,
                                       .duration = 2.0,
                                       .ffmpeg = real_ffmpeg()});
    ASSERT_TRUE(r.ok) << test::error_of(r).value_or("").toStdString();

    // The same frames at the same times: nothing duplicated to make the rate constant. A
    // container may start the whole clip a little later (Matroska leaves room for the sound's
    // encoder delay), so times are measured from the first frame.
    QList<double> expected;
    for (const double t : test::frame_times(in)) {
        if (t < c.kept_until - TIME_TOLERANCE) {
            expected << t;
        }
    }
    ASSERT_GT(expected.size(), 30) << "the source clip is not as generated";
    const QList<double> times = test::frame_times(out);
    if (c.frame_times) {
        ASSERT_EQ(times.size(), expected.size());
    } else {
        ASSERT_GE(times.size(), expected.size());
    }
    for (qsizetype i = 0; c.frame_times && i < times.size(); ++i) {
        EXPECT_NEAR(times[i] - times[0], expected[i] - expected[0], TIME_TOLERANCE)
            << "frame " << i;
    }
    if (c.kept_until > 2) {
        EXPECT_NEAR(test::ffprobe(out).duration, test::ffprobe(in).duration, 0.1);
    }

    const QMap<QString, QString> tags = test::format_tags(out);
    if (c.tags != PhoneCase::Tags::None) {
        EXPECT_EQ(tags.value("creation_time"), test::PHONE_CREATION_TIME);
    }
    if (c.tags == PhoneCase::Tags::All) {
        EXPECT_EQ(tags.value("location"), test::PHONE_LOCATION);
        EXPECT_EQ(tags.value("com.apple.quicktime.make"), test::PHONE_MAKE);
        // The source container's brands describe that container, not this one.
        EXPECT_FALSE(tags.contains("compatible_brands") && out.endsWith(".mov") &&
                     tags.value("compatible_brands") != "qt  ")
            << tags.value("compatible_brands").toStdString();
    }
    EXPECT_EQ(QFileInfo(out).lastModified().toSecsSinceEpoch(), test::PHONE_MTIME);
}

INSTANTIATE_TEST_SUITE_P(
    RealFfmpeg, PhoneClipTest,
    ::testing::Values(
        PhoneCase{"encode_mp4", "{}", "out.mp4", 99},
        PhoneCase{"encode_mov", R"({"format":"mov"})", "out.mov", 99},
        PhoneCase{"encode_mkv", R"({"format":"mkv"})", "out.mkv", 99},
        PhoneCase{"encode_webm", R"({"format":"webm"})", "out.webm", 99, PhoneCase::Tags::Date},
        // AVI has one constant rate and no presentation times: a variable rate becomes that
        // rate, with repeated frames, and the length holds. It keeps no tags: the date lives
        // on in the file's modification time.
        PhoneCase{"encode_avi", R"({"format":"avi"})", "out.avi", 99, PhoneCase::Tags::None, false},
        PhoneCase{"fast_cut_mp4", CUT_MP4, "cut.mp4", 1.5},
        PhoneCase{"fast_cut_mov", CUT_MOV, "cut.mov", 1.5},
        PhoneCase{"fast_cut_mkv", CUT_MKV, "cut.mkv", 1.5}),
    [](const auto& info) { return std::string(info.param.name); });

// The sound's sample rate through a real encode: a camera's or a phone's 48 kHz stays 48 kHz, and
// only a rate the codec cannot carry changes (AAC goes up to 96 kHz; Opus always runs at 48 kHz).
struct SoundRateCase {
    const char* name;
    int source_hz;
    const char* patch;
    int output_hz;
};

void PrintTo(const SoundRateCase& c, std::ostream* os) {
    *os << c.name;
}

class SoundRateTest : public ::testing::TestWithParam<SoundRateCase> {
protected:
    QTemporaryDir dir_;
};

TEST_P(SoundRateTest, KeepsTheSourceRateWhereTheCodecCarriesIt) {
    const SoundRateCase& c = GetParam();
    // Uncompressed sound in Matroska carries any rate into the encode.
    const QString in = QDir(dir_.path()).filePath("in.mkv");
    ASSERT_EQ(test::run_program(
                  real_ffmpeg(),
                  {"-v", "error", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=10:duration=1",
                   "-f", "lavfi", "-i",
                   QStringLiteral("sine=frequency=440:sample_rate=%1:duration=1").arg(c.source_hz),
                   "-c:v", "libx264", "-c:a", "pcm_s16le", in}),
              0);
    ASSERT_EQ(probe_media(in, real_ffmpeg()).sample_rate, c.source_hz);
    const BatchOptions o = options_from(deep_merge(default_settings(), Settings::parse(c.patch)));
    const QString out = QDir(dir_.path()).filePath("out." + output_ext(o));
    const EncodeResult r = run_encode({.input_path = in,
                                       .output_path = out,
                                       .options = o,
                                       .duration = 1.0,
                                       .ffmpeg = real_ffmpeg()});
    ASSERT_TRUE(r.ok) << test::error_of(r).value_or("").toStdString();
    EXPECT_EQ(probe_media(out, real_ffmpeg()).sample_rate, c.output_hz);
}

INSTANTIATE_TEST_SUITE_P(
    RealFfmpeg, SoundRateTest,
    ::testing::Values(SoundRateCase{"phone_48k_mp4", 48000, "{}", 48000},
                      SoundRateCase{"cd_44k_mov", 44100, R"({"format":"mov"})", 44100},
                      SoundRateCase{"camera_48k_avi", 48000, R"({"format":"avi"})", 48000},
                      SoundRateCase{"studio_96k_mkv", 96000, R"({"format":"mkv"})", 96000},
                      SoundRateCase{"voice_22k_mp4", 22050, "{}", 22050},
                      SoundRateCase{"past_aac_192k_mp4", 192000, "{}", 96000},
                      SoundRateCase{"webm_opus_44k", 44100, R"({"format":"webm"})", 48000}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace torvix
