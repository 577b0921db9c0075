/*
 * Checks how a settings document turns into an encode: codec and CRF, frame size, trimmed length,
 * container, and whether a cut can skip re-encoding. Most tests pass JSON through options_from to
 * get a BatchOptions, then give that to the rule being tested and compare the result; a few read
 * the preset, resolution and format tables directly. Unknown or mistyped values are expected to
 * end in a default or a limit rather than an error. The larger suites keep each case as JSON text
 * beside its expected values. No state is shared, so the tests can run in any order.
 */
#include "core/profiles.h"
#include "core/settings_store.h"

#include "support/options_doc.h"
#include "support/qt_print.h"
#include "table/label_text.h"

#include <gtest/gtest.h>

#include <ostream>

using namespace torvix;

namespace {

// Keys left out of the JSON take their defaults, so a case states just the settings it is about
// and "{}" stands for an untouched setup.
BatchOptions doc(const char* json) {
    return options_from(json);
}

}  // namespace

// Pins keys and order together: adding, renaming or moving a table entry fails here until the
// expected list is changed too. The keys are also what settings documents hold, so a renamed
// preset would make stored documents fall back to the default.
TEST(Profiles, TablesKeepTheirDisplayOrder) {
    std::vector<std::string> presets, resolutions, formats;
    for (const Preset& p : PRESETS())
        presets.emplace_back(p.key);
    for (const Resolution& r : RESOLUTIONS())
        resolutions.emplace_back(r.key);
    for (const Format& f : FORMATS())
        formats.emplace_back(f.key);
    EXPECT_EQ(presets, (std::vector<std::string>{"high", "balanced", "compact", "extreme", "compat",
                                                 "hevc", "av1"}));
    EXPECT_EQ(resolutions, (std::vector<std::string>{"Original", "R1080", "R720", "R480", "CustomW",
                                                     "CustomH"}));
    EXPECT_EQ(formats, (std::vector<std::string>{"mp4", "mov", "mkv", "webm", "avi"}));
    EXPECT_EQ(VIDEO_EXT().size(), 27u);
    // A 16:9 frame 480 high is 853.3 wide; the table holds the even 854, the same width the
    // 1920x1080 case of ScaledResolution expects.
    EXPECT_EQ(find_resolution("R480")->w, 854);
}

// Only what follows the last dot counts: "f.tar.webm" is a video and "c.mp4.txt" is not. A name
// without a dot is refused, and so is ".mp4x", since the extension has to match whole and not just
// at its start.
TEST(Profiles, IsVideoFileComparesTheExtensionCaseInsensitively) {
    for (const char* yes : {"a.mp4", "B.MOV", "c.Rmvb", "d.3g2", "/x/y/e.m2ts", "f.tar.webm"}) {
        EXPECT_TRUE(is_video_file(QString::fromUtf8(yes))) << yes;
    }
    for (const char* no : {"a.mp3", "b", "c.mp4.txt", ".mp4x", "d.jpg"}) {
        EXPECT_FALSE(is_video_file(QString::fromUtf8(no))) << no;
    }
}

// One document and what video_params must make of it; crf is the value after the preset, the
// override and the limits have all had their say.
struct CrfCase {
    const char* settings;
    int crf;
    const char* codec;
};

class ResolveCrfCodec : public ::testing::TestWithParam<CrfCase> {};

TEST_P(ResolveCrfCodec, AppliesPresetAndOverride) {
    const VideoParams vp = video_params(doc(GetParam().settings));
    EXPECT_EQ(vp.crf, GetParam().crf);
    EXPECT_EQ(vp.codec, QString::fromUtf8(GetParam().codec));
}

