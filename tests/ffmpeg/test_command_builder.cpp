// Command lines compared element by element with the documented examples.
#include "core/settings_store.h"
#include "ffmpeg/command_builder.h"
#include "ffmpeg/ffmpeg_error.h"
#include "support/options_doc.h"

#include <gtest/gtest.h>

namespace torvix {
namespace {

// Element 0 is the program itself: the tests pass "FF" as the ffmpeg path, and the builder returns
// it as the head of the list. The rest keeps the two output streams apart: progress reports go to
// standard output through "pipe:1", while "-nostats" and "-loglevel error" leave standard error to
// real error messages.
const QStringList HEAD = {"FF",    "-y",       "-hide_banner", "-loglevel",
                          "error", "-nostats", "-progress",    "pipe:1"};
// The quality number is the default CRF on x264's own scale, and other encoders get a shifted one.
// In the rows below 28 becomes 34 for the H.264 hardware encoders and 36 for VP9, and HEVC's 30
// becomes 36 in hardware. A change of the default CRF therefore touches those literals as well as
// this list.
const QStringList X264_28 = {"-c:v",    "libx264", "-crf",       "28",
                             "-preset", "medium",  "-profile:v", "high"};
// Without a resize, 4:2:0 H.264 and H.265 drop the last column and row of an odd-sized source.
const QString EVEN = "crop=trunc(iw/2)*2:trunc(ih/2)*2";
// Sound for the re-encodes to MP4, MOV and MKV. The WebM rows spell out Opus with a fixed 48000 Hz
// rate and the AVI row MP3, while stream copies name no sound codec because "-c copy" covers the
// sound too.
const QStringList AAC = {"-c:a", "aac", "-b:a", "128k"};
// The source's container tags (its dates above all) without its container brands.
const QStringList TAGS = {
    "-map_metadata",  "0",         "-metadata",         "major_brand=", "-metadata",
    "minor_version=", "-metadata", "compatible_brands="};
// Every encode keeps each frame's own time and the tags.
const QStringList KEPT = QStringList{"-fps_mode", "vfr"} + TAGS;
// MP4 and MOV: the index first, and tags outside the container's fixed list kept as keys.
const QStringList MOV = {"-movflags", "+faststart+use_metadata_tags"};
// A stream copy into MP4 keeps the tag flag but not "+faststart", which makes ffmpeg rewrite the
// finished file to move its index to the front. Copies into MKV carry no "-movflags" at all.
const QStringList MOV_COPY = {"-movflags", "+use_metadata_tags"};

// Joins the parts in the order given, which is the order of the command line. That order matters
// to ffmpeg: an option applies to the next input or output named after it, so the same "-ss" or
// "-c:v" means something else on the other side of "-i".
QStringList cat(std::initializer_list<QStringList> parts) {
    QStringList out;
    for (const auto& p : parts) {
        out << p;
    }
    return out;
}

// What follows the video codec in an MP4 or MOV encode without a resize whose frames are in system
// memory. It is built while the program starts, from EVEN, KEPT, MOV and AAC, and objects in one
// source file are initialised from top to bottom, so it has to stay below them.
const QStringList TAIL_MP4 =
    cat({{"-pix_fmt", "yuv420p", "-b:v", "0", "-vf", EVEN}, KEPT, MOV, AAC, {"out.mp4"}});

// One row of the table: settings, source length and hardware on the way in, the full command and
// the reported hardware on the way out. The reported fields come last and have defaults, so a row
// that expects a software encode or a copy can end at its command.
struct BuildCase {
    const char* name;
    const char* patch;  // merged over the default settings
    // Length of the source in seconds, from which the length of a cut is computed: 100 with 0.32
    // off the head and 0.56 off the tail gives "-t 99.120". Zero stands for an unknown length.
    double duration;
    // Hardware already chosen, so no graphics card is needed to run the table. The H.264 encoder's
    // name stands for its whole family: with the hevc preset, "h264_nvenc" puts "hevc_nvenc" into
    // the command, yet the reported name stays "h264_nvenc".
    HwChoice hw;
    // The whole command, program name included. The output is "out.mp4" even in rows for MKV, WebM
    // or AVI, because the container's arguments follow the format setting and not the file name's
    // ending.
    QStringList expected;
    // The record's hardware fields as the builder reports them.
    std::optional<QString> hw_out = std::nullopt;
    // Left empty when the command decodes in software. That holds for the QSV and AMF rows, which
    // have a hardware encoder but no decoder, and for a stream copy even if a decoder was offered.
    std::optional<QString> hwdec_out = std::nullopt;
    // True when frames stay in GPU memory from decoder to encoder. GPU scaling alone does not
    // count: that row also asks for cuda output frames, but its filter ends in "hwdownload", so
    // false is expected.
    bool zerocopy_out = false;
    // True when the resize itself runs on the GPU through "scale_cuda". After a failed attempt the
    // caller passes false, and the same 720p settings must then give the plain "scale" filter with
    // the same size expressions.
    bool hwscale_out = false;
};

// GoogleTest finds this by the argument's type, so it has to stay in BuildCase's namespace.
// Without it a failure would dump the struct's bytes. The instantiation below gives its tests no
// names, only numbers, so this is where a failing row shows its name.
void PrintTo(const BuildCase& c, std::ostream* os) {
    *os << c.name;
}

// An NVIDIA choice with encoder and decoder. The flags decide where frames live: (true, false)
// keeps them on the GPU, so there is no "-pix_fmt" and no "-vf"; (false, false) brings them to
// system memory for the software filters; (false, true) scales on the GPU and downloads the
// result.
HwChoice nvenc(bool zerocopy, bool hwscale) {
    return {QStringLiteral("h264_nvenc"), QStringLiteral("h264_cuvid"), zerocopy, hwscale};
}

class BuildTest : public ::testing::TestWithParam<BuildCase> {};

// Takes a row through the path of stored settings: JSON patch, merge over the defaults, typed
// options, command. Both the arguments and the reported hardware are checked, since a command can
// be right while its record claims an accelerator that was not used.
TEST_P(BuildTest, ArgumentsMatchElementByElement) {
    const BuildCase& c = GetParam();
    // The limits are part of what is tested here. Reading the merged settings turns a custom
    // height of 8193 into 8192 and accepts a width stored as the string "1279", so building
    // BatchOptions by hand would not exercise those rows.
    const BatchOptions s = options_from(deep_merge(default_settings(), Settings::parse(c.patch)));
    const BuildResult r = build_args_with("in.mp4", "out.mp4", s, c.duration, "FF", c.hw);
    // Has to stop the test on a mismatch: the loop below runs over the built command and indexes
    // the expected list with the same number, so a longer command would read past its end. The
    // message shows the full command, as the sizes alone don't tell which argument is extra.
    ASSERT_EQ(r.cmd.size(), c.expected.size()) << r.cmd.join(' ').toStdString();
    for (qsizetype i = 0; i < r.cmd.size(); ++i) {
        EXPECT_EQ(r.cmd[i], c.expected[i]) << "element " << i;
    }
    // Compared with what the command really uses, not with what was offered.
    // "fast_cut_ignores_hardware" is given a zero-copy NVIDIA choice and still expects no encoder,
    // no decoder and both flags false.
    EXPECT_EQ(r.hw, c.hw_out);
    EXPECT_EQ(r.hwdec, c.hwdec_out);
    EXPECT_EQ(r.zerocopy, c.zerocopy_out);
    EXPECT_EQ(r.hwscale, c.hwscale_out);
}

// Shared by rows that differ in source length. At 100 seconds the cut starts at 0.320 and lasts
// 99.120. At 0.8 seconds the two ends add up to 0.88, more than the file has, so it is copied
// whole without "-ss" or "-t".
const char* const CUT_COPY_MKV =
    R"({"compress_enabled":false,"format":"mkv",
        "trim":{"enabled":true,"head_seconds":0.32,"tail_seconds":0.56}})";

