// The commands of an encode held to a bit rate: both passes of a software encode, compared
// element by element, and the capped single pass of a hardware encoder.
#include "core/settings_store.h"
#include "ffmpeg/command_builder.h"
#include "support/options_doc.h"

#include <gtest/gtest.h>

namespace torvix {
namespace {

// Checks the argument lists returned by build_args_with for an encode with a RateControl, and by
// build_audio_redo_args for a sound-only encode. The constants below are the stretches that recur
// in those commands; cat joins them with a case's own arguments into one flat list. The
// parameterized cases compare the whole list, so a moved argument fails as surely as a wrong one.
// The tests after them check relations instead: two passes against each other, the escaping of a
// log path, and the command built without a rate. Changing a constant changes the expectation of
// each case that joins it.
const QStringList HEAD = {"FF",    "-y",       "-hide_banner", "-loglevel",
                          "error", "-nostats", "-progress",    "pipe:1"};
// Rounds each side down to an even number, so 641x481 becomes 640x480. The yuv420p format asked
// for beside it halves the colour planes both ways and cannot hold an odd side.
const QString EVEN = "crop=trunc(iw/2)*2:trunc(ih/2)*2";
// Copies the source's global tags, then removes three of them: ffmpeg deletes a tag whose value
// after the equals sign is empty. Those three describe the source's container, not the one being
// written.
const QStringList TAGS = {
    "-map_metadata",  "0",         "-metadata",         "major_brand=", "-metadata",
    "minor_version=", "-metadata", "compatible_brands="};
// Options of the MOV/MP4 muxer, so only cases writing those containers join this list. The first
// flag puts the index ahead of the media data, the second lets tags outside the standard set be
// stored.
const QStringList MOV = {"-movflags", "+faststart+use_metadata_tags"};
const QStringList AAC = {"-c:a", "aac", "-b:a", "128k"};
const QStringList OPUS = {"-c:a", "libopus", "-b:a", "128k", "-ar", "48000"};
// The null muxer discards what it receives; the dash only fills the place of the output name
// ffmpeg insists on.
const QStringList NULL_OUT = {"-an", "-f", "null", "-"};
// A prefix rather than a finished file name: the x265 expectation has ".x265" appended to it.
const QString LOG = "/tmp/.a.torvix-part.mp4.pass";

// Pass 0 stands for a single rate-held encode and clears the log path, so a log given with it is
// ignored. The seconds are the length kept after cuts, from which the second x264 pass takes its
// tolerance.
RateControl rate(long long bps, int pass, const QString& log = LOG, double seconds = 100.0) {
    RateControl r;
    r.video_bps = bps;
    r.pass = pass;
    r.passlog = pass != 0 ? log : QString();
    r.seconds = seconds;
    return r;
}

// Appends the elements of each part in order, not the parts as nested lists. An empty part adds
// nothing, which lets a case leave out a stretch such as the container flags.
QStringList cat(std::initializer_list<QStringList> parts) {
    QStringList out;
    for (const auto& p : parts) {
        out << p;
    }
    return out;
}

// One command to check. The patch is JSON laid over the default settings, so it names only what
// differs; an empty hw means a software encode. The expected list starts with the program itself.
struct RateCase {
    const char* name;
    const char* patch;
    HwChoice hw;
    RateControl rate;
    QStringList expected;
};

// GoogleTest finds this overload by argument type and prints the case's name in failures instead
// of the struct's raw bytes.
void PrintTo(const RateCase& c, std::ostream* os) {
    *os << c.name;
}

class RateTest : public ::testing::TestWithParam<RateCase> {};

TEST_P(RateTest, ArgumentsMatchElementByElement) {
    const RateCase& c = GetParam();
    const BatchOptions o = options_from(deep_merge(default_settings(), Settings::parse(c.patch)));
    // The name follows the merged settings, not the patch text, so a case without a format gets
    // the default's branch.
    const QString out = o.encode.format == u"webm" ? "out.webm" : "out.mp4";
    // The source is 100 seconds long here. The rate's seconds are given separately, so a case with
    // a cut must pass the matching kept length itself.
    const QStringList cmd = build_args_with("in.mp4", out, o, 100, "FF", c.hw, c.rate).cmd;
    EXPECT_EQ(cmd, c.expected) << cmd.join(' ').toStdString();
}

// Of the 100-second source this keeps 100 - 2 - 3 = 95 seconds: hence "-ss 2.000", "-t 95.000" and
// the 95.0 handed to rate.
const char* const TRIMMED = R"({"trim":{"enabled":true,"head_seconds":2,"tail_seconds":3}})";

// The closing lambda turns each name into the test's suffix, so names must be unique and hold only
// letters, digits and underscores. Two cases fix both sides of the tolerance rule: 95 seconds give
// 0.95, while one second would give 0.01 and is raised to 0.02. In the last case the hardware
// choice says h264_qsv but the hevc preset makes it hevc_qsv: the choice supplies the encoder
// family, the preset the codec.
INSTANTIATE_TEST_SUITE_P(
    Cases, RateTest,
    ::testing::Values(
        // The first pass: the same picture and timing, statistics only, no sound, no file; x264's
        // quick first pass keeps three reference frames, 8x8 transforms, sub-pixel decisions by
        // transformed differences and trellis.
        RateCase{
            "x264_pass1",
            TRIMMED,
            {},
            rate(500000, 1, LOG, 95.0),
            cat({HEAD,
                 {"-i",           "in.mp4",  "-ss",          "2.000",
                  "-t",           "95.000",  "-c:v",         "libx264",
                  "-b:v",         "500000",  "-preset",      "medium",
                  "-profile:v",   "high",    "-pass",        "1",
                  "-passlogfile", LOG,       "-x264-params", "subme=3:trellis=1:ref=3:8x8dct=1",
                  "-pix_fmt",     "yuv420p", "-vf",          EVEN,
                  "-fps_mode",    "vfr"},
                 NULL_OUT})},
        // The main profile has no 8x8 transforms: neither pass uses them.
        RateCase{"x264_main_pass1",
                 R"({"preset":"compat"})",
                 {},
                 rate(500000, 1),
                 cat({HEAD,
                      {"-i",           "in.mp4",
                       "-c:v",         "libx264",
                       "-b:v",         "500000",
                       "-preset",      "medium",
                       "-profile:v",   "main",
                       "-level",       "4.0",
                       "-pass",        "1",
                       "-passlogfile", LOG,
                       "-x264-params", "subme=3:trellis=1:ref=3",
                       "-pix_fmt",     "yuv420p",
                       "-vf",          EVEN,
                       "-fps_mode",    "vfr"},
                      NULL_OUT})},
        // The second pass's rate tolerance is a hundredth of the kept length, at least 0.02.
        RateCase{
            "x264_pass2",
            TRIMMED,
            {},
            rate(480000, 2, LOG, 95.0),
            cat({HEAD,
                 {"-i",           "in.mp4",       "-ss",      "2.000",   "-t",           "95.000",
                  "-c:v",         "libx264",      "-b:v",     "480000",  "-preset",      "medium",
                  "-profile:v",   "high",         "-pass",    "2",       "-passlogfile", LOG,
                  "-x264-params", "ratetol=0.95", "-pix_fmt", "yuv420p", "-vf",          EVEN,
                  "-fps_mode",    "vfr"},
                 TAGS,
                 MOV,
                 AAC,
                 {"out.mp4"}})},
        RateCase{
            "x264_pass2_one_second",
            R"({"mute":true})",
            {},
            rate(480000, 2, LOG, 1.0),
            cat({HEAD,
                 {"-i",           "in.mp4", "-c:v",         "libx264",      "-b:v",     "480000",
                  "-preset",      "medium", "-profile:v",   "high",         "-pass",    "2",
                  "-passlogfile", LOG,      "-x264-params", "ratetol=0.02", "-pix_fmt", "yuv420p",
                  "-vf",          EVEN,     "-fps_mode",    "vfr"},
                 TAGS,
                 MOV,
                 {"-an", "out.mp4"}})},
        // x265 takes its pass inside its own parameter list, in one -x265-params.
        RateCase{"x265_pass2",
                 R"({"preset":"hevc","mute":true})",
                 {},
                 rate(300000, 2),
                 cat({HEAD,
                      {"-i", "in.mp4", "-c:v", "libx265", "-b:v", "300000", "-preset", "medium",
                       "-x265-params", "log-level=error:pass=2:stats=" + LOG + ".x265", "-tag:v",
                       "hvc1", "-pix_fmt", "yuv420p", "-vf", EVEN, "-fps_mode", "vfr"},
                      TAGS,
                      MOV,
                      {"-an", "out.mp4"}})},
        // VP9 for WebM, even with a hardware encoder at hand.
        RateCase{"vp9_pass1",
                 R"({"format":"webm","resolution":{"enabled":true,"value":"R720"}})",
                 {QStringLiteral("h264_nvenc"), std::nullopt, false, false},
                 rate(700000, 1),
                 cat({HEAD,
                      {"-i",
                       "in.mp4",
                       "-c:v",
                       "libvpx-vp9",
                       "-b:v",
                       "700000",
                       "-deadline",
                       "good",
                       "-cpu-used",
                       "4",
                       "-pass",
                       "1",
                       "-passlogfile",
                       LOG,
                       "-pix_fmt",
                       "yuv420p",
                       "-vf",
                       "scale=w='if(lte(min(iw,ih),720),trunc(iw/"
                       "2)*2,if(gte(iw,ih),-2,720))':h='if(lte(min(iw,ih),720),trunc(ih/"
                       "2)*2,if(gte(iw,ih),720,-2))'",
                       "-fps_mode",
                       "vfr"},
                      NULL_OUT})},
        // A hardware encoder: one pass, constant rate capped over a one-second buffer.
        RateCase{
            "nvenc_capped",
            "{}",
            {QStringLiteral("h264_nvenc"), std::nullopt, false, false},
            rate(900000, 0),
            cat({HEAD,
                 {"-i",       "in.mp4",  "-c:v",   "h264_nvenc", "-preset",   "p4",       "-rc",
                  "cbr",      "-b:v",    "900000", "-maxrate",   "900000",    "-bufsize", "900000",
                  "-pix_fmt", "yuv420p", "-vf",    EVEN,         "-fps_mode", "vfr"},
                 TAGS,
                 MOV,
                 AAC,
                 {"out.mp4"}})},
        RateCase{"qsv_hevc_capped",
                 R"({"preset":"hevc"})",
                 {QStringLiteral("h264_qsv"), std::nullopt, false, false},
                 rate(900000, 0),
                 cat({HEAD,
                      {"-i",       "in.mp4",   "-c:v",   "hevc_qsv", "-preset",   "medium", "-b:v",
                       "900000",   "-maxrate", "900000", "-bufsize", "900000",    "-tag:v", "hvc1",
                       "-pix_fmt", "yuv420p",  "-vf",    EVEN,       "-fps_mode", "vfr"},
                      TAGS,
                      MOV,
                      AAC,
                      {"out.mp4"}})}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RateCommands, BothPassesShareEverythingBeforeTheOutput) {
    // Filters, cut and timing must match between the passes, or the statistics describe
    // different frames. Only the pass's number and x264's own settings for it differ.
    for (const char* patch :
         {R"({"trim":{"enabled":true,"head_seconds":1.5},"resolution":{"enabled":true,
              "value":"CustomW","custom":641}})",
          R"({"format":"avi","preset":"compat"})", R"({"format":"webm"})"}) {
        // Each patch goes through the same merge as real settings. The odd custom width of 641
        // makes the scaling filter part of the comparison.
        const BatchOptions o = options_from(deep_merge(default_settings(), Settings::parse(patch)));
        QStringList one = build_args_with("in.mp4", "o", o, 30, "FF", {}, rate(1, 1)).cmd;
        QStringList two = build_args_with("in.mp4", "o", o, 30, "FF", {}, rate(1, 2)).cmd;
        // The value of -fps_mode is the last argument both passes share. A missing flag gives -1 +
        // 2 = 1, which the check below rejects before the lists are cut at a meaningless place.
        const qsizetype end = one.indexOf("-fps_mode") + 2;
        ASSERT_GT(end, 2) << patch;
        EXPECT_EQ(one.mid(end), NULL_OUT) << patch;
        one = one.mid(0, end);
        // The first pass's index is used on both lists. If the second pass has an extra or missing
        // argument, the lists shift against each other and the final comparison fails.
        two = two.mid(0, end);
        const qsizetype pass = one.indexOf("-pass");
        ASSERT_GE(pass, 0) << patch;
        // Overwrites "1" with the second pass's "2", so the known difference drops out and the
        // final comparison can demand full equality.
        one[pass + 1] = two[pass + 1];
        const qsizetype x264 = one.indexOf("-x264-params");
        // Both searches give -1 when the encoder is not x264, so this also demands that the flag
        // is in both passes or in neither.
        EXPECT_EQ(two.indexOf("-x264-params"), x264) << patch;
        if (x264 >= 0) {
            one[x264 + 1] = two[x264 + 1];
        }
        EXPECT_EQ(one, two) << patch;
    }
}