// A usable override beats the preset's CRF but leaves its codec: hevc with crf 20 stays libx265.
// Numbers lose their fraction (31.7 gives 31), numeric text is read ("24" gives 24), and the
// result is held within 18 to 34, so -31.7 gives 18. The limit has to be applied before the
// conversion to int, because 1e300 fits no int. Text such as "abc", null or a missing crf leaves
// the preset's own value, and an unknown or non-text preset behaves like an empty document.
INSTANTIATE_TEST_SUITE_P(
    Cases, ResolveCrfCodec,
    ::testing::Values(
        CrfCase{R"({})", 28, "libx264"}, CrfCase{R"(null)", 28, "libx264"},
        CrfCase{R"({"preset": "nonsense"})", 28, "libx264"},
        CrfCase{R"({"preset": 7})", 28, "libx264"}, CrfCase{R"({"preset": "high"})", 23, "libx264"},
        CrfCase{R"({"preset": "hevc"})", 30, "libx265"},
        CrfCase{R"({"quality": {"override_enabled": true, "crf": 31.7}})", 31, "libx264"},
        CrfCase{R"({"quality": {"override_enabled": true, "crf": -31.7}})", 18, "libx264"},
        CrfCase{R"({"quality": {"override_enabled": true, "crf": "abc"}})", 28, "libx264"},
        CrfCase{R"({"quality": {"override_enabled": true, "crf": "24"}})", 24, "libx264"},
        CrfCase{R"({"quality": {"override_enabled": true, "crf": null}})", 28, "libx264"},
        CrfCase{R"({"quality": {"override_enabled": true}})", 28, "libx264"},
        CrfCase{R"({"quality": {"override_enabled": true, "crf": 1e300}})", 34, "libx264"},
        CrfCase{R"({"quality": {"override_enabled": false, "crf": 18}})", 28, "libx264"},
        CrfCase{R"({"quality": null, "preset": "extreme"})", 30, "libx264"},
        CrfCase{R"({"preset": "hevc", "quality": {"override_enabled": true, "crf": 20}})", 20,
                "libx265"}));

TEST(Profiles, VideoParamsCarryTheWholePresetEntry) {
    const VideoParams compat = video_params(doc(R"({"preset": "compat"})"));
    EXPECT_EQ(compat.codec, "libx264");
    EXPECT_EQ(compat.crf, 26);
    EXPECT_EQ(compat.preset, "medium");
    // An empty optional equals no value, so these two checks also prove that profile and level are
    // set.
    EXPECT_EQ(compat.profile, QString("main"));
    EXPECT_EQ(compat.level, QString("4.0"));
    EXPECT_FALSE(compat.needs_player_check);
    EXPECT_TRUE(preset_warning(selected_preset(doc(R"({"preset": "compat"})"))).isEmpty());

    // The override moves the CRF from the preset's 30 to 33 and nothing else: codec, the absent
    // profile and level, and the player check still come from the hevc entry.
    const VideoParams hevc = video_params(
        doc(R"({"preset": "hevc", "quality": {"override_enabled": true, "crf": 33}})"));
    EXPECT_EQ(hevc.codec, "libx265");
    EXPECT_EQ(hevc.crf, 33);
    EXPECT_FALSE(hevc.profile.has_value());
    EXPECT_FALSE(hevc.level.has_value());
    EXPECT_TRUE(hevc.needs_player_check);
    const QString warning = preset_warning(*find_preset("hevc"));
    // Only the two ends of the text are pinned, so the wording between them can change without
    // touching the test.
    EXPECT_TRUE(warning.startsWith("⚠ 已选择 H.265（HEVC）"));
    EXPECT_TRUE(warning.endsWith("否则建议使用「小体积（推荐）」。"));

    EXPECT_EQ(video_params(doc(R"({"preset": "extreme"})")).preset, "slow");
}

