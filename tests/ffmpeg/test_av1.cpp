// The AV1 preset: SVT-AV1 on the real ffmpeg into every container that holds AV1, each output
// decoded again by dav1d; the commands it makes (the mapped quality, one pass at a rate, the
// containers it refuses); and the runner ending an ffmpeg that hangs after its output failed.
#include "core/av1.h"
#include "core/profiles.h"
#include "core/settings_store.h"
#include "ffmpeg/command_builder.h"
#include "ffmpeg/encode_runner.h"
#include "ffmpeg/ffmpeg_error.h"
#include "ffmpeg/media_fixture.h"
#include "support/failure_words.h"
#include "support/options_doc.h"
#include "support/temp_app.h"
#include "table/log_text.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

namespace torvix {
namespace {

using test::clips;
using test::real_ffmpeg;

BatchOptions settings(const char* patch) {
    return options_from(deep_merge(default_settings(), Settings::parse(patch)));
}

// The value after `flag` in a command, or nothing.
std::optional<QString> value_of(const QStringList& cmd, const char* flag) {
    const qsizetype i = cmd.indexOf(QLatin1String(flag));
    if (i < 0 || i + 1 >= cmd.size()) {
        return std::nullopt;
    }
    return cmd.at(i + 1);
}

// dav1d decodes the whole file, stopping at the first error (-xerror): exit 0 and not a word at
// the error level means every frame decoded.
struct Decoded {
    int exit_code = -1;
    QString errors;
    int frames = 0;
};
Decoded decode_with_dav1d(const QString& path) {
    QProcess p;
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.start(real_ffmpeg(), {"-hide_banner", "-nostdin", "-v", "error", "-xerror", "-c:v",
                            "libdav1d", "-i", path, "-map", "0:v", "-f", "framecrc", "-"});
    Decoded d;
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        return d;
    }
    d.exit_code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    d.errors = QString::fromUtf8(p.readAllStandardError()).trimmed();
    for (const QByteArray& line : p.readAllStandardOutput().split('\n')) {
        if (!line.isEmpty() && !line.startsWith('#')) {
            ++d.frames;
        }
    }
    return d;
}

struct Av1Case {
    const char* name;
    const char* patch;
    bool subtitled;  // the source with a text subtitle track, else the plain clip
    const char* out_name;
    const char* acodec;
    const char* scodec;  // "" when the output has no subtitle
    double kept;
};

void PrintTo(const Av1Case& c, std::ostream* os) {
    *os << c.name;
}

class Av1Encode : public ::testing::TestWithParam<Av1Case> {
protected:
    QTemporaryDir out_;
};

TEST_P(Av1Encode, WritesAv1ThatDav1dDecodesWithoutError) {
    const Av1Case& c = GetParam();
    const QString in = c.subtitled ? clips().subtitled : clips().clip;
    const QString out = QDir(out_.path()).filePath(QString::fromUtf8(c.out_name));
    const BatchOptions o = settings(c.patch);
    ASSERT_TRUE(av1_preset(o));
    QStringList log;
    const EncodeResult r = run_encode({.input_path = in,
                                       .output_path = out,
                                       .options = o,
                                       .duration = 2.0,
                                       .log = [&](const LogEntry& e) { log << log_entry_text(e); },
                                       .ffmpeg = real_ffmpeg()});
    ASSERT_TRUE(r.ok) << test::error_of(r).value_or("").toStdString()
                      << log.join('\n').toStdString();
    // SVT-AV1's settings and summary stay out of the error lines.
    EXPECT_TRUE(log.isEmpty()) << log.join('\n').toStdString();

    const test::FileInfo probe = test::ffprobe(out);
    EXPECT_NEAR(probe.duration, c.kept, 0.25);
    const auto v = probe.first("video");
    ASSERT_TRUE(v.has_value());
    EXPECT_EQ(v->codec, "av1");
    EXPECT_EQ(v->width, 320);
    EXPECT_EQ(v->height, 240);
    const auto a = probe.first("audio");
    ASSERT_TRUE(a.has_value());
    EXPECT_EQ(a->codec, c.acodec);
    const auto s = probe.first("subtitle");
    if (*c.scodec == '\0') {
        EXPECT_FALSE(s.has_value());
    } else {
        ASSERT_TRUE(s.has_value());
        EXPECT_EQ(s->codec, c.scodec);
    }

    const Decoded d = decode_with_dav1d(out);
    EXPECT_EQ(d.exit_code, 0) << d.errors.toStdString();
    EXPECT_EQ(d.errors, QString());
    // 25 frames a second (the clips' rate), every one of them decoded.
    EXPECT_NEAR(d.frames, c.kept * 25.0, 1.0);
}

INSTANTIATE_TEST_SUITE_P(
    RealFfmpeg, Av1Encode,
    ::testing::Values(
        Av1Case{"mp4", R"({"preset":"av1"})", false, "out.mp4", "aac", "", 2.0},
        Av1Case{"mkv", R"({"preset":"av1","format":"mkv"})", false, "out.mkv", "aac", "", 2.0},
        Av1Case{"webm", R"({"preset":"av1","format":"webm"})", false, "out.webm", "opus", "", 2.0},
        // Without the source's stream list ffmpeg picks the streams: the subtitle converted to
        // each container's text format.
        Av1Case{"mkv_subtitled", R"({"preset":"av1","format":"mkv"})", true, "sub.mkv", "aac",
                "ass", 2.0},
        Av1Case{"mp4_cut", R"({"preset":"av1","trim":{"enabled":true,"head_seconds":0.5,
                                "tail_seconds":0.5}})",
                false, "cut.mp4", "aac", "", 1.0},
        Av1Case{"webm_at_lowest_quality",
                R"({"preset":"av1","format":"webm","quality":{"override_enabled":true,"crf":34}})",
                false, "low.webm", "opus", "", 2.0}),
    [](const auto& info) { return std::string(info.param.name); });

