// What an encode does with a source's dynamic range: the Dolby Vision base layer of each
// profile, the plan for each output, the pixel depths and the record's JSON.
#include "core/hdr_info.h"
#include "core/media_info.h"
#include "core/settings_store.h"

#include <gtest/gtest.h>

namespace torvix {
namespace {

// The patch is JSON merged over the default settings, so a case states only what it changes and
// "{}" means the defaults as they are.
BatchOptions options(const char* patch) {
    return read_options(deep_merge(default_settings(), Settings::parse(patch)));
}

// Matrix, primaries, range and depth stay the same for every transfer, including bt709. A
// difference between two results therefore comes from the transfer tag alone.
VideoColour tagged(const char* transfer) {
    VideoColour c;
    c.matrix = "bt2020nc";
    c.primaries = "bt2020";
    c.transfer = transfer;
    c.range = "tv";
    c.bit_depth = 10;
    return c;
}

// Leaving out the transfer also clears the matrix and primaries, which makes an untagged stream
// whose Dolby Vision record is the only hint to its range. The "tv" range and the 10-bit depth
// remain.
VideoColour dolby(int profile, int compatibility, const char* transfer = "") {
    VideoColour c = tagged(transfer);
    if (*transfer == '\0') {
        c.matrix.clear();
        c.primaries.clear();
    }
    c.dolby_vision = DolbyVisionConfig{profile, 6, compatibility, true, false, true};
    return c;
}

struct DolbyCase {
    int profile;
    int compatibility;
    DolbyVisionBase base;
    DynamicRange untagged;  // what an untagged stream with this record is taken for
};

// Each row puts two questions to the same record: which base layer it describes, and what range an
// untagged stream carrying it is taken for. A base of None still gives Sdr as the range, as for
// profile 5 with compatibility 0, so the range alone cannot tell a missing base from an SDR one.
TEST(DolbyVision, EachProfilesBaseLayer) {
    const DolbyCase cases[] = {
        {5, 0, DolbyVisionBase::None, DynamicRange::Sdr},   // IPTPQc2: nothing to show without DV
        {7, 6, DolbyVisionBase::Hdr10, DynamicRange::Pq},   // Blu-ray dual layer
        {8, 1, DolbyVisionBase::Hdr10, DynamicRange::Pq},   // streaming HDR10 base
        {8, 2, DolbyVisionBase::Sdr, DynamicRange::Sdr},    // SDR base
        {8, 4, DolbyVisionBase::Hlg, DynamicRange::Hlg},    // a phone's HLG base
        {9, 2, DolbyVisionBase::Sdr, DynamicRange::Sdr},    // AVC with an SDR base
        {8, 0, DolbyVisionBase::None, DynamicRange::Sdr},   // no compatibility said
        {10, 1, DolbyVisionBase::Hdr10, DynamicRange::Pq},  // AV1 with an HDR10 base
        {10, 4, DolbyVisionBase::Hlg, DynamicRange::Hlg},
    };
    for (const DolbyCase& c : cases) {
        // The rows share their assertions, so a failure needs the trace to say which one broke,
        // for example "profile 8.4".
        SCOPED_TRACE(testing::Message() << "profile " << c.profile << "." << c.compatibility);
        EXPECT_EQ(dolby_vision_base(*dolby(c.profile, c.compatibility).dolby_vision), c.base);
        EXPECT_EQ(dynamic_range(dolby(c.profile, c.compatibility)), c.untagged);
    }
    // The stream's own transfer tag says what its frames are, whatever the record says.
    EXPECT_EQ(dynamic_range(dolby(8, 4, "arib-std-b67")), DynamicRange::Hlg);
    EXPECT_EQ(dynamic_range(dolby(8, 1, "smpte2084")), DynamicRange::Pq);
    EXPECT_EQ(dynamic_range(dolby(8, 2, "bt709")), DynamicRange::Sdr);
}

// Both flags default to false and are compared for every row, so a case that leaves them out also
// asserts that no Dolby Vision is dropped and that the colours can be read.
struct PlanCase {
    const char* name;
    VideoColour colour;
    const char* patch;
    HdrAction action;
    bool dolby_dropped = false;
    bool unreadable = false;
};

// GoogleTest finds this by argument-dependent lookup. The suite below has no name generator, so
// its tests are numbered and this text is what ties a number to its case.
void PrintTo(const PlanCase& c, std::ostream* os) {
    *os << c.name;
}

class HdrPlanTest : public testing::TestWithParam<PlanCase> {};

TEST_P(HdrPlanTest, KeepsConvertsOrLeavesThePicture) {
    const PlanCase& c = GetParam();
    const HdrPlan p = plan_hdr(c.colour, options(c.patch));
    // The plan must classify the source exactly as dynamic_range does; a second rule inside
    // plan_hdr would show up here.
    EXPECT_EQ(p.source, dynamic_range(c.colour));
    EXPECT_EQ(p.action, c.action);
    EXPECT_EQ(p.dolby_vision_dropped, c.dolby_dropped);
    EXPECT_EQ(p.unreadable_colours, c.unreadable);
}

// Compression off needs the one-second head cut beside it to count as a fast cut. With compression
// off alone there is nothing to do, and the PQ source then expects None instead of Copy.
const char* const FAST_CUT =
    R"({"compress_enabled":false,"trim":{"enabled":true,"head_seconds":1}})";

// The action and the two flags vary independently. Profile 5 to H.264 is untagged and has no base,
// so the range is Sdr and the action None, yet the Dolby Vision data is dropped and the colours
// are unreadable. The fast cut of the same source drops nothing, but its colours stay unreadable.
// Profile 8.4 to HEVC keeps its HLG picture and still loses the Dolby Vision data.
INSTANTIATE_TEST_SUITE_P(
    Presets, HdrPlanTest,
    testing::Values(
        PlanCase{"hlg_h264_default", tagged("arib-std-b67"), "{}", HdrAction::ToneMap},
        PlanCase{"pq_h264_compat", tagged("smpte2084"), R"({"preset":"compat"})",
                 HdrAction::ToneMap},
        PlanCase{"pq_hevc_mp4", tagged("smpte2084"), R"({"preset":"hevc"})", HdrAction::Keep},
        PlanCase{"hlg_hevc_mkv", tagged("arib-std-b67"), R"({"preset":"hevc","format":"mkv"})",
                 HdrAction::Keep},
        // WebM is VP9 and AVI MPEG-4 Part 2 whatever the preset: both 8-bit here.
        PlanCase{"pq_hevc_webm", tagged("smpte2084"), R"({"preset":"hevc","format":"webm"})",
                 HdrAction::ToneMap},
        PlanCase{"hlg_hevc_avi", tagged("arib-std-b67"), R"({"preset":"hevc","format":"avi"})",
                 HdrAction::ToneMap},
        PlanCase{"sdr_hevc", tagged("bt709"), R"({"preset":"hevc"})", HdrAction::None},
        PlanCase{"pq_av1_mp4", tagged("smpte2084"), R"({"preset":"av1"})", HdrAction::Keep},
        PlanCase{"hlg_av1_webm", tagged("arib-std-b67"), R"({"preset":"av1","format":"webm"})",
                 HdrAction::Keep},
        PlanCase{"pq_fast_cut", tagged("smpte2084"), FAST_CUT, HdrAction::Copy},
        PlanCase{"sdr_fast_cut", tagged("bt709"), FAST_CUT, HdrAction::None},
        PlanCase{"pq_nothing_to_do", tagged("smpte2084"), R"({"compress_enabled":false})",
                 HdrAction::None},
        PlanCase{"dv84_hevc", dolby(8, 4, "arib-std-b67"), R"({"preset":"hevc"})", HdrAction::Keep,
                 true},
        PlanCase{"dv81_h264", dolby(8, 1, "smpte2084"), "{}", HdrAction::ToneMap, true},
        PlanCase{"dv5_h264", dolby(5, 0), "{}", HdrAction::None, true, true},
        PlanCase{"dv5_fast_cut", dolby(5, 0), FAST_CUT, HdrAction::None, false, true}));

TEST(HdrEncoders, OnlyTenBitHdrEncodersCarryIt) {
    EXPECT_TRUE(encoder_carries_hdr(QStringLiteral("libx265")));
    EXPECT_TRUE(encoder_carries_hdr(QStringLiteral("libsvtav1")));
    // The empty name must be answered too, and with false.
    for (const char* e : {"libx264", "libvpx-vp9", "mpeg4", "h264_nvenc", ""}) {
        EXPECT_FALSE(encoder_carries_hdr(QString::fromLatin1(e))) << e;
    }
}

TEST(PixelDepth, FromThePixelFormatsName) {
    // Digits count as a depth only where the format's naming puts them. The 12 in nv12 and the 420
    // in yuv420p are not depths, so both give 8, while p010le gives 10. Text that is no pixel
    // format, such as "progressive" or "bt2020nc", gives 0, as does an empty name.
    const std::pair<const char*, int> cases[] = {
        {"yuv420p", 8},      {"yuvj420p", 8}, {"yuv420p10le", 10}, {"yuv422p12be", 12},
        {"yuv444p16le", 16}, {"p010le", 10},  {"p016le", 16},      {"nv12", 8},
        {"gray10le", 10},    {"gbrp", 8},     {"gbrp10le", 10},    {"rgb24", 8},
        {"progressive", 0},  {"", 0},         {"bt2020nc", 0}};
    for (const auto& [name, depth] : cases) {
        EXPECT_EQ(pixel_bit_depth(name), depth) << name;
    }
}

TEST(X265Metadata, InTheUnitsX265Takes) {
    // The fields run red, green, blue, white point, then highest and lowest luminance, while x265
    // wants green first, so the order changes but the numbers do not. Chromaticity counts in steps
    // of 0.00002 and luminance in steps of 0.0001 cd/m²: 34000 is 0.68 and 10000000 is 1000 cd/m².
    const MasteringDisplay m{34000, 16000, 13250, 34500, 7500, 3000, 15635, 16450, 10000000, 50};
    EXPECT_EQ(x265_master_display(m),
              "G(13250,34500)B(7500,3000)R(34000,16000)WP(15635,16450)L(10000000,50)");
    EXPECT_EQ(x265_max_cll(LightLevel{1000, 400}), "1000,400");
}

TEST(ColourRecord, SurvivesTheTaskListsJson) {
    MediaInfo m;
    m.has_video = true;
    m.colour = dolby(8, 4, "arib-std-b67");
    m.colour.mastering =
        MasteringDisplay{34000, 16000, 13250, 34500, 7500, 3000, 15635, 16450, 10000000, 50};
    m.colour.light = LightLevel{1000, 400};
    EXPECT_EQ(media_from_json(to_json(m)), m);
    // A record from before the colour was kept, and a damaged one, read as untagged.
    Json old = to_json(m);
    old.erase("colour");
    EXPECT_EQ(media_from_json(old).colour, VideoColour{});
    Json damaged = to_json(m);
    // Damage is contained field by field: a number for the transfer reads as empty and a string
    // for the mastering data as absent, while the light level and the Dolby Vision record beside
    // them survive.
    damaged["colour"]["transfer"] = 7;
    damaged["colour"]["mastering"] = "bright";
    const VideoColour c = media_from_json(damaged).colour;
    EXPECT_EQ(c.transfer, "");
    EXPECT_FALSE(c.mastering.has_value());
    EXPECT_EQ(c.light, m.colour.light);
    EXPECT_EQ(c.dolby_vision, m.colour.dolby_vision);
}

}  // namespace
}  // namespace torvix