// Source size, settings, expected size. w and h are the source's, ow and oh the output's.
struct ScaleCase {
    int w, h;
    const char* settings;
    int ow, oh;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ScaleCase. Without it a failing case would be shown as the raw bytes of the struct instead of
// something like "1920x1080 {...}".
void PrintTo(const ScaleCase& c, std::ostream* os) {
    *os << c.w << "x" << c.h << " " << c.settings;
}

class ScaledResolution : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(ScaledResolution, TakesTheShortSideOrTheCustomSide) {
    const ScaleCase& c = GetParam();
    EXPECT_EQ(scaled_resolution(c.w, c.h, doc(c.settings)), std::make_pair(c.ow, c.oh));
}

// A named resolution only shrinks, while a custom side may enlarge: 640x360 with CustomW 1280
// gives 1280x720. The computed side is 2 x round(half), with halves going up: width 28 from
// 320x240 gives height 21, half of it 10.5, so 22. Custom sides are limited first, then used: 8193
// becomes 8192, and 1920 x 8192 / 1080 = 14563.6 gives 14564. An unknown or missing value, a
// switch that is off, or a resolution that is no object keeps the source size, and a zero side is
// returned untouched.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScaledResolution,
    ::testing::Values(
        ScaleCase{1920, 1080, R"({"resolution": {"enabled": true, "value": "R720"}})", 1280, 720},
        // The short side, upright as wide: an upright phone clip keeps its 720 across.
        ScaleCase{1080, 1920, R"({"resolution": {"enabled": true, "value": "R720"}})", 720, 1280},
        ScaleCase{2160, 3840, R"({"resolution": {"enabled": true, "value": "R1080"}})", 1080, 1920},
        ScaleCase{1080, 1080, R"({"resolution": {"enabled": true, "value": "R720"}})", 720, 720},
        // The long side follows, past the landscape frame: 2560 x 720 / 1080 = 1706.7, which
        // ffmpeg's "-2" makes 2 x round(853.3) = 1706.
        ScaleCase{2560, 1080, R"({"resolution": {"enabled": true, "value": "R720"}})", 1706, 720},
        ScaleCase{1080, 1920, R"({"resolution": {"enabled": true, "value": "R480"}})", 480, 854},
        // The short side already fits: never enlarged, odd sides truncated to even.
        ScaleCase{641, 361, R"({"resolution": {"enabled": true, "value": "R720"}})", 640, 360},
        ScaleCase{1280, 720, R"({"resolution": {"enabled": true, "value": "R720"}})", 1280, 720},
        ScaleCase{720, 1600, R"({"resolution": {"enabled": true, "value": "R720"}})", 720, 1600},
        ScaleCase{1440, 1080, R"({"resolution": {"enabled": true, "value": "R720"}})", 960, 720},
        ScaleCase{1281, 721, R"({"resolution": {"enabled": true, "value": "R720"}})", 1280, 720},
        // The fixed side as the command passes it (even for x264/x265, as typed for VP9), the
        // other from it.
        ScaleCase{320, 240,
                  R"({"resolution": {"enabled": true, "value": "CustomH", "custom": 243}})", 326,
                  244},
        ScaleCase{320, 240,
                  R"({"format": "webm", "resolution": {"enabled": true, "value": "CustomW",
                      "custom": 161}})",
                  161, 120},
        ScaleCase{320, 240,
                  R"({"resolution": {"enabled": true, "value": "CustomW", "custom": 28}})", 28, 22},
        ScaleCase{640, 360, R"({"resolution": {"enabled": true, "value": "R1080"}})", 640, 360},
        ScaleCase{1920, 1080, R"({"resolution": {"enabled": true, "value": "R480"}})", 854, 480},
        ScaleCase{640, 360,
                  R"({"resolution": {"enabled": true, "value": "CustomW", "custom": 1280}})", 1280,
                  720},
        ScaleCase{1920, 1080,
                  R"({"resolution": {"enabled": true, "value": "CustomH", "custom": 8193}})", 14564,
                  8192},
        ScaleCase{1920, 1080,
                  R"({"resolution": {"enabled": true, "value": "CustomH", "custom": 15}})", 28, 16},
        ScaleCase{1920, 1080,
                  R"({"resolution": {"enabled": true, "value": "CustomH", "custom": 16}})", 28, 16},
        ScaleCase{1920, 1080,
                  R"({"resolution": {"enabled": true, "value": "CustomH", "custom": "abc"}})", 1920,
                  1080},
        ScaleCase{1920, 1080, R"({"resolution": {"enabled": false, "value": "R720"}})", 1920, 1080},
        ScaleCase{1920, 1080, R"({"resolution": {"enabled": true, "value": "R9000"}})", 1920, 1080},
        ScaleCase{1920, 1080, R"({"resolution": {"enabled": true}})", 1920, 1080},
        ScaleCase{0, 1080, R"({"resolution": {"enabled": true, "value": "R720"}})", 0, 1080},
        ScaleCase{3, 4000, R"({"resolution": {"enabled": true, "value": "R720"}})", 2, 4000},
        ScaleCase{1920, 1080, R"({"resolution": "R720"})", 1920, 1080}));

