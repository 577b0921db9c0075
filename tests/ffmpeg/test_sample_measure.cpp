// Measuring an output's size by encoding samples, against the real encode of the same file.
#include "core/batch_options.h"
#include "core/file_cuts.h"
#include "ffmpeg/encode_runner.h"
#include "ffmpeg/media_fixture.h"
#include "ffmpeg/probe.h"
#include "ffmpeg/runner_helpers.h"
#include "ffmpeg/sample_measure.h"
#include "support/failure_words.h"
#include "support/under_wine.h"

#include <gtest/gtest.h>
#include <QtGlobal>
#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <sys/resource.h>
#endif

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <atomic>
#include <cmath>

namespace torvix {
namespace {

using test::clips;
using test::real_ffmpeg;

// 8 s at 25 fps whose detail rises by quarters: a flat picture, then ever stronger grain. Made
// once per test program.
const QString& quarters_clip() {
    static const QString path = [] {
        static QTemporaryDir dir;
        const QString out = QDir(dir.path()).filePath("quarters.mp4");
        QString graph;
        for (int q = 0; q < 4; ++q) {
            graph += QStringLiteral(
                         "testsrc2=size=160x120:rate=25:duration=2,noise=alls=%1:allf=t"
                         "[q%2];")
                         .arg(q * 12)
                         .arg(q);
        }
        graph += QStringLiteral("[q0][q1][q2][q3]concat=n=4[v]");
        EXPECT_EQ(test::run_program(
                      real_ffmpeg(),
                      {"-y", "-hide_banner", "-loglevel", "error", "-filter_complex", graph, "-map",
                       "[v]", "-c:v", "libx264", "-preset", "ultrafast", "-crf", "10", out}),
                  0);
        return out;
    }();
    return path;
}

// 16 s whose picture is still but for one second of strong grain in the middle of each quarter,
// right where one sample a quarter sits: every sample sees grain, three quarters of the file are
// still. Samples counted on their own would put the whole file at nearly the grain's size.
const QString& grain_under_the_samples_clip() {
    static const QString path = [] {
        static QTemporaryDir dir;
        const QString out = QDir(dir.path()).filePath("grain_under_the_samples.mp4");
        QString graph;
        QString joined;
        for (int i = 0; i < 12; ++i) {
            const bool grain = i % 3 == 1;
            graph += QStringLiteral("%1=size=160x120:rate=24:duration=%2%3,format=yuv420p[s%4];")
                         .arg(grain ? "testsrc2" : "smptehdbars")
                         .arg(grain ? "1" : "1.5")
                         .arg(grain ? ",noise=alls=40:allf=t" : "")
                         .arg(i);
            joined += QStringLiteral("[s%1]").arg(i);
        }
        graph += joined + QStringLiteral("concat=n=12[v]");
        EXPECT_EQ(test::run_program(
                      real_ffmpeg(),
                      {"-y", "-hide_banner", "-loglevel", "error", "-filter_complex", graph, "-map",
                       "[v]", "-c:v", "libx264", "-preset", "ultrafast", "-crf", "10", out}),
                  0);
        return out;
    }();
    return path;
}

// Four one-second samples: the clip is long enough to be sampled, not encoded whole.
const SamplePolicy FOUR_SECONDS{1.0, 4, 4, 100.0};

long long real_encode_size(const QString& clip, const BatchOptions& o, double duration) {
    QTemporaryDir dir;
    const EncodeResult r =
        run_encode({.input_path = clip,
                    .output_path = QDir(dir.path()).filePath("out" + output_ext(o)),
                    .options = o,
                    .duration = duration,
                    .ffmpeg = real_ffmpeg()});
    EXPECT_TRUE(r.ok) << test::error_of(r).value_or("").toStdString();
    return r.output_size.value_or(0);
}

double error_of(long long predicted, long long actual) {
    return std::abs(static_cast<double>(predicted) / static_cast<double>(actual) - 1.0);
}

// One sample a quarter, each weighted by its quarter, predicts the real encode; the first
// quarter alone (what samples bunched at the start would see) is far off.
TEST(SampleMeasure, SamplesEveryQuarterPredictTheRealEncode) {
    const QString clip = quarters_clip();
    const MediaInfo media = probe_media(clip, real_ffmpeg());
    ASSERT_NEAR(media.duration, 8.0, 0.1);
    for (const char* format : {"mkv"}) {
        BatchOptions o;
        o.encode.format = QString::fromLatin1(format);
        const std::atomic<bool> cancel{false};
        std::optional<Failure> error;
        const auto m =
            measure_output_size(real_ffmpeg(), clip, media, o, FOUR_SECONDS, cancel, &error);
        ASSERT_TRUE(m) << test::words_of(error).toStdString();
        EXPECT_EQ(m->samples, 4);
        EXPECT_DOUBLE_EQ(m->sampled_seconds, 4.0);
        EXPECT_EQ(m->total_bytes, m->video_bytes + m->other_bytes);
        const long long real = real_encode_size(clip, o, media.duration);
        EXPECT_LT(error_of(m->total_bytes, real), 0.05)
            << format << ": measured " << m->total_bytes << ", real " << real;

        // The first quarter only, stretched to the whole length.
        BatchOptions head = o;
        head.encode.trim = true;
        head.encode.trim_head = false;
        head.encode.tail_seconds = 6.0;
        const auto first = measure_output_size(real_ffmpeg(), clip, media, head, cancel);
        ASSERT_TRUE(first);
        EXPECT_GT(error_of(first->video_bytes * 4, m->video_bytes), 0.5) << format;
    }
}

// The AV1 preset's samples are SVT-AV1's at the mapped quality: they predict its real encode as
// x264's predict x264's, and come out well under what x264 makes of the same clip.
TEST(SampleMeasure, Av1SamplesPredictTheAv1Encode) {
    const QString clip = quarters_clip();
    const MediaInfo media = probe_media(clip, real_ffmpeg());
    for (const char* format : {"mp4", "webm"}) {
        BatchOptions o;
        o.encode.preset = QStringLiteral("av1");
        o.encode.format = QString::fromLatin1(format);
        const std::atomic<bool> cancel{false};
        std::optional<Failure> error;
        const auto m =
            measure_output_size(real_ffmpeg(), clip, media, o, FOUR_SECONDS, cancel, &error);
        ASSERT_TRUE(m) << test::words_of(error).toStdString();
        EXPECT_EQ(m->samples, 4);
        const long long real = real_encode_size(clip, o, media.duration);
        RecordProperty(std::string("measured_") + format, std::to_string(m->total_bytes));
        RecordProperty(std::string("real_") + format, std::to_string(real));
        EXPECT_LT(error_of(m->total_bytes, real), 0.08)
            << format << ": measured " << m->total_bytes << ", real " << real;
        BatchOptions x264 = o;
        x264.encode.preset = BatchOptions{}.encode.preset;
        x264.encode.format = QStringLiteral("mp4");
        EXPECT_LT(real, real_encode_size(clip, x264, media.duration)) << format;
    }
}

// Where the samples land matters little: the source's own packet sizes spread what the samples
// measured over the whole file, so the still three quarters the samples never saw count as
// still, and the grain at every sample does not swell the estimate.
TEST(SampleMeasure, ContentTheSamplesMissedIsCountedFromTheSource) {
    const QString clip = grain_under_the_samples_clip();
    const MediaInfo media = probe_media(clip, real_ffmpeg());
    ASSERT_NEAR(media.duration, 16.0, 0.1);
    const BatchOptions o;
    const std::atomic<bool> cancel{false};
    std::optional<Failure> error;
    const SamplePolicy half_seconds{0.5, 4, 4, 100.0};
    const auto m = measure_output_size(real_ffmpeg(), clip, media, o, half_seconds, cancel, &error);
    ASSERT_TRUE(m) << test::words_of(error).toStdString();
    EXPECT_EQ(m->samples, 4);
    const long long real = real_encode_size(clip, o, media.duration);
    EXPECT_LT(error_of(m->total_bytes, real), 0.10)
        << "measured " << m->total_bytes << ", real " << real;
}

// With an opening taken out of the middle the samples and the source's bytes come from the two
// kept stretches only: here the plain first quarter and the grainiest last one, not the first
// half of the file.
TEST(SampleMeasure, AMiddleCutIsMeasuredOverTheStretchesKept) {
    const QString clip = quarters_clip();
    const MediaInfo media = probe_media(clip, real_ffmpeg());
    BatchOptions o;
    o.encode.format = QStringLiteral("mkv");
    o.encode.own_cuts = FileCuts{Segment{2.0, 6.0}, std::nullopt};
    const std::atomic<bool> cancel{false};
    std::optional<Failure> error;
    const SamplePolicy quarter_seconds{0.25, 4, 4, 100.0};
    const auto m =
        measure_output_size(real_ffmpeg(), clip, media, o, quarter_seconds, cancel, &error);
    ASSERT_TRUE(m) << test::words_of(error).toStdString();
    EXPECT_EQ(m->samples, 4);
    const long long real = real_encode_size(clip, o, media.duration);
    EXPECT_LT(error_of(m->total_bytes, real), 0.15)
        << "measured " << m->total_bytes << ", real " << real;
}

// A file too short to sample is encoded whole: its video is exactly the real encode's, and the
// sound and container estimate bring the total close to the real file.
// A 10 fps camera clip of a minute (a keyframe every 10 s, still but for a burst of motion in
// every 20 s): planned in frames, each sample's counted part holds the 50 frames two seconds
// hold at 25 fps, where samples in seconds hold 20; the figure stays near the real encode.
TEST(SampleMeasure, ALowFrameRateSourcesSamplesHoldTheirFrames) {
    QTemporaryDir dir;
    const QString clip = QDir(dir.path()).filePath("camera_10fps.mp4");
    ASSERT_EQ(
        test::run_program(real_ffmpeg(),
                          {"-y", "-hide_banner", "-loglevel", "error", "-filter_complex",
                           "smptehdbars=size=160x120:rate=10:duration=60,noise=alls=5:allf=t[bg];"
                           "testsrc2=size=48x48:rate=10:duration=60[fg];"
                           "[bg][fg]overlay=x='mod(t*40,W)':y=30:enable='between(mod(t,20),14,20)',"
                           "format=yuv420p[v]",
                           "-map", "[v]", "-c:v", "libx264", "-preset", "ultrafast", "-crf", "20",
                           "-g", "100", "-sc_threshold", "0", clip}),
        0);
    const MediaInfo media = probe_media(clip, real_ffmpeg());
    ASSERT_NEAR(media.fps, 10.0, 0.01);
    const BatchOptions o;
    const std::atomic<bool> cancel{false};
    std::optional<Failure> error;
    // Four samples (one per 30 s, at least four): with their leads they encode less than half
    // of the minute, so it is sampled rather than encoded whole.
    const SamplePolicy four{.seconds_per_sample = 30.0, .frames_per_second = 25.0};
    const auto framed = measure_output_size(real_ffmpeg(), clip, media, o, four, cancel, &error);
    ASSERT_TRUE(framed) << test::words_of(error).toStdString();
    const auto in_seconds = measure_output_size(
        real_ffmpeg(), clip, media, o, SamplePolicy{.seconds_per_sample = 30.0}, cancel, &error);
    ASSERT_TRUE(in_seconds) << test::words_of(error).toStdString();

    ASSERT_EQ(framed->samples, 4);
    EXPECT_GE(framed->sampled_frames, framed->samples * 50)
        << framed->sampled_frames << " frames in " << framed->samples << " samples";
    EXPECT_NEAR(framed->sampled_seconds, framed->samples * 5.0, 1e-9);
    // Samples in seconds: two seconds, 20 frames, each.
    EXPECT_LE(in_seconds->sampled_frames, in_seconds->samples * 20);
    EXPECT_GT(in_seconds->sampled_frames, 0);
    const long long real = real_encode_size(clip, o, media.duration);
    EXPECT_LT(error_of(framed->total_bytes, real), 0.15)
        << "measured " << framed->total_bytes << ", real " << real;
}

TEST(SampleMeasure, AShortFileIsEncodedWhole) {
    const QString clip = clips().clip;
    const MediaInfo media = probe_media(clip, real_ffmpeg());
    ASSERT_TRUE(media.has_audio);
    const BatchOptions o;
    const std::atomic<bool> cancel{false};
    const auto m = measure_output_size(real_ffmpeg(), clip, media, o, cancel);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->samples, 1);
    EXPECT_NEAR(m->sampled_seconds, media.duration, 1e-9);
    const long long real = real_encode_size(clip, o, media.duration);
    EXPECT_LT(error_of(m->total_bytes, real), 0.03)
        << "measured " << m->total_bytes << ", real " << real;
}

// The samples carry no sound; the sound is counted from the encode's bit rate, so muting changes
// the other bytes by about 128 kb/s over the kept length and leaves the video untouched. The
// head cut shortens what is counted.
TEST(SampleMeasure, SoundIsCountedBesideTheSamples) {
    const QString clip = clips().clip;
    const MediaInfo media = probe_media(clip, real_ffmpeg());
    const std::atomic<bool> cancel{false};
    BatchOptions o;
    const auto loud = measure_output_size(real_ffmpeg(), clip, media, o, cancel);
    o.encode.mute = true;
    const auto muted = measure_output_size(real_ffmpeg(), clip, media, o, cancel);
    o.encode.mute = false;
    o.encode.trim = true;
    o.encode.head_seconds = 1.0;
    o.encode.trim_tail = false;
    const auto half = measure_output_size(real_ffmpeg(), clip, media, o, cancel);
    ASSERT_TRUE(loud && muted && half);
    EXPECT_EQ(loud->video_bytes, muted->video_bytes);
    const double sound = 128000.0 / 8.0 * media.duration;
    EXPECT_NEAR(static_cast<double>(loud->other_bytes - muted->other_bytes), sound, sound * 0.05);
    EXPECT_LT(muted->other_bytes, 2000);
    EXPECT_NEAR(static_cast<double>(half->other_bytes), loud->other_bytes / 2.0,
                loud->other_bytes * 0.05);
    EXPECT_NEAR(half->sampled_seconds, media.duration - 1.0, 1e-9);
}

// A source with two sound tracks: both are encoded, so the sound counted doubles.
TEST(SampleMeasure, EverySoundTrackIsCounted) {
    const QString clip = clips().clip;
    MediaInfo one = probe_media(clip, real_ffmpeg());
    ASSERT_EQ(sound_tracks(one), 1);
    MediaInfo two = one;
    for (const MediaStream& s : one.streams) {
        if (s.kind == "audio") {
            MediaStream second = s;
            second.index = static_cast<int>(one.streams.size());
            two.streams.push_back(second);
        }
    }
    ASSERT_EQ(sound_tracks(two), 2);
    const std::atomic<bool> cancel{false};
    const BatchOptions o;
    const auto single = measure_output_size(real_ffmpeg(), clip, one, o, cancel);
    const auto both = measure_output_size(real_ffmpeg(), clip, two, o, cancel);
    ASSERT_TRUE(single && both);
    EXPECT_EQ(single->video_bytes, both->video_bytes);
    const double sound = 128000.0 / 8.0 * one.duration;
    EXPECT_NEAR(static_cast<double>(both->other_bytes - single->other_bytes), sound, sound * 0.05);
}

struct RefusalCase {
    const char* name;
    QString path;
    double duration;
    void (*apply)(BatchOptions&);
    const char* reason;  // a part of the error
};

void PrintTo(const RefusalCase& c, std::ostream* os) {
    *os << c.name;
}

class RefusalTest : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(RefusalTest, NothingWithAReason) {
    const RefusalCase& c = GetParam();
    MediaInfo media;
    media.duration = c.duration;
    BatchOptions o;
    c.apply(o);
    const std::atomic<bool> cancel{false};
    std::optional<Failure> error;
    EXPECT_EQ(measure_output_size(real_ffmpeg(), c.path, media, o, cancel, &error), std::nullopt);
    EXPECT_TRUE(test::words_of(error).contains(QString::fromUtf8(c.reason)))
        << test::words_of(error).toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusalTest,
    ::testing::Values(
        RefusalCase{"not_a_video", clips().corrupt, 2.0, [](BatchOptions&) {},
                    "无法测量输出体积：文件已损坏"},
        RefusalCase{"missing_source", QStringLiteral("/nonexistent/源.mp4"), 2.0,
                    [](BatchOptions&) {}, "无法测量输出体积：源文件不存在"},
        RefusalCase{"unknown_duration", clips().clip, 0.0, [](BatchOptions&) {}, "视频时长未知"},
        RefusalCase{"fast_cut", clips().clip, 2.0,
                    [](BatchOptions& o) {
                        o.encode.compress = false;
                        o.encode.trim = true;
                        o.encode.head_seconds = 0.32;
                    },
                    "极速剪切"},
        RefusalCase{"nothing_to_do", clips().clip, 2.0,
                    [](BatchOptions& o) { o.encode.compress = false; }, "未开启压缩"}),
    [](const auto& info) { return std::string(info.param.name); });

// A cancel while the measure's ffmpeg runs kills it and gives nothing; it ran at the low
// priority, and it was the only child: every sample and the source's packet listing in one.
TEST(SampleMeasure, ACancelKillsTheOneChildAndGivesNothing) {
    const MediaInfo media = probe_media(clips().long_clip, real_ffmpeg());
    std::atomic<bool> cancel{false};
    test::ChildPids pids;
#ifdef Q_OS_WIN
    // Windows has priority classes instead of nice values.
    const auto priority_of = [](qint64 pid) {
        const HANDLE p =
            OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
        const int cls = p != nullptr ? static_cast<int>(GetPriorityClass(p)) : 0;
        if (p != nullptr) {
            CloseHandle(p);
        }
        return cls;
    };
    const int low = BELOW_NORMAL_PRIORITY_CLASS;
#else
    const auto priority_of = [](qint64 pid) {
        return getpriority(PRIO_PROCESS, static_cast<id_t>(pid));
    };
    const int low = std::min(19, getpriority(PRIO_PROCESS, 0) + 10);
#endif
    QList<int> nice;
    pids.set_on_started([&] {
        nice << priority_of(pids.pids().last());
        cancel = true;
    });
    // Samples of the minute-long clip long enough not to be done before the cancel is seen.
    const SamplePolicy long_samples{10.0, 2, 2, 100.0};
    std::optional<Failure> error;
    const auto m = measure_output_size(real_ffmpeg(), clips().long_clip, media, BatchOptions{},
                                       long_samples, cancel, &error);
    EXPECT_EQ(m, std::nullopt);
    EXPECT_TRUE(!error) << "a cancel is no failure: " << test::words_of(error).toStdString();
    ASSERT_EQ(pids.pids().size(), 1);
    EXPECT_FALSE(test::process_exists(pids.pids().first()));
    ASSERT_EQ(nice.size(), 1);
#ifdef Q_OS_WIN
    if (test::under_wine() && nice.first() == NORMAL_PRIORITY_CLASS) {
        GTEST_SKIP() << "Wine cannot start a process in the priority class CreateProcess names "
                        "(it answers NORMAL_PRIORITY_CLASS for it); everything else passed, and "
                        "the class asked for is checked by WindowsHabits";
    }
#endif
    EXPECT_EQ(nice.first(), low);
}

}  // namespace
}  // namespace torvix