// Cuts follow two patterns. A stream copy seeks before "-i", a re-encode after it. The length is
// what both ends leave: 60 less 2 and 3 gives 55.000. A remainder above zero is raised to a tenth
// of a second (10 less 4 and 5.95 leaves 0.05, so "0.100"), while nothing left, as with 5 less 2
// and 3, keeps the whole file. WebM is re-encoded even with compression off, so its cut takes the
// second form.
INSTANTIATE_TEST_SUITE_P(
    Documented, BuildTest,
    ::testing::Values(
        BuildCase{"defaults", "{}", 10, {}, cat({HEAD, {"-i", "in.mp4"}, X264_28, TAIL_MP4})},
        BuildCase{"compat",
                  R"({"preset":"compat"})",
                  10,
                  {},
                  cat({HEAD,
                       {"-i", "in.mp4", "-c:v", "libx264", "-crf", "26", "-preset", "medium",
                        "-profile:v", "main", "-level", "4.0"},
                       TAIL_MP4})},
        BuildCase{"fast_cut",
                  CUT_COPY_MKV,
                  100,
                  {},
                  cat({HEAD,
                       {"-ss", "0.320", "-i", "in.mp4", "-t", "99.120", "-c", "copy",
                        "-avoid_negative_ts", "make_zero"},
                       TAGS,
                       {"out.mp4"}})},
        BuildCase{"fast_cut_too_short",
                  CUT_COPY_MKV,
                  0.8,
                  {},
                  cat({HEAD, {"-i", "in.mp4", "-c", "copy"}, TAGS, {"out.mp4"}})},
        // Hardware choices never reach a stream copy.
        BuildCase{"fast_cut_ignores_hardware", CUT_COPY_MKV, 0.8, nvenc(true, false),
                  cat({HEAD, {"-i", "in.mp4", "-c", "copy"}, TAGS, {"out.mp4"}})},
        BuildCase{"fast_cut_head_off_mute",
                  R"({"compress_enabled":false,"mute":true,
                      "trim":{"enabled":true,"head_enabled":false,"tail_seconds":1}})",
                  10,
                  {},
                  cat({HEAD,
                       {"-ss", "0.000", "-i", "in.mp4", "-t", "9.000", "-c", "copy",
                        "-avoid_negative_ts", "make_zero", "-an"},
                       TAGS,
                       MOV_COPY,
                       {"out.mp4"}})},
        BuildCase{"fast_cut_min_segment",
                  R"({"compress_enabled":false,
                      "trim":{"enabled":true,"head_seconds":4,"tail_seconds":5.95}})",
                  10,
                  {},
                  cat({HEAD,
                       {"-ss", "4.000", "-i", "in.mp4", "-t", "0.100", "-c", "copy",
                        "-avoid_negative_ts", "make_zero"},
                       TAGS,
                       MOV_COPY,
                       {"out.mp4"}})},
        BuildCase{"reencode_cut",
                  R"({"trim":{"enabled":true,"head_seconds":2,"tail_seconds":3}})",
                  60,
                  {},
                  cat({HEAD, {"-i", "in.mp4", "-ss", "2.000", "-t", "55.000"}, X264_28, TAIL_MP4})},
        BuildCase{"reencode_cut_whole_file",
                  R"({"trim":{"enabled":true,"head_seconds":2,"tail_seconds":3}})",
                  5,
                  {},
                  cat({HEAD, {"-i", "in.mp4"}, X264_28, TAIL_MP4})},
        // A zero duration cannot be cut: the file is kept whole.
        BuildCase{"reencode_cut_unknown_duration",
                  R"({"trim":{"enabled":true,"head_seconds":2,"tail_seconds":3}})",
                  0,
                  {},
                  cat({HEAD, {"-i", "in.mp4"}, X264_28, TAIL_MP4})},
        BuildCase{"webm_crf30",
                  R"({"format":"webm","quality":{"override_enabled":true,"crf":30}})",
                  10,
                  {},
                  cat({HEAD,
                       {"-i", "in.mp4", "-c:v", "libvpx-vp9", "-crf", "38", "-deadline", "good",
                        "-cpu-used", "4", "-pix_fmt", "yuv420p", "-b:v", "0"},
                       KEPT,
                       {"-c:a", "libopus", "-b:a", "128k", "-ar", "48000", "out.mp4"}})},
        BuildCase{"webm_crf60_never_hardware",
                  R"({"format":"webm","gpu_enabled":true,
                      "quality":{"override_enabled":true,"crf":60}})",
                  10, nvenc(true, false),
                  // The stored CRF is limited to the slider's 34 when it is read: VP9 gets 42.
                  cat({HEAD,
                       {"-i", "in.mp4", "-c:v", "libvpx-vp9", "-crf", "42", "-deadline", "good",
                        "-cpu-used", "4", "-pix_fmt", "yuv420p", "-b:v", "0"},
                       KEPT,
                       {"-c:a", "libopus", "-b:a", "128k", "-ar", "48000", "out.mp4"}})},
        BuildCase{"webm_cut_is_reencoded",
                  R"({"format":"webm","compress_enabled":false,
                      "trim":{"enabled":true,"head_seconds":1,"tail_seconds":1}})",
                  10,
                  {},
                  cat({HEAD,
                       {"-i", "in.mp4", "-ss", "1.000", "-t", "8.000", "-c:v", "libvpx-vp9", "-crf",
                        "36", "-deadline", "good", "-cpu-used", "4", "-pix_fmt", "yuv420p", "-b:v",
                        "0"},
                       KEPT,
                       {"-c:a", "libopus", "-b:a", "128k", "-ar", "48000", "out.mp4"}})},
        BuildCase{"hevc_software",
                  R"({"preset":"hevc","format":"mov"})",
                  10,
                  {},
                  cat({HEAD,
                       {"-i", "in.mp4", "-c:v", "libx265", "-crf", "30", "-preset", "medium",
                        "-x265-params", "log-level=error", "-tag:v", "hvc1"},
                       TAIL_MP4})},
        // libx265's banner and summary stay out of the error lines; the odd width is rounded.
        BuildCase{"hevc_software_odd_custom_width",
                  R"({"preset":"hevc","format":"mkv",
                      "resolution":{"enabled":true,"value":"CustomW","custom":321}})",
                  10,
                  {},
                  cat({HEAD,
                       {"-i", "in.mp4", "-c:v", "libx265", "-crf", "30", "-preset", "medium",
                        "-x265-params", "log-level=error", "-tag:v", "hvc1", "-pix_fmt", "yuv420p",
                        "-b:v", "0", "-vf", "scale=320:-2"},
                       KEPT,
                       AAC,
                       {"out.mp4"}})},
        // Zero-copy frames stay in GPU memory, where no software filter can reach them.
        BuildCase{
            "nvenc_hevc_zero_copy", R"({"preset":"hevc"})", 10, nvenc(true, false),
            cat({HEAD,
                 {"-hwaccel",   "cuda",    "-hwaccel_output_format",
                  "cuda",       "-c:v",    "h264_cuvid",
                  "-i",         "in.mp4",  "-c:v",
                  "hevc_nvenc", "-preset", "p4",
                  "-rc",        "vbr",     "-cq",
                  "36",         "-tag:v",  "hvc1",
                  "-b:v",       "0"},
                 KEPT,
                 MOV,
                 AAC,
                 {"out.mp4"}}),
            QStringLiteral("h264_nvenc"), QStringLiteral("h264_cuvid"), true, false},
        // Decoded frames come back to system memory: odd sides are cropped as on the processor.
        BuildCase{"nvenc_decoder_without_zero_copy", "{}", 10, nvenc(false, false),
                  cat({HEAD,
                       {"-hwaccel", "cuda", "-c:v", "h264_cuvid", "-i", "in.mp4", "-c:v",
                        "h264_nvenc", "-preset", "p4", "-rc", "vbr", "-cq", "34"},
                       TAIL_MP4}),
                  QStringLiteral("h264_nvenc"), QStringLiteral("h264_cuvid")},
        BuildCase{"nvenc_720p_gpu_scaling", R"({"resolution":{"enabled":true,"value":"R720"}})", 10,
                  nvenc(false, true),
                  cat({HEAD,
                       {"-hwaccel",
                        "cuda",
                        "-hwaccel_output_format",
                        "cuda",
                        "-c:v",
                        "h264_cuvid",
                        "-i",
                        "in.mp4",
                        "-c:v",
                        "h264_nvenc",
                        "-preset",
                        "p4",
                        "-rc",
                        "vbr",
                        "-cq",
                        "34",
                        "-pix_fmt",
                        "yuv420p",
                        "-b:v",
                        "0",
                        "-vf",
                        "scale_cuda=w='if(lte(min(iw,ih),720),trunc(iw/"
                        "2)*2,if(gte(iw,ih),-2,720))':h='if(lte(min(iw,ih),720),trunc(ih/"
                        "2)*2,if(gte(iw,ih),720,-2))':format=yuv420p,hwdownload,format=yuv420p"},
                       KEPT,
                       MOV,
                       AAC,
                       {"out.mp4"}}),
                  QStringLiteral("h264_nvenc"), QStringLiteral("h264_cuvid"), false, true},
        BuildCase{"nvenc_720p_after_gpu_scaling_failed",
                  R"({"resolution":{"enabled":true,"value":"R720"}})", 10, nvenc(false, false),
                  cat({HEAD,
                       {"-hwaccel",
                        "cuda",
                        "-c:v",
                        "h264_cuvid",
                        "-i",
                        "in.mp4",
                        "-c:v",
                        "h264_nvenc",
                        "-preset",
                        "p4",
                        "-rc",
                        "vbr",
                        "-cq",
                        "34",
                        "-pix_fmt",
                        "yuv420p",
                        "-b:v",
                        "0",
                        "-vf",
                        "scale=w='if(lte(min(iw,ih),720),trunc(iw/"
                        "2)*2,if(gte(iw,ih),-2,720))':h='if(lte(min(iw,ih),720),trunc(ih/"
                        "2)*2,if(gte(iw,ih),720,-2))'"},
                       KEPT,
                       MOV,
                       AAC,
                       {"out.mp4"}}),
                  QStringLiteral("h264_nvenc"), QStringLiteral("h264_cuvid")},
        BuildCase{
            "qsv_encoder_only",
            "{}",
            10,
            {QStringLiteral("h264_qsv"), std::nullopt, false, false},
            cat({HEAD,
                 {"-i", "in.mp4", "-c:v", "h264_qsv", "-preset", "medium", "-global_quality", "34"},
                 TAIL_MP4}),
            QStringLiteral("h264_qsv")},
        BuildCase{
            "amf_hevc",
            R"({"preset":"hevc","format":"mkv"})",
            10,
            {QStringLiteral("h264_amf"), std::nullopt, false, false},
            cat({HEAD,
                 {"-i",       "in.mp4",  "-c:v", "hevc_amf", "-quality", "balanced", "-rc",
                  "cqp",      "-qp_i",   "36",   "-qp_p",    "36",       "-tag:v",   "hvc1",
                  "-pix_fmt", "yuv420p", "-b:v", "0",        "-vf",      EVEN},
                 KEPT,
                 AAC,
                 {"out.mp4"}}),
            QStringLiteral("h264_amf")},
        BuildCase{"r1080_avi",
                  R"({"format":"avi","resolution":{"enabled":true,"value":"R1080"}})",
                  10,
                  {},
                  cat({HEAD,
                       {"-i", "in.mp4"},
                       // What AVI's players read: MPEG-4 Part 2 as Xvid at CRF 28's scale.
                       {"-c:v", "mpeg4", "-vtag", "XVID", "-g", "250", "-q:v", "8", "-mbd", "rd",
                        "-trellis", "1"},
                       {"-pix_fmt", "yuv420p", "-b:v", "0", "-vf",
                        "scale=w='if(lte(min(iw,ih),1080),trunc(iw/"
                        "2)*2,if(gte(iw,ih),-2,1080))':h='if(lte(min(iw,ih),1080),trunc(ih/"
                        "2)*2,if(gte(iw,ih),1080,-2))'",
                        // AVI has one constant rate and no presentation times.
                        "-fps_mode", "cfr"},
                       TAGS,
                       {"-c:a", "libmp3lame", "-b:a", "128k"},
                       {"out.mp4"}})},
        BuildCase{"r480_short_side",
                  R"({"format":"mkv","resolution":{"enabled":true,"value":"R480"}})",
                  10,
                  {},
                  cat({HEAD,
                       {"-i", "in.mp4"},
                       X264_28,
                       {"-pix_fmt", "yuv420p", "-b:v", "0", "-vf",
                        "scale=w='if(lte(min(iw,ih),480),trunc(iw/"
                        "2)*2,if(gte(iw,ih),-2,480))':h='if(lte(min(iw,ih),480),trunc(ih/"
                        "2)*2,if(gte(iw,ih),480,-2))'"},
                       KEPT,
                       AAC,
                       {"out.mp4"}})},
        // An odd custom side goes to the nearest even number, ties to the even neighbour (as
        // the size estimate rounds): 1279 gives 1280, 321 gives 320, 241 gives 240, 243 gives 244.
        BuildCase{
            "custom_width",
            R"({"format":"mkv","resolution":{"enabled":true,"value":"CustomW","custom":"1279"}})",
            10,
            {},
            cat({HEAD,
                 {"-i", "in.mp4"},
                 X264_28,
                 {"-pix_fmt", "yuv420p", "-b:v", "0", "-vf", "scale=1280:-2"},
                 KEPT,
                 AAC,
                 {"out.mp4"}})},
        BuildCase{
            "odd_custom_width",
            R"({"format":"mkv","resolution":{"enabled":true,"value":"CustomW","custom":321}})",
            10,
            {},
            cat({HEAD,
                 {"-i", "in.mp4"},
                 X264_28,
                 {"-pix_fmt", "yuv420p", "-b:v", "0", "-vf", "scale=320:-2"},
                 KEPT,
                 AAC,
                 {"out.mp4"}})},
        BuildCase{
            "odd_custom_height",
            R"({"format":"mkv","resolution":{"enabled":true,"value":"CustomH","custom":241}})",
            10,
            {},
            cat({HEAD,
                 {"-i", "in.mp4"},
                 X264_28,
                 {"-pix_fmt", "yuv420p", "-b:v", "0", "-vf", "scale=-2:240"},
                 KEPT,
                 AAC,
                 {"out.mp4"}})},
        BuildCase{
            "odd_custom_height_rounds_up_qsv",
            R"({"format":"mkv","resolution":{"enabled":true,"value":"CustomH","custom":243}})",
            10,
            {QStringLiteral("h264_qsv"), std::nullopt, false, false},
            cat({HEAD,
                 {"-i", "in.mp4", "-c:v", "h264_qsv", "-preset", "medium", "-global_quality", "34",
                  "-pix_fmt", "yuv420p", "-b:v", "0", "-vf", "scale=-2:244"},
                 KEPT,
                 AAC,
                 {"out.mp4"}}),
            QStringLiteral("h264_qsv")},
        // VP9 takes odd sides as they are.
        BuildCase{
            "odd_custom_width_webm",
            R"({"format":"webm","resolution":{"enabled":true,"value":"CustomW","custom":321}})",
            10,
            {},
            cat({HEAD,
                 {"-i", "in.mp4", "-c:v", "libvpx-vp9", "-crf", "36", "-deadline", "good",
                  "-cpu-used", "4", "-pix_fmt", "yuv420p", "-b:v", "0", "-vf", "scale=321:-2"},
                 KEPT,
                 {"-c:a", "libopus", "-b:a", "128k", "-ar", "48000", "out.mp4"}})},
        BuildCase{
            "custom_height",
            R"({"format":"mkv","resolution":{"enabled":true,"value":"CustomH","custom":360}})",
            10,
            {},
            cat({HEAD,
                 {"-i", "in.mp4"},
                 X264_28,
                 {"-pix_fmt", "yuv420p", "-b:v", "0", "-vf", "scale=-2:360"},
                 KEPT,
                 AAC,
                 {"out.mp4"}})},
        BuildCase{
            "custom_out_of_range_is_limited",
            R"({"format":"mkv","resolution":{"enabled":true,"value":"CustomH","custom":8193}})",
            10,
            {},
            cat({HEAD,
                 {"-i", "in.mp4"},
                 X264_28,
                 {"-pix_fmt", "yuv420p", "-b:v", "0", "-vf", "scale=-2:8192"},
                 KEPT,
                 AAC,
                 {"out.mp4"}})},
        BuildCase{"resolution_switched_off",
                  R"({"resolution":{"enabled":false,"value":"R720"}})",
                  10,
                  {},
                  cat({HEAD, {"-i", "in.mp4"}, X264_28, TAIL_MP4})},
        BuildCase{"mute",
                  R"({"mute":true,"format":"mov"})",
                  10,
                  {},
                  cat({HEAD,
                       {"-i", "in.mp4"},
                       X264_28,
                       {"-pix_fmt", "yuv420p", "-b:v", "0", "-vf", EVEN},
                       KEPT,
                       MOV,
                       {"-an", "out.mp4"}})}));