// The document holds nothing but the custom side, so the limits apply on reading, whether or not
// resizing is switched on.
TEST(Profiles, CustomSideIsLimitedToTheBoxRange) {
    const auto custom = [](const Settings& v) {
        Settings d = Settings::object();
        d["resolution"] = {{"custom", v}};
        return options_from(d).encode.custom_px;
    };
    EXPECT_EQ(custom(16), 16);
    EXPECT_EQ(custom(8192), 8192);
    EXPECT_EQ(custom(15), CUSTOM_MIN_PX);
    EXPECT_EQ(custom(8193), CUSTOM_MAX_PX);
    EXPECT_EQ(custom(720.9), 720);
    EXPECT_EQ(custom("720"), 720);
    // Compared with a fresh BatchOptions instead of a number, so the default can change without
    // breaking the test.
    EXPECT_EQ(custom(nullptr), BatchOptions{}.encode.custom_px);
    EXPECT_EQ(custom("wide"), BatchOptions{}.encode.custom_px);
}

// Expected head and tail are the seconds really cut, 0 where that end is left alone.
struct TrimCase {
    const char* settings;
    double head, tail;
};

class TrimOffsets : public ::testing::TestWithParam<TrimCase> {};

TEST_P(TrimOffsets, ReadsTheSwitchesAndLengths) {
    const auto [head, tail] = trim_offsets(doc(GetParam().settings));
    EXPECT_DOUBLE_EQ(head, GetParam().head);
    EXPECT_DOUBLE_EQ(tail, GetParam().tail);
}

// The main switch rules both ends; head_enabled and tail_enabled count as on when absent. A
// negative length becomes 0 instead of lengthening the clip, "1.5" is read as a number, and null,
// other text or a missing length cuts nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, TrimOffsets,
    ::testing::Values(
        TrimCase{R"({"trim": {"enabled": false, "head_seconds": 3, "tail_seconds": 4}})", 0, 0},
        TrimCase{R"({"trim": {"enabled": true, "head_seconds": 0.32, "tail_seconds": 0.56}})", 0.32,
                 0.56},
        TrimCase{R"({"trim": {"enabled": true, "head_enabled": false, "head_seconds": 0.32,
                     "tail_seconds": 0.56}})",
                 0.0, 0.56},
        TrimCase{R"({"trim": {"enabled": true, "tail_enabled": false, "head_seconds": 2,
                     "tail_seconds": 0.56}})",
                 2.0, 0.0},
        TrimCase{R"({"trim": {"enabled": true, "head_seconds": -3, "tail_seconds": "1.5"}})", 0.0,
                 1.5},
        TrimCase{R"({"trim": {"enabled": true, "head_seconds": null, "tail_seconds": "x"}})", 0.0,
                 0.0},
        TrimCase{R"({"trim": {"enabled": true}})", 0.0, 0.0},
        TrimCase{R"({"trim": 5})", 0.0, 0.0}));