// The command: SVT-AV1 at the table's speed, x264's keyframe distance and the mapped quality;
// held to a size, one pass at the rate; in MP4 no HEVC tag and no x264 options.
TEST(Av1Command, SvtAv1TakesTheMappedQualityOrOnePassAtARate) {
    const BatchOptions o = settings(R"({"preset":"av1"})");
    const QStringList cmd = build_args_with("in.mp4", "out.mp4", o, 10.0, "ffmpeg", {}).cmd;
    EXPECT_EQ(value_of(cmd, "-c:v"), "libsvtav1");
    EXPECT_EQ(value_of(cmd, "-preset"), QString::fromLatin1(selected_preset(o).preset));
    EXPECT_EQ(value_of(cmd, "-g"), QString::number(SVT_AV1_KEYINT));
    EXPECT_EQ(value_of(cmd, "-crf"), QString::number(svt_crf(selected_preset(o).crf)));
    EXPECT_EQ(value_of(cmd, "-c:a"), "aac");
    for (const char* absent : {"-tag:v", "-x264-params", "-profile:v", "-pass"}) {
        EXPECT_FALSE(cmd.contains(QLatin1String(absent))) << absent;
    }
    EXPECT_FALSE(two_pass_encoder(o, {}));

    RateControl rate;
    rate.video_bps = 250000;
    const QStringList held = build_args_with("in.mp4", "out.mp4", o, 10.0, "ffmpeg", {}, rate).cmd;
    EXPECT_EQ(value_of(held, "-b:v"), "250000");
    EXPECT_FALSE(held.contains("-crf"));
    EXPECT_FALSE(held.contains("-pass"));

    // The sample encodes that measure the size run the same encoder at the same quality.
    const QStringList samples =
        build_sample_set_args("in.mp4", o, {{1.0, 1.0}, {5.0, 1.0}}, 1000.0, "ffmpeg", {});
    EXPECT_EQ(value_of(samples, "-c:v"), "libsvtav1");
    EXPECT_EQ(value_of(samples, "-crf"), value_of(cmd, "-crf"));
    // Interleaved spans have no frame rate: SVT-AV1 is given a time base it accepts.
    EXPECT_EQ(value_of(samples, "-enc_time_base:v"), SVT_AV1_SAMPLE_TIME_BASE);
    EXPECT_FALSE(cmd.contains("-enc_time_base:v"));

    // A hardware AV1 encoder takes the hardware options, and its rate in one pass.
    const HwChoice nvenc{QStringLiteral("av1_nvenc"), {}, false, false};
    const QStringList hw =
        build_args_with("in.mp4", "out.webm", settings(R"({"preset":"av1","format":"webm"})"), 10.0,
                        "ffmpeg", nvenc)
            .cmd;
    EXPECT_EQ(value_of(hw, "-c:v"), "av1_nvenc");
    EXPECT_EQ(value_of(hw, "-cq"), "34");
    EXPECT_EQ(value_of(hw, "-c:a"), "libopus");
    EXPECT_FALSE(two_pass_encoder(o, nvenc));
}