// All samples of a file go through one ffmpeg, one input per span plus the source for its
// packet listing; the spans are decoded and scaled in software (one hardware decoder per input
// would exhaust a graphics card's memory), while the encoder stays the real encode's.
TEST(SampleSetArgs, DecodesEverySpanInSoftwareAndKeepsTheHardwareEncoder) {
    const BatchOptions s = options_from(deep_merge(
        default_settings(),
        Settings::parse(R"({"gpu":true,"resolution":{"enabled":true,"value":"R720"}})")));
    // Decoder, zero copy and GPU scaling are all switched on, so the checks below show that the
    // sample command drops them itself and not that they were never offered.
    const HwChoice hw{QStringLiteral("h264_nvenc"), QStringLiteral("h264_cuvid"), true, true};
    // Start and length in seconds. Three spans make the expected counts below: four inputs and
    // "interleave=n=3".
    const std::vector<SourceSpan> spans{{10.0, 2.0}, {40.0, 2.0}, {70.0, 2.0}};
    const QStringList cmd =
        build_sample_set_args("in.mp4", s, spans, 1000.0, "FF", hw, "list.crc", false);
    // Three spans plus the source itself for the packet listing.
    EXPECT_EQ(cmd.count("-i"), 4);
    EXPECT_FALSE(cmd.contains("-hwaccel")) << cmd.join(' ').toStdString();
    // Searches the joined text, because the word can also sit inside an argument, as in
    // "scale_cuda" within the filter graph, where a search for a whole element would miss it.
    EXPECT_FALSE(cmd.join(' ').contains("cuda")) << cmd.join(' ').toStdString();
    // The first "-c:v" must already be the encoder's. A hardware decoder is named with the same
    // option ahead of its "-i", so if one slipped in, the next check would find "h264_cuvid" here.
    const qsizetype encoder = cmd.indexOf("-c:v");
    ASSERT_GE(encoder, 0);
    EXPECT_EQ(cmd.at(encoder + 1), "h264_nvenc");
    const qsizetype graph = cmd.indexOf("-filter_complex");
    ASSERT_GE(graph, 0);
    // The spans are merged into one stream first and scaled once after that, with the software
    // filter: "scale=" right after the comma cannot match "scale_cuda=".
    EXPECT_TRUE(cmd.at(graph + 1).contains("interleave=n=3,scale="))
        << cmd.at(graph + 1).toStdString();
    // If the option were absent, indexOf would give -1 and this would compare element 0, the
    // program name, so the check fails without reading outside the list.
    EXPECT_EQ(cmd.at(cmd.indexOf("-pix_fmt") + 1), "yuv420p");
}