TEST(Profiles, EffectiveDurationNeverAppliesACutThatEatsTheFile) {
    const BatchOptions cut46 =
        doc(R"({"trim": {"enabled": true, "head_seconds": 4, "tail_seconds": 6}})");
    const BatchOptions cut4595 =
        doc(R"({"trim": {"enabled": true, "head_seconds": 4, "tail_seconds": 5.95}})");
    const BatchOptions cut12 =
        doc(R"({"trim": {"enabled": true, "head_seconds": 1, "tail_seconds": 2}})");
    // 4 + 6 takes all 10 seconds, so the cut is dropped and the full length is reported.
    EXPECT_DOUBLE_EQ(effective_duration(10, cut46), 10.0);
    // 10 - 4 - 5.95 leaves 0.05, which is raised to the floor of 0.1. The cut still applies here
    // because something remains.
    EXPECT_DOUBLE_EQ(effective_duration(10, cut4595), 0.1);
    EXPECT_DOUBLE_EQ(effective_duration(10, cut12), 7.0);
    EXPECT_DOUBLE_EQ(effective_duration(10, doc("{}")), 10.0);
    // A zero or negative length gives 0, not the 0.1 floor, so callers must be ready for a zero
    // duration.
    EXPECT_DOUBLE_EQ(effective_duration(0, cut12), 0.0);
    EXPECT_DOUBLE_EQ(effective_duration(-5, cut12), 0.0);
}

// Case is ignored when matching, and the stored format is the lower-case key. The fallback happens
// while the options are read, so output_ext just puts a dot before a format that is already valid.
TEST(Profiles, OutputFormatFallsBackToMp4) {
    const std::pair<const char*, const char*> cases[] = {{R"({"format": "MKV"})", "mkv"},
                                                         {R"({"format": "flv"})", "mp4"},
                                                         {R"({"format": ""})", "mp4"},
                                                         {R"({"format": null})", "mp4"},
                                                         {R"({"format": 3})", "mp4"},
                                                         {R"({"format": "webm"})", "webm"},
                                                         {R"({})", "mp4"}};
    for (const auto& [settings, expected] : cases) {
        EXPECT_EQ(doc(settings).encode.format, QString::fromUtf8(expected)) << settings;
        EXPECT_EQ(output_ext(doc(settings)), "." + QString::fromUtf8(expected)) << settings;
    }
}

TEST(Profiles, CopyTrimNeedsCompressionOffACutNoResizeAndNoWebm) {
    // Meets every condition for the fast cut; each breaker below changes one of them.
    const char* base = R"({"compress_enabled": false, "trim": {"enabled": true,
        "head_seconds": 2, "tail_seconds": 0}, "format": "mov"})";
    const auto is_copy_trim = [](const Settings& s) {
        return run_mode(options_from(s)) == RunMode::FastCut;
    };
    EXPECT_TRUE(is_copy_trim(Settings::parse(base)));
    // Dropping the sound needs no re-encode of the picture, so mute keeps the fast cut.
    Settings mute = Settings::parse(base);
    mute["mute"] = true;
    EXPECT_TRUE(is_copy_trim(mute));

    const std::pair<const char*, Settings> breakers[] = {
        {"compression on", Settings{{"compress_enabled", true}}},
        {"compression missing", Settings{{"compress_enabled", nullptr}}},
        {"cut off", Settings{{"trim", {{"enabled", false}}}}},
        {"nothing cut", Settings{{"trim", {{"head_seconds", 0}}}}},
        {"resize", Settings{{"resolution", {{"enabled", true}}}}},
        {"webm", Settings{{"format", "webm"}}},
    };
    for (const auto& [what, patch] : breakers) {
        // The merge goes into nested objects: the "cut off" patch replaces trim.enabled and keeps
        // the 2 second head, so a failure points at that one condition.
        Settings s = deep_merge(Settings::parse(base), patch);
        // Null in the patch marks a key to be removed. Erasing it tests a document without
        // compress_enabled, which must count as compression on.
        if (patch.contains("compress_enabled") && patch["compress_enabled"].is_null()) {
            s.erase("compress_enabled");
        }
        EXPECT_FALSE(is_copy_trim(s)) << what;
    }
}
