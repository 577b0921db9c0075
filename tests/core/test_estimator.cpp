#include "core/estimator.h"
#include "core/settings_store.h"
#include "core/stream_plan.h"
#include "support/options_doc.h"

#include "support/qt_print.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace torvix;

namespace {

MediaInfo media(double duration, int w, int h, double fps, long long audio_bps) {
    MediaInfo m;
    m.duration = duration;
    m.width = w;
    m.height = h;
    m.fps = fps;
    m.audio_bps = audio_bps;
    return m;
}

BatchOptions with(const char* patch) {
    return options_from(deep_merge(default_settings(), Settings::parse(patch)));
}

}  // namespace

TEST(Estimator, LogInterpolationFollowsTheCurveAndExtendsItsEnds) {
    EXPECT_DOUBLE_EQ(log_interp(BPP_POINTS(), 28), 0.0178);
    EXPECT_NEAR(log_interp(BPP_POINTS(), 34), 0.0081 * (0.0081 / 0.0105), 1e-12);
    EXPECT_NEAR(log_interp(BPP_POINTS(), 34), 0.006249, 5e-7);
    EXPECT_NEAR(log_interp(BPP_POINTS(), 27), 0.020057, 5e-7);
    EXPECT_NEAR(log_interp(BPP_POINTS(), 16), 0.1557 * (0.1557 / 0.1013), 1e-12);
    EXPECT_NEAR(log_interp(RATIO_POINTS(), 29), std::sqrt(0.059 * 0.037), 1e-12);
}

TEST(Estimator, BitRateModelOnTheReferenceFiles) {
    const BatchOptions s;
    const MediaInfo big = media(279.28, 1920, 1080, 29.97, 317000);
    // Video is 0.0178 * 1920 * 1080 * 29.97, about 1,106,195 bit/s. Audio counts as 128,000 rather
    // than the source's 317,000. The sum times 279.28 / 8 * 1.02 is 43947465.9, and the fraction
    // is dropped.
    const long long a = estimate_output_size(732954624.0, s, &big);
    EXPECT_EQ(a, 43947465);
    EXPECT_NEAR(std::round(a / 1024.0 / 1024.0 * 10) / 10, 41.9, 1e-9);

    // A lean source is estimated a little larger than itself, below the 1.25 cap.
    const MediaInfo lean = media(279.28, 1280, 720, 29.97, 128000);
    // The pixel-based rate alone would give about 22.06 million bytes, so the source's own rate
    // decides: 480,585 bit/s less 128,000 of audio, times 1.03, plus the audio again, over the
    // same duration and 1.02 overhead.
    const long long b = estimate_output_size(16777216.0, s, &lean);
    EXPECT_EQ(b, 17489407);
    EXPECT_NEAR(std::round(b / 1024.0 / 1024.0 * 10) / 10, 16.7, 1e-9);
}

TEST(Estimator, RatioModelWithoutMedia) {
    EXPECT_EQ(estimate_output_size(732954624.0, BatchOptions{}, nullptr), 43244322);
    EXPECT_EQ(estimate_output_size(732954624.0, with(R"({"preset": "hevc"})"), nullptr), 18441138);
    EXPECT_EQ(
        estimate_output_size(
            732954624.0,
            with(R"({"resolution": {"enabled": true, "value": "R720"}, "mute": true})"), nullptr),
        23070846);
    // A picture size of 0 is no better than no media at all.
    const MediaInfo no_size = media(279.28, 0, 1080, 29.97, 317000);
    EXPECT_EQ(estimate_output_size(732954624.0, BatchOptions{}, &no_size), 43244322);
    // The ratio never falls below 0.5% of the source.
    EXPECT_EQ(estimate_by_ratio(1000000, with(R"({"quality": {"override_enabled": true,
        "crf": 60}, "resolution": {"enabled": true, "value": "R480"}})")),
              5000);
}

TEST(Estimator, StreamCopyKeepsTheShareOfTheDurationThatSurvives) {
    const BatchOptions copy = with(R"({"compress_enabled": false,
        "trim": {"enabled": true, "head_seconds": 0.32, "tail_seconds": 0.56}})");
    const MediaInfo hundred = media(100, 1920, 1080, 30, 128000);
    EXPECT_EQ(estimate_output_size(104857600.0, copy, &hundred), 103934853);
    EXPECT_EQ(estimate_output_size(104857600.0, copy, nullptr), 104857600);
    const MediaInfo unknown = media(0, 1920, 1080, 30, 128000);
    EXPECT_EQ(estimate_output_size(104857600.0, copy, &unknown), 104857600);
    // A cut longer than the file is not applied: the whole source survives.
    const MediaInfo short_clip = media(0.5, 1920, 1080, 30, 128000);
    EXPECT_EQ(estimate_output_size(104857600.0, copy, &short_clip), 104857600);
}

TEST(Estimator, SourceSizeThatIsNotPositiveGivesZero) {
    const MediaInfo m = media(100, 1920, 1080, 30, 128000);
    // NaN and infinity must be caught before the conversion to an integer, which is undefined for
    // them. 0.7 is positive but less than one whole byte.
    for (const std::optional<double> size :
         {std::optional<double>{}, std::optional<double>{0.0}, std::optional<double>{-5.0},
          std::optional<double>{std::numeric_limits<double>::quiet_NaN()},
          std::optional<double>{std::numeric_limits<double>::infinity()},
          std::optional<double>{0.7}}) {
        EXPECT_EQ(estimate_output_size(size, BatchOptions{}, &m), 0);
        EXPECT_EQ(estimate_output_size(size, BatchOptions{}, nullptr), 0);
    }
}

