// The target-size arithmetic: each file's budget, its refusals, the lowered rate of a redo, the
// options in settings.json and the table's estimate under the mode.
#include "core/estimator.h"
#include "core/settings_store.h"
#include "core/target_size.h"
#include "support/options_doc.h"
#include "table/failure_text.h"
#include "table/label_text.h"

#include <gtest/gtest.h>

namespace torvix {
namespace {

BatchOptions with(const char* patch) {
    return options_from(deep_merge(default_settings(), Settings::parse(patch)));
}

constexpr long long MB = 1024LL * 1024LL;

struct PlanCase {
    const char* name;
    const char* patch;
    TargetSource src;
    long long target;       // bytes
    double seconds;         // the kept length
    long long audio_bytes;  // 128 kb/s over the kept length, or none
    double video_kbps;      // worked out by hand from the budget rule, within 0.5 %
    const char* refusal;    // a part of the message, or nullptr
};

void PrintTo(const PlanCase& c, std::ostream* os) {
    *os << c.name;
}

class PlanTest : public ::testing::TestWithParam<PlanCase> {};

TEST_P(PlanTest, BudgetAndRefusal) {
    const PlanCase& c = GetParam();
    const TargetPlan p = plan_target(with(c.patch), c.src);
    if (c.refusal != nullptr) {
        ASSERT_TRUE(p.refusal.has_value()) << "rate " << p.video_bps;
        const QString words = failure_text(*p.refusal);
        EXPECT_TRUE(words.contains(QString::fromUtf8(c.refusal))) << words.toStdString();
        return;
    }
    ASSERT_FALSE(p.refusal.has_value()) << failure_text(*p.refusal).toStdString();
    EXPECT_EQ(p.target, c.target);
    EXPECT_DOUBLE_EQ(p.seconds, c.seconds);
    EXPECT_EQ(p.audio_bytes, c.audio_bytes);
    EXPECT_NEAR(p.video_bps / 1000.0, c.video_kbps, c.video_kbps * 0.005);
    // Whatever the rule, what it plans fits under the target with room to spare.
    const double planned = p.video_bps / 8.0 * p.seconds + p.audio_bytes + p.overhead_bytes;
    EXPECT_LT(planned, c.target * (1.0 - TARGET_SAFETY_MARGIN / 2));
}

const char* const ON_64 = R"({"smart":{"mode":"target_size","target_mb":64}})";
const char* const ON_1 = R"({"smart":{"mode":"target_size","target_mb":1}})";
const TargetSource FULL_HD_60S{100 * MB, 60.0, 1920, 1080, 30.0, true};

INSTANTIATE_TEST_SUITE_P(
    Cases, PlanTest,
    ::testing::Values(
        // 64 MB less 0.96 MB of sound, the container and 1 % spread over a minute.
        PlanCase{"megabytes", ON_64, FULL_HD_60S, 64 * MB, 60.0, 960000, 8722, nullptr},
        // The head and tail cut leave 30 s: twice the rate, half the sound.
        PlanCase{"trimmed",
                 R"({"smart":{"mode":"target_size","target_mb":64},
                     "trim":{"enabled":true,"head_seconds":10,"tail_seconds":20}})",
                 FULL_HD_60S, 64 * MB, 30.0, 480000, 17580, nullptr},
        PlanCase{"muted", R"({"smart":{"mode":"target_size","target_mb":64},"mute":true})",
                 FULL_HD_60S, 64 * MB, 60.0, 0, 8854, nullptr},
        PlanCase{"source without sound",
                 ON_64,
                 {100 * MB, 60.0, 1920, 1080, 30.0, false},
                 64 * MB,
                 60.0,
                 0,
                 8854,
                 nullptr},
        // A tenth of a 50 MB source over 20 s.
        PlanCase{"percent",
                 R"({"smart":{"mode":"target_size","target_unit":"percent",
                     "target_percent":10}})",
                 {50000000, 20.0, 1280, 720, 30.0, true},
                 5000000,
                 20.0,
                 320000,
                 1843,
                 nullptr},
        // Two minutes of sound at 128 kb/s take 1.9 MB, at 64 kb/s with the container still more
        // than 1 MB, and at 48 kb/s leave the picture too little: planned at 32 kb/s.
        PlanCase{"sound lowered to fit",
                 ON_1,
                 {10 * MB, 120.0, 320, 240, 30.0, true},
                 1 * MB,
                 120.0,
                 480000,
                 28.72,
                 nullptr},
        // Ten minutes do not fit even at 32 kb/s.
        PlanCase{"sound alone too large",
                 ON_1,
                 {10 * MB, 600.0, 320, 240, 30.0, true},
                 0,
                 0,
                 0,
                 0,
                 "仅音频（32 kbps，连同封装开销）"},
        // 134 kb/s for a 1080p picture is 0.002 bits per pixel: refused with advice...
        PlanCase{"too few bits per pixel", R"({"smart":{"mode":"target_size","target_mb":1},
                     "mute":true})",
                 FULL_HD_60S, 0, 0, 0, 0, "缩小分辨率"},
        // ...which holds: at 480p (854x480) the same rate is 0.0109 bits per pixel.
        PlanCase{"smaller picture passes",
                 R"({"smart":{"mode":"target_size","target_mb":1},"mute":true,
                     "resolution":{"enabled":true,"value":"R480"}})",
                 FULL_HD_60S, 1 * MB, 60.0, 0, 134.3, nullptr},
        PlanCase{"percent of an unknown size",
                 R"({"smart":{"mode":"target_size",
                     "target_unit":"percent"}})",
                 {0, 20.0, 320, 240, 30.0, true},
                 0,
                 0,
                 0,
                 0,
                 "源文件大小未知"},
        PlanCase{
            "unknown length", ON_64, {10 * MB, 0.0, 320, 240, 30.0, true}, 0, 0, 0, 0, "时长未知"}),
    [](const auto& info) {
        std::string n = info.param.name;
        std::replace(n.begin(), n.end(), ' ', '_');
        return n;
    });