// A sample is the real encode of one span: the same command but for the seek, which moves before
// the input, the batch's cut, which the span replaces, and the sound and extra streams, left out.
class SampleArgsTest : public ::testing::TestWithParam<std::pair<const char*, HwChoice>> {};

// The expected command is not written out but made from the real encode's by a few edits, so a new
// encoder argument needs no change here as long as the samples get it too. The edits work by
// position, and their order matters.
TEST_P(SampleArgsTest, TheRealEncodeOfTheSpanWithoutSound) {
    const auto& [patch, hw] = GetParam();
    const BatchOptions s = options_from(deep_merge(default_settings(), Settings::parse(patch)));
    // Sixty seconds is long enough for the row that trims 3 and 4 seconds to get a real cut, "-ss
    // 3.000 -t 53.000", which the edit below then has to remove.
    QStringList expected = build_args_with("in.mp4", "out.x", s, 60.0, "FF", hw).cmd;
    // Everything before this index belongs to the input, such as the hardware decoder's options,
    // and stays untouched. The input's name is at input + 1 and the output options begin at input
    // + 2.
    const qsizetype input = expected.indexOf("-i");
    ASSERT_GT(input, 0);
    if (expected.at(input + 2) == "-ss") {
        // Four elements: "-ss", its value, "-t" and its value.
        expected.remove(input + 2, 4);
    }
    // Looked up after the cut is gone, since that removal shifts what follows. It is -1 for a
    // muted encode, which has a lone "-an" instead of a codec.
    const qsizetype sound = expected.indexOf("-c:a");
    // The codec and its rate, and the sample rate where the codec has only one (Opus).
    const qsizetype sound_args = sound >= 0 && expected.value(sound + 4) == "-ar" ? 6 : 4;
    // Takes out four elements for AAC or MP3, six for Opus with its "-ar 48000", or the single
    // "-an" of a muted encode. The "-an" added next then appears once in either case.
    expected.remove(sound >= 0 ? sound : expected.indexOf("-an"), sound >= 0 ? sound_args : 1);
    // Inserting at size - 1 puts an option just before the output name, which must stay last for
    // the option to apply to it. Three such inserts end up in the order written: "-an", "-sn",
    // "-dn".
    expected.insert(expected.size() - 1, "-an");
    expected.insert(expected.size() - 1, "-sn");
    expected.insert(expected.size() - 1, "-dn");
    // Done before the seek is inserted: two elements placed at the input's index would push "-i"
    // along and make input + 2 point at "-i" itself. The result reads "-ss 12.250 -i in.mp4 -t
    // 2.500", with the seek on the input and the length on the output.
    expected.insert(input + 2, "-t");
    expected.insert(input + 3, "2.500");
    expected.insert(input, "-ss");
    expected.insert(input + 1, "12.250");
    // The span is start and length, 12.25 and 2.5, written with three decimals like the batch's
    // own cuts. No source length is passed, as the span replaces the cut that would need it.
    const BuildResult r = build_sample_args("in.mp4", "out.x", s, {12.25, 2.5}, "FF", hw);
    EXPECT_EQ(r.cmd, expected);
    // A sample has to report the same encoder as the full encode, including none at all for a
    // software one.
    EXPECT_EQ(r.hw, build_args_with("in.mp4", "out.x", s, 60.0, "FF", hw).hw);
}