// Colons separate the entries of this list and a backslash escapes the next character, so both
// need escaping within the path: C:\v becomes C\:\\v. Unescaped, the drive's colon would end the
// stats entry after "C".
TEST(RateCommands, AWindowsPathIsEscapedInsideTheX265Parameters) {
    BatchOptions o;
    o.encode.preset = "hevc";
    const QStringList cmd =
        build_args_with("in.mp4", "out.mp4", o, 10, "FF", {}, rate(1, 1, R"(C:\v\a.pass)")).cmd;
    const qsizetype at = cmd.indexOf("-x265-params");
    ASSERT_GE(at, 0);
    EXPECT_EQ(cmd.at(at + 1), R"(log-level=error:pass=1:stats=C\:\\v\\a.pass.x265)");
    // A quote in a folder name stays part of the name.
    const QStringList quoted =
        build_args_with("in.mp4", "out.mp4", o, 10, "FF", {}, rate(1, 2, "/home/u/Bob's v/a")).cmd;
    // The quote is escaped because it would otherwise open a quoted stretch; the space needs
    // nothing, as the whole list is a single argument. A missing flag would give index -1 + 1 = 0,
    // the program name, and still fail the comparison.
    EXPECT_EQ(quoted.at(quoted.indexOf("-x265-params") + 1),
              R"(log-level=error:pass=2:stats=/home/u/Bob\'s v/a.x265)");
}