TEST(TargetSize, AppliesOnlyToReencodes) {
    EXPECT_FALSE(target_size_applies(with("{}"))) << "off by default";
    EXPECT_TRUE(target_size_applies(with(ON_64)));
    // The fast cut copies the streams: the mode stays stored but does not apply.
    const BatchOptions cut = with(R"({"smart":{"mode":"target_size"},"compress_enabled":false,
                                      "trim":{"enabled":true,"tail_seconds":0.56}})");
    ASSERT_EQ(run_mode(cut), RunMode::FastCut);
    EXPECT_EQ(cut.encode.smart_mode, SmartMode::TargetSize);
    EXPECT_FALSE(target_size_applies(cut));
    EXPECT_EQ(target_bytes(cut, 10 * MB), std::nullopt);
}

TEST(TargetSize, ASourceWithinAFixedTargetIsEncodedByThePreset) {
    const struct {
        const char* patch;
        long long source;
        bool under;
    } cases[] = {
        {ON_64, 5 * MB, true},
        {ON_64, 64 * MB, true},
        {ON_64, 64 * MB + 1, false},
        {ON_64, 0, false},  // size unknown
        // A percentage is always a part of the source.
        {R"({"smart":{"mode":"target_size","target_unit":"percent","target_percent":100}})", 5 * MB,
         false},
        {R"({"smart":{"mode":"off","target_mb":64}})", 5 * MB, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(source_under_target(with(c.patch), c.source), c.under) << c.patch << c.source;
        const TargetPlan p = plan_target(with(c.patch), {c.source, 60.0, 320, 240, 30.0, true});
        EXPECT_EQ(p.source_under, c.under) << c.patch << c.source;
    }
}

TEST(TargetSize, ARedoLowersTheRateByAtLeastTheOvershoot) {
    const TargetPlan p = plan_target(with(ON_64), FULL_HD_60S);
    ASSERT_FALSE(p.refusal);
    for (const double over : {1.001, 1.039, 1.2}) {
        const long long actual = static_cast<long long>(p.target * over);
        const long long lowered = lowered_video_bps(p, {p.video_bps, actual});
        EXPECT_LT(lowered, p.video_bps / over) << over;
        EXPECT_GE(lowered, p.video_bps / 2) << over;
        // Were the video to shrink in proportion, the redo would land under the target.
        const double video_then = (actual - p.audio_bytes - p.overhead_bytes) *
                                  (static_cast<double>(lowered) / p.video_bps);
        EXPECT_LT(video_then + p.audio_bytes + p.overhead_bytes, p.target) << over;
    }
}

TEST(TargetSize, ASecondRedoFollowsHowTheFirstResponded) {
    const TargetPlan p = plan_target(with(ON_64), FULL_HD_60S);
    const long long r1 = p.video_bps;
    const long long r2 = r1 * 9 / 10;
    // 10 % less rate took off 2 MB: the 1 MB still over needs about 5 % more off.
    const PassTry first{r1, p.target + 3 * MB};
    const PassTry second{r2, p.target + 1 * MB};
    const long long r3 = lowered_video_bps(p, second, first);
    const double needed = (1.0 * MB + p.target * TARGET_SAFETY_MARGIN) / (2.0 * MB) * (r1 - r2);
    EXPECT_NEAR(static_cast<double>(r3), static_cast<double>(r2) - needed, r1 * 0.001);
    // A redo that did not shrink the file at all: the encoder spends less than asked, so the
    // rate has to come down hard.
    EXPECT_EQ(lowered_video_bps(p, {r2, p.target + MB}, PassTry{r1, p.target + MB}), r2 / 2);
    // Never less than 2 % off, however small the overshoot looks.
    EXPECT_LE(lowered_video_bps(p, {r2, p.target + 1}, PassTry{r1, p.target + 100 * MB}),
              r2 * 0.98);
}

// A little over, the sound makes the room at a lower rate; a file whose sound cannot give enough
// without going under TARGET_MIN_AUDIO_BPS, or has none, gets nothing (its picture is redone).
TEST(TargetSize, TheSoundMakesRoomWhenItCan) {
    // A 6 s clip held to 220 KB: 96 KB of it is sound.
    TargetPlan p = plan_target(with(R"({"smart":{"mode":"target_size","target_mb":0.215}})"),
                               {10 * MB, 6.0, 848, 480, 30.0, true});
    ASSERT_FALSE(p.refusal);
    const double aim = p.target * (1.0 - TARGET_SAFETY_MARGIN / 2);
    struct Case {
        double over;  // the output against the target
        bool made;    // whether the sound can make the room
    };
    for (const Case c : {Case{1.001, true}, Case{1.03, true}, Case{1.12, false}}) {
        const long long size = static_cast<long long>(p.target * c.over);
        const auto bps = yielded_audio_bps(p, {ENCODE_AUDIO_BPS, size});
        ASSERT_EQ(bps.has_value(), c.made) << c.over;
        if (!bps) {
            continue;
        }
        EXPECT_GE(*bps, TARGET_MIN_AUDIO_BPS) << c.over;
        EXPECT_EQ(*bps % 1000, 0) << "whole kb/s";
        // The sound at the new rate takes off at least the excess over the aim.
        EXPECT_LE(size - (ENCODE_AUDIO_BPS - *bps) * 6.0 / 8.0, aim) << c.over;
    }
    // Out of the sound's reach for the target less half the margin, within it for the target
    // itself: the lowest rate, which gives up just enough, instead of a redo of the picture.
    EXPECT_EQ(yielded_audio_bps(p, {ENCODE_AUDIO_BPS, p.target + 20500}), 96000);
    EXPECT_EQ(yielded_audio_bps(p, {ENCODE_AUDIO_BPS, p.target + 21500}), std::nullopt);
    // A second try follows the line through the first: 10 kb/s took off 5 KB, 2 KB remain.
    const AudioTry first{ENCODE_AUDIO_BPS, static_cast<long long>(aim) + 7000};
    const AudioTry second{118000, static_cast<long long>(aim) + 2000};
    EXPECT_EQ(yielded_audio_bps(p, second, first), 114000);
    // A try that did not shrink the file says the sound is no way out.
    EXPECT_EQ(yielded_audio_bps(p, {118000, first.size}, first), std::nullopt);
    // Without sound there is nothing to give.
    p.audio_bytes = 0;
    EXPECT_EQ(yielded_audio_bps(p, {ENCODE_AUDIO_BPS, p.target + 100}), std::nullopt);
}

TEST(TargetSize, OptionsInSettingsJson) {
    // An older settings.json without the keys loads with the mode off.
    const BatchOptions old = options_from(R"({"compress_enabled":true,"preset":"compact"})");
    EXPECT_EQ(old.encode.smart_mode, SmartMode::Off);
    EXPECT_EQ(old.encode.target_unit, TargetUnit::Megabytes);
    EXPECT_DOUBLE_EQ(old.encode.target_mb, 64.0);

    // Written and read back unchanged.
    BatchOptions o;
    o.encode.smart_mode = SmartMode::TargetSize;
    o.encode.target_unit = TargetUnit::Percent;
    o.encode.target_mb = 9.5;
    o.encode.target_percent = 35;
    Settings doc = default_settings();
    write_options(doc, o);
    EXPECT_EQ(doc["smart"]["mode"], "target_size");
    EXPECT_EQ(doc["smart"]["target_unit"], "percent");
    EXPECT_EQ(read_options(doc), o);

    // Hand edits end up as the dialog would show them; a mode this build does not know is off.
    const BatchOptions edited =
        options_from(R"({"smart":{"mode":"smart_quality","target_mb":-3,"target_percent":400}})");
    EXPECT_EQ(edited.encode.smart_mode, SmartMode::Off);
    EXPECT_DOUBLE_EQ(edited.encode.target_mb, 64.0);
    EXPECT_EQ(edited.encode.target_percent, TARGET_PERCENT_MAX);
}

TEST(TargetSize, TheEstimateIsTheTarget) {
    MediaInfo m;
    m.duration = 60;
    m.width = 1920;
    m.height = 1080;
    m.fps = 30;
    m.has_video = true;
    EXPECT_EQ(estimate_output_size(200.0 * MB, with(ON_64), &m), 64 * MB);
    // A source already under the target is held to its own size, never grown to the target.
    EXPECT_EQ(estimate_output_size(5.0 * MB, with(ON_64), &m), 5 * MB);
    // It gets the preset's encode, so the preset's estimate where that is smaller.
    MediaInfo small = m;
    small.width = 320;
    small.height = 240;
    const long long by_preset = estimate_output_size(5.0 * MB, with("{}"), &small);
    ASSERT_LT(by_preset, 5 * MB);
    EXPECT_EQ(estimate_output_size(5.0 * MB, with(ON_64), &small), by_preset);
    EXPECT_EQ(target_bytes(with(ON_64), 5 * MB), 5 * MB);
    EXPECT_EQ(target_bytes(with(ON_64), 0), 64 * MB);
    EXPECT_EQ(estimate_output_size(200.0 * MB, with(R"({"smart":{"mode":"target_size",
                                       "target_unit":"percent","target_percent":25}})"),
                                   &m),
              50 * MB);
    // The fast cut's estimate does not follow the mode.
    const char* cut = R"({"compress_enabled":false,"trim":{"enabled":true}})";
    const char* cut_on = R"({"compress_enabled":false,"trim":{"enabled":true},
                            "smart":{"mode":"target_size","target_mb":1}})";
    EXPECT_EQ(estimate_output_size(200.0 * MB, with(cut_on), &m),
              estimate_output_size(200.0 * MB, with(cut), &m));
}