// The rows reach the different branches of the edits above: defaults with AAC, WebM with Opus's
// two extra arguments, a muted encode with a cut to remove, AVI with MP3, and a hardware choice
// that puts options before "-i".
INSTANTIATE_TEST_SUITE_P(
    Options, SampleArgsTest,
    ::testing::Values(
        std::pair{"{}", HwChoice{}},
        std::pair{R"({"format":"webm","resolution":{"enabled":true,"value":"R720"}})", HwChoice{}},
        std::pair{R"({"preset":"hevc","mute":true,
                      "trim":{"enabled":true,"head_seconds":3,"tail_seconds":4}})",
                  HwChoice{}},
        std::pair{R"({"format":"avi","quality":{"override_enabled":true,"crf":20}})", HwChoice{}},
        std::pair{R"({"gpu_enabled":true,"resolution":{"enabled":true,"value":"R480"}})",
                  nvenc(true, true)}));

// The options are filled in directly, past the reading step that limits a stored CRF to 34. VP9's
// number is the CRF raised by 8 (30 gives 38), and adding that to the largest int would overflow,
// so the result must be held to 63, the end of VP9's scale.
TEST(BuildArgs, ACrfAtTheIntegerLimitGivesTheWorstVp9Quality) {
    BatchOptions s;
    s.encode.format = QStringLiteral("webm");
    s.encode.crf_override = true;
    s.encode.crf = 2147483647;
    const QStringList cmd =
        build_args("in.mp4", "out.webm", s, 10, "/nonexistent/ffmpeg", "h264", "yuv420p").cmd;
    // The value is the element after the option, so the option must be found first; the assertion
    // stops the test otherwise.
    const qsizetype at = cmd.indexOf("-crf");
    ASSERT_GE(at, 0);
    EXPECT_EQ(cmd.at(at + 1), "63");
}

// Default options leave acceleration off, so build_args makes the hardware choice itself and must
// settle on none. The program path is copied into the command without being checked.
TEST(BuildArgs, SoftwareChoiceWithoutAcceleration) {
    // Acceleration off: no probe runs, so a missing program is never started.
    const BuildResult r = build_args("in.mp4", "out.mp4", BatchOptions{}, 10, "/nonexistent/ffmpeg",
                                     "h264", "yuv420p");
    EXPECT_EQ(r.cmd.first(), "/nonexistent/ffmpeg");
    // Software is reported as an empty optional, not as an encoder name such as "libx264", which
    // appears in the command alone.
    EXPECT_FALSE(r.hw.has_value());
    EXPECT_FALSE(r.hwdec.has_value());
    EXPECT_TRUE(r.cmd.contains("libx264"));
}

}  // namespace
}  // namespace torvix