// The rate argument is left out, so its default applies. The bit rate option is still written,
// with 0 in place of a target.
TEST(RateCommands, WithoutARateTheQualityDecidesAsBefore) {
    const QStringList cmd = build_args_with("in.mp4", "out.mp4", BatchOptions{}, 10, "FF", {}).cmd;
    EXPECT_TRUE(cmd.contains("-crf"));
    EXPECT_FALSE(cmd.contains("-pass"));
    const qsizetype at = cmd.indexOf("-b:v");
    ASSERT_GE(at, 0);
    EXPECT_EQ(cmd.at(at + 1), "0");
}

// The sound of a finished output encoded again at a lower rate: everything else copied, the
// batch's audio codec and sample rate, the metadata carried over.
TEST(RateCommands, TheSoundAloneIsEncodedAgain) {
    // The container part is empty for WebM because the MOV flags belong to another muxer.
    struct Case {
        const char* patch;
        QStringList audio;
        QStringList container;
    };
    for (const Case& c :
         {Case{"{}", {"-c:a", "aac", "-b:a", "112k"}, MOV},
          Case{R"({"format":"webm"})", {"-c:a", "libopus", "-b:a", "112k", "-ar", "48000"}, {}},
          Case{R"({"format":"mov"})", {"-c:a", "aac", "-b:a", "112k"}, MOV}}) {
        const BatchOptions o =
            options_from(deep_merge(default_settings(), Settings::parse(c.patch)));
        EXPECT_TRUE(audio_redo_keeps_timing(o)) << c.patch;
        // The order matters: ffmpeg lets the last matching codec option win, so "-c copy" comes
        // first and the later "-c:a" overrides it for the sound alone. Reversed, the sound would
        // be copied too. The rate of 112000 is written as "112k".
        EXPECT_EQ(build_audio_redo_args("/t/a.part", "/t/a.part.audio", o, 112000, "FF"),
                  cat({HEAD,
                       {"-i", "/t/a.part", "-map", "0", "-c", "copy"},
                       c.audio,
                       TAGS,
                       c.container,
                       {"/t/a.part.audio"}}))
            << c.patch;
    }
    // Matroska's AAC and AVI would start the sound later with each encode; a muted output has
    // no sound to encode.
    for (const char* patch : {R"({"format":"mkv"})", R"({"format":"avi"})", R"({"mute":true})"}) {
        // Each patch changes one setting only, so each of them must be enough by itself to rule
        // the sound-only encode out.
        EXPECT_FALSE(audio_redo_keeps_timing(
            options_from(deep_merge(default_settings(), Settings::parse(patch)))))
            << patch;
    }
}

}  // namespace
}  // namespace torvix