TEST(TargetSize, PanelLine) {
    EXPECT_EQ(target_summary(with(ON_64)), "目标体积：每个文件 ≤ 64 MB");
    EXPECT_EQ(target_summary(with(R"({"smart":{"target_mb":9.5}})")),
              "目标体积：每个文件 ≤ 9.5 MB");
    EXPECT_EQ(target_summary(with(R"({"smart":{"target_unit":"percent","target_percent":30}})")),
              "目标体积：每个文件 ≤ 源文件的 30%");
}

// Two sound tracks take twice the sound's bytes (and their index entries) from the budget, and
// the sound makes room by each track's rate.
TEST(TargetSize, EverySoundTrackIsBudgeted) {
    const BatchOptions o = with(ON_64);
    TargetSource two = FULL_HD_60S;
    two.sound_tracks = 2;
    const TargetPlan p1 = plan_target(o, FULL_HD_60S);
    const TargetPlan p2 = plan_target(o, two);
    EXPECT_EQ(p1.audio_tracks, 1);
    EXPECT_EQ(p2.audio_tracks, 2);
    EXPECT_EQ(p2.audio_bps, p1.audio_bps);
    EXPECT_EQ(p2.audio_bytes, 2 * p1.audio_bytes);
    EXPECT_GT(p2.overhead_bytes, p1.overhead_bytes);
    EXPECT_LT(p2.video_bps, p1.video_bps);
    const double planned = p2.video_bps / 8.0 * p2.seconds + p2.audio_bytes + p2.overhead_bytes;
    EXPECT_LT(planned, p2.target * (1.0 - TARGET_SAFETY_MARGIN / 2));
    // 40 KB over: one track alone would give up 40 KB over 60 s (5.5 kb/s); two give up half
    // that each.
    const AudioTry over1{128000, p1.target + 40 * 1024};
    const AudioTry over2{128000, p2.target + 40 * 1024};
    const auto b1 = yielded_audio_bps(p1, over1, std::nullopt, 0.0);
    const auto b2 = yielded_audio_bps(p2, over2, std::nullopt, 0.0);
    ASSERT_TRUE(b1 && b2);
    EXPECT_GT(*b2, *b1);
}

}  // namespace
}  // namespace torvix