TEST(Estimator, FrameRateIsBoundedAndDefaulted) {
    const BatchOptions s;
    // A large source, so the target rate (which depends on the frame rate) decides.
    const double size = 4e9;
    const MediaInfo f240 = media(60, 1920, 1080, 240, 128000);
    const MediaInfo f120 = media(60, 1920, 1080, 120, 128000);
    const MediaInfo f0 = media(60, 1920, 1080, 0, 128000);
    const MediaInfo f25 = media(60, 1920, 1080, 25, 128000);
    EXPECT_EQ(estimate_output_size(size, s, &f240), estimate_output_size(size, s, &f120));
    EXPECT_EQ(estimate_output_size(size, s, &f0), estimate_output_size(size, s, &f25));
    // Guards against the two equalities above passing merely because frame rate had no effect.
    EXPECT_NE(estimate_output_size(size, s, &f120), estimate_output_size(size, s, &f25));
}

TEST(Estimator, MuteWebmAndCutShapeTheBitRateModel) {
    const double size = 4e9;
    const MediaInfo m = media(100, 1920, 1080, 30, 317000);
    const double target = 0.0178 * 1920 * 1080 * 30;
    // Rates are in bits per second and kept is in seconds; the cast truncates, as the exact
    // comparisons require.
    auto expect = [&](double video, double audio, double kept, double mux) {
        return static_cast<long long>((video + audio) * kept / 8.0 * mux);
    };
    EXPECT_EQ(estimate_output_size(size, with(R"({"mute": true})"), &m),
              expect(target, 0, 100, 1.02));
    EXPECT_EQ(estimate_output_size(size, with(R"({"format": "webm"})"), &m),
              expect(target * 0.8, 128000, 100, 1.02));
    EXPECT_EQ(estimate_output_size(size, with(R"({"format": "mkv"})"), &m),
              expect(target, 128000, 100, 1.01));
    // 100 s less 10 and 5 leaves 85 s, which scales video and audio alike.
    EXPECT_EQ(
        estimate_output_size(
            size, with(R"({"trim": {"enabled": true, "head_seconds": 10, "tail_seconds": 5}})"),
            &m),
        expect(target, 128000, 85, 1.02));
    // Never more than 1.25 times the source.
    const MediaInfo tiny = media(100, 1920, 1080, 30, 0);
    EXPECT_EQ(estimate_output_size(1000.0, BatchOptions{}, &tiny), 1250);
}

// Every sound track of the source is encoded: each one adds the output's sound rate over the
// kept length, and the source's video share is what is left after all of them.
TEST(Estimator, EverySoundTrackCounts) {
    const BatchOptions s;
    MediaInfo one = media(100.0, 1280, 720, 25.0, 128000);
    MediaStream track;
    track.kind = "audio";
    track.bps = 128000;
    one.streams = {track};
    MediaInfo two = one;
    two.streams.push_back(track);
    EXPECT_EQ(sound_tracks(two), 2);
    EXPECT_EQ(sound_bps(two), 256000);
    // A large source: its video is re-encoded to the model's rate, so only the sound differs:
    // 128 kb/s over 100 s, with the mp4 factor of 1.02.
    const double size = 500.0 * 1024 * 1024;
    const long long a = estimate_output_size(size, s, &one);
    const long long b = estimate_output_size(size, s, &two);
    EXPECT_NEAR(static_cast<double>(b - a), 128000.0 / 8.0 * 100.0 * 1.02, 2.0);
    // Muted, neither track counts.
    const BatchOptions mute = with(R"({"mute":true})");
    EXPECT_EQ(estimate_output_size(size, mute, &one), estimate_output_size(size, mute, &two));
}

// "保留原音轨": a copied track counts at its own rate, an encoded one at the output's.
TEST(Estimator, ACopiedTrackCountsAtItsOwnRate) {
    MediaInfo m = media(100.0, 1280, 720, 25.0, 320000);
    MediaStream aac;
    aac.kind = "audio";
    aac.codec = "aac";
    aac.bps = 320000;
    MediaStream ac3 = aac;
    ac3.codec = "ac3";
    ac3.bps = 448000;
    ac3.channels = 6;
    m.streams = {aac, ac3};
    BatchOptions mp4;
    EXPECT_EQ(output_sound_bps(mp4, m, 128000), 256000);
    mp4.encode.keep_sound = true;
    // AAC fits MP4 and is copied; AC-3 does not and is encoded.
    EXPECT_EQ(output_sound_bps(mp4, m, 128000), 320000 + 128000);
    const double size = 500.0 * 1024 * 1024;
    BatchOptions off;
    EXPECT_NEAR(static_cast<double>(estimate_output_size(size, mp4, &m) -
                                    estimate_output_size(size, off, &m)),
                192000.0 / 8.0 * 100.0 * 1.02, 2.0);
    BatchOptions mkv = mp4;
    mkv.encode.format = QStringLiteral("mkv");
    EXPECT_EQ(output_sound_bps(mkv, m, 128000), 320000 + 448000);
    // AVI: MP3 for stereo, AC-3 at three times the rate for surround.
    BatchOptions avi;
    avi.encode.format = QStringLiteral("avi");
    EXPECT_EQ(output_sound_bps(avi, m, 128000), 128000 + 3 * 128000);
    mkv.encode.mute = true;
    EXPECT_EQ(output_sound_bps(mkv, m, 128000), 0);
    EXPECT_FALSE(BatchOptions{}.encode.keep_sound) << "off by default";
}