// The mapped CRF climbs with the program's CRF over the whole scale, inside SVT-AV1's range,
// and passes its measured neighbours' values in between (no step backwards or out of line).
TEST(Av1Command, TheMappedCrfRisesWithTheProgramsScale) {
    int previous = 0;
    for (int crf = CRF_MIN; crf <= CRF_MAX; ++crf) {
        const int svt = svt_crf(crf);
        EXPECT_GT(svt, previous) << crf;
        EXPECT_GE(svt, 1);
        EXPECT_LE(svt, 63);
        const BatchOptions o = with_crf(settings(R"({"preset":"av1","format":"mkv"})"), crf);
        const QStringList cmd = build_args_with("in.mp4", "out.mkv", o, 10.0, "ffmpeg", {}).cmd;
        EXPECT_EQ(value_of(cmd, "-crf"), QString::number(svt)) << crf;
        previous = svt;
    }
    // Outside the scale (a hand-made value) it stays in SVT-AV1's range.
    EXPECT_EQ(svt_crf(-1000000), 1);
    EXPECT_EQ(svt_crf(2147483647), 63);
}

TEST(Av1Command, ContainersThatCannotHoldAv1) {
    // The settings document never pairs them: the recommended container takes over.
    for (const char* format : {"mov", "avi"}) {
        const QString patch = QStringLiteral(R"({"preset":"av1","format":"%1"})").arg(format);
        const BatchOptions o = settings(patch.toUtf8().constData());
        EXPECT_EQ(o.encode.format, "mp4") << format;
        EXPECT_EQ(o.encode.preset, "av1") << format;
    }
    for (const char* format : {"mp4", "mkv", "webm"}) {
        const QString patch = QStringLiteral(R"({"preset":"av1","format":"%1"})").arg(format);
        const BatchOptions o = settings(patch.toUtf8().constData());
        EXPECT_EQ(o.encode.format, QLatin1String(format));
        EXPECT_EQ(effective_video_codec(o), "libsvtav1") << format;
    }
    // Options made by hand: MOV is refused before ffmpeg starts (which would hang on it), AVI
    // stays what AVI means, an old player's MPEG-4.
    BatchOptions mov = settings(R"({"preset":"av1"})");
    mov.encode.format = QStringLiteral("mov");
    EXPECT_THROW(build_args_with("in.mp4", "out.mov", mov, 10.0, "ffmpeg", {}), FfmpegError);
    BatchOptions avi = settings(R"({"preset":"av1"})");
    avi.encode.format = QStringLiteral("avi");
    EXPECT_EQ(effective_video_codec(avi), "mpeg4");
    EXPECT_EQ(value_of(build_args_with("in.mp4", "out.avi", avi, 10.0, "ffmpeg", {}).cmd, "-c:v"),
              "mpeg4");
}

// ffmpeg 5.1 hangs in SVT-AV1's close after it could not write the output's header; the runner
// reads the failure and ends it instead of waiting for the stall limit. (A scripted stand-in: the
// program's own commands never make ffmpeg refuse its header.)
TEST(Av1Runner, AnOutputThatNeverStartedEndsTheHungChild) {
    test::ScopedEnv line("FAKE_HANG_LINE",
                         "Could not write header for output file #0 (incorrect "
                         "codec parameters ?): Invalid argument");
    QTemporaryDir dir;
    QStringList log;
    const EncodeResult r = run_encode({.input_path = clips().clip,
                                       .output_path = dir.filePath("out.mp4"),
                                       .options = settings(R"({"preset":"av1"})"),
                                       .duration = 2.0,
                                       .log = [&](const LogEntry& e) { log << log_entry_text(e); },
                                       .ffmpeg = test::fake_hanging_ffmpeg()});
    ASSERT_FALSE(r.ok);
    ASSERT_TRUE(r.failure.has_value());
    EXPECT_EQ(r.failure->kind, FailureKind::ExitCode);
    EXPECT_EQ(r.failure->exit_code, 1);
    EXPECT_TRUE(r.failure->words.contains("Could not write header"))
        << r.failure->words.toStdString();
    EXPECT_TRUE(log.join('\n').contains("Could not write header"));
}

}  // namespace
}  // namespace torvix
