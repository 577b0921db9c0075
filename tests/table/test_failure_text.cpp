// The words of every failure kind, as the table, the info dialog and the toasts show them, and
// the failure record a queue file keeps: each kind comes back from its record with its values.
#include "core/failure.h"
#include "table/failure_text.h"

#include <gtest/gtest.h>

#include <set>

namespace torvix {
namespace {

// Makes a failure of the given kind and lets fill set the fields its text needs. The parameter is
// a plain function pointer, so the lambdas passed in cannot capture anything.
Failure with(FailureKind kind, void (*fill)(Failure&)) {
    Failure f = failure_of(kind);
    fill(f);
    return f;
}

// One failure with the exact text expected for it. The name is used only to label a failing case,
// so it need not be unique.
struct TextCase {
    const char* name;
    Failure failure;
    const char* text;
};

// The list shared by the text, record and name tests. It must hold at least one case for each
// kind, since the name test counts the distinct kinds found here; a kind whose text varies with
// its fields has several.
std::vector<TextCase> text_cases() {
    return {
        {"old reason", failure_of(FailureKind::Reason, "旧的原因"), "旧的原因"},
        {"no ffmpeg", failure_of(FailureKind::NoFfmpeg, "C:\\a\\ffmpeg.exe\n/b/ffmpeg"),
         "未找到 ffmpeg.exe。\n请确认 ffmpeg.exe 与主程序位于同一文件夹内（本程序自带，无需另装）。"
         "\n已查找：['C:\\\\a\\\\ffmpeg.exe', '/b/ffmpeg']"},
        {"not started", failure_of(FailureKind::FfmpegNotStarted, "No such file"),
         "无法启动 ffmpeg：No such file"},
        {"codec", failure_of(FailureKind::UnsupportedCodec, "h266"), "不支持的编码器：h266"},
        {"probe timeout",
         with(FailureKind::ProbeTimeout,
              [](Failure& f) {
                  f.path = "/v/a.mp4";
                  // Shown as a whole number: 30.0 reads "30 秒".
                  f.expected_seconds = 30.0;
              }),
         "读取视频信息超时（30 秒内没有读完）：/v/a.mp4"},
        {"no duration",
         with(FailureKind::NoDuration,
              [](Failure& f) {
                  f.path = "/v/a.mp4";
                  // ffmpeg's own words go on a second line, below the path.
                  f.words = "Invalid data";
              }),
         "无法解析视频时长：/v/a.mp4\nInvalid data"},
        {"exit code with words",
         with(FailureKind::ExitCode,
              [](Failure& f) {
                  // With words present they follow the code on a new line; the next case has none
                  // and points to the log instead.
                  f.exit_code = 1;
                  f.words = "Conversion failed!";
              }),
         "ffmpeg 退出码 1\nConversion failed!"},
        {"exit code alone", with(FailureKind::ExitCode, [](Failure& f) { f.exit_code = -9; }),
         "ffmpeg 退出码 -9（详见日志）"},
        {"stalled", with(FailureKind::Stalled, [](Failure& f) { f.seconds = 120; }),
         "无响应：ffmpeg 已 120 秒没有任何进展，已结束"},
        {"unfinished", failure_of(FailureKind::OutputUnfinished, "Error writing trailer"),
         "ffmpeg 没能写完输出文件\nError writing trailer"},
        {"missing", failure_of(FailureKind::OutputMissing), "输出文件未生成"},
        {"unreadable",
         with(FailureKind::OutputUnreadable,
              [](Failure& f) {
                  // The reason the output could not be read is kept as a second kind inside the
                  // same failure. Its text is appended on a new line and uses the path and words
                  // set here.
                  f.read_kind = FailureKind::NoDuration;
                  f.path = "/o/a.mp4.part";
                  f.words = "moov atom not found";
              }),
         "输出文件写完后无法读取\n无法解析视频时长：/o/a.mp4.part\nmoov atom not found"},
        {"disk full", with(FailureKind::DiskFull, [](Failure& f) { f.free_bytes = 4096; }),
         "磁盘空间不足：输出所在的磁盘已满，请清理空间或换一个输出目录"},
        {"no output dir", failure_of(FailureKind::NoOutputDir, "Permission denied: '/o'"),
         "无法创建输出目录：Permission denied: '/o'"},
        {"empty", failure_of(FailureKind::OutputEmpty), "输出文件为空"},
        {"incomplete",
         with(FailureKind::SourceIncomplete,
              [](Failure& f) {
                  // Both lengths are shown with one decimal, so 17.84 reads 17.8.
                  f.seconds = 17.84;
                  f.expected_seconds = 60.0;
              }),
         "源文件不完整：只压缩了 17.8 秒 / 60.0 秒"},
        {"not saved", failure_of(FailureKind::NotSaved, "Access is denied"),
         "无法保存输出文件：Access is denied"},
        {"no free name", failure_of(FailureKind::NoFreeName),
         "无法保存输出文件：找不到可用的文件名"},
        {"target of unknown size", failure_of(FailureKind::TargetSizeUnknown),
         "无法确定目标体积：源文件大小未知"},
        {"target without length", failure_of(FailureKind::TargetNoDuration),
         "无法按目标体积压缩：视频时长未知"},
        {"target under the sound",
         with(FailureKind::TargetAudioTooLarge,
              [](Failure& f) {
                  f.bit_rate = 128000;
                  // One byte over 2 MB: 2097153 / 1024 is just above 2048 and is rounded up to
                  // 2049 KB, so the size needed is not understated. The bit rate is divided by
                  // 1000 instead: 128000 reads 128 kbps.
                  f.bytes = 2 * 1024 * 1024 + 1;
                  f.target_bytes = 1024 * 1024;
              }),
         "目标体积太小：仅音频（128 kbps，连同封装开销）就需要约 2049 KB，超过目标 1024 "
         "KB；请调大目标体积或勾选静音"},
        {"target too few bits",
         with(FailureKind::TargetTooFewBits,
              [](Failure& f) {
                  f.width = 1920;
                  f.height = 1080;
                  // Four decimals are kept, giving 0.0012; with two, so small a figure would read
                  // 0.00.
                  f.bits_per_pixel = 0.00123;
              }),
         "目标体积太小：1920×1080 的画面只能分到每像素 0.0012 比特，画面会糊成一片；"
         "请缩小分辨率或调大目标体积"},
        {"target no room", failure_of(FailureKind::TargetNoRoom),
         "目标体积太小：扣除音频和封装开销后没有留给画面的空间；请调大目标体积"},
        {"target missed",
         with(FailureKind::TargetMissed,
              [](Failure& f) {
                  f.count = 2;
                  // One byte over the target of 1024. Rounding up gives 2 KB against 1 KB;
                  // rounding to the nearest would claim that 1 KB exceeds 1 KB.
                  f.bytes = 1025;
                  f.target_bytes = 1024;
              }),
         "重做 2 次后输出（2 KB）仍超过目标体积（1 KB）"},
        {"internal", failure_of(FailureKind::Internal, "std::bad_alloc"),
         "线程异常：std::bad_alloc"},
        {"internal unknown", failure_of(FailureKind::Internal), "线程异常：未知错误"},
        {"size: full disk",
         nested_failure(FailureKind::SizeUnmeasured,
                        with(FailureKind::ExitCode,
                             [](Failure& f) {
                                 f.exit_code = 1;
                                 // These words make the text name the full disk, the same sentence
                                 // as for the DiskFull kind; the exit code does not appear.
                                 f.words = "out.mp4: No space left on device";
                             })),
         "无法测量输出体积：磁盘空间不足：输出所在的磁盘已满，请清理空间或换一个输出目录"},
        {"size: source gone",
         nested_failure(FailureKind::SizeUnmeasured,
                        with(FailureKind::ExitCode,
                             [](Failure& f) {
                                 // The text names the missing source file and leaves out both the
                                 // exit code and ffmpeg's English message.
                                 f.exit_code = 1;
                                 f.words = "a.mp4: No such file or directory";
                                 f.source_gone = true;
                             })),
         "无法测量输出体积：源文件不存在（可能已被移动、改名或删除）"},
        {"size: ffmpeg's last words",
         nested_failure(FailureKind::SizeUnmeasured,
                        with(FailureKind::ExitCode,
                             [](Failure& f) {
                                 f.exit_code = 8;
                                 // The closing line "Conversion failed!" gives no cause, so the
                                 // text quotes the line before it and drops the exit code 8.
                                 f.words = "[libx264 @ 0x1] odd\nConversion failed!";
                             })),
         "无法测量输出体积：[libx264 @ 0x1] odd"},
        {"size: length",
         nested_failure(FailureKind::SizeUnmeasured, failure_of(FailureKind::LengthUnknown)),
         "无法测量输出体积：视频时长未知"},
        {"size: no frames",
         nested_failure(FailureKind::SizeUnmeasured, failure_of(FailureKind::NoSampleFrames)),
         "无法测量输出体积：试压缩没有得到任何画面"},
        {"quality: temp dir",
         nested_failure(FailureKind::QualityUnmeasured,
                        failure_of(FailureKind::NoTempDir, "Permission denied")),
         "无法分析画质：无法创建临时文件夹：Permission denied"},
        {"quality: not started",
         nested_failure(FailureKind::QualityUnmeasured,
                        failure_of(FailureKind::FfmpegNotStarted, "No such file")),
         "无法分析画质：无法启动 ffmpeg：No such file"},
        {"quality: fast cut",
         nested_failure(FailureKind::QualityUnmeasured, failure_of(FailureKind::NotReencoded)),
         "无法分析画质：只有重新编码才能按画质选择 CRF"},
        {"quality: nothing to compare",
         nested_failure(FailureKind::QualityUnmeasured, failure_of(FailureKind::NoFramesToCompare)),
         "无法分析画质：样本没有可比较的画面"},
        {"quality: no result",
         nested_failure(FailureKind::QualityUnmeasured, failure_of(FailureKind::NoSampleResult)),
         "无法分析画质：样本没有编码结果"},
        {"length unknown", failure_of(FailureKind::LengthUnknown), "视频时长未知"},
        {"not re-encoded", failure_of(FailureKind::NotReencoded), "只有重新编码才能按画质选择 CRF"},
        {"no frames to compare", failure_of(FailureKind::NoFramesToCompare),
         "样本没有可比较的画面"},
        {"no sample frames", failure_of(FailureKind::NoSampleFrames), "试压缩没有得到任何画面"},
        {"no sample result", failure_of(FailureKind::NoSampleResult), "样本没有编码结果"},
        {"no temp dir", failure_of(FailureKind::NoTempDir, "Disk quota exceeded"),
         "无法创建临时文件夹：Disk quota exceeded"},
        {"fast cut", failure_of(FailureKind::FastCutUnmeasured),
         "极速剪切不重新编码，输出体积按保留的时长从源文件算出，无需试压缩"},
        {"nothing to measure", failure_of(FailureKind::NothingToMeasure),
         "未开启压缩，不会生成输出文件"},
        {"download timeout", failure_at(UpdateStep::Download, FailureKind::TransferTimeout),
         "download:timeout"},
        {"signature http status",
         with(FailureKind::HttpStatus,
              [](Failure& f) {
                  // The step and the status are both set by hand here. The status travels in
                  // exit_code, so 404 at this step becomes "fetch_sig:http_404".
                  f.step = UpdateStep::FetchSignature;
                  f.exit_code = 404;
              }),
         "fetch_sig:http_404"},
        {"bad url", failure_at(UpdateStep::Download, FailureKind::BadUrl), "download:bad_url"},
        {"connection", failure_at(UpdateStep::Download, FailureKind::ConnectionFailed),
         "download:connection"},
        {"tls", failure_at(UpdateStep::FetchSignature, FailureKind::TlsFailed), "fetch_sig:tls"},
        {"redirect", failure_at(UpdateStep::Download, FailureKind::BadRedirect),
         "download:redirect"},
        {"protocol", failure_at(UpdateStep::Download, FailureKind::ProtocolError),
         "download:protocol"},
        {"incomplete", failure_at(UpdateStep::Download, FailureKind::TransferIncomplete),
         "download:incomplete"},
        {"too large", failure_at(UpdateStep::FetchSignature, FailureKind::TooLarge),
         "fetch_sig:too_large"},
        {"network", failure_at(UpdateStep::Download, FailureKind::NetworkError),
         "download:network"},
        {"open file", failure_at(UpdateStep::Download, FailureKind::FileNotOpened),
         "download:open_file"},
        {"write file", failure_at(UpdateStep::Download, FailureKind::FileNotWritten),
         "download:write_file"},
        {"no key", failure_of(FailureKind::NoPublicKey), "verify:no_public_key"},
        {"manifest", failure_of(FailureKind::BadManifest), "fetch_sig:bad_manifest"},
        {"bad key", failure_of(FailureKind::BadPublicKey), "verify:bad_public_key"},
        {"not rsa", failure_of(FailureKind::NotRsaKey), "verify:not_rsa_key"},
        {"read package", failure_of(FailureKind::PackageNotRead), "verify:read_package"},
        {"digest", failure_of(FailureKind::NoDigest), "verify:digest"},
        {"hash", failure_of(FailureKind::HashMismatch), "hash_mismatch"},
        {"signature", failure_of(FailureKind::BadSignature), "verify:bad_signature"},
        {"check error", failure_of(FailureKind::CheckFailed), "verify:error"},
        {"version check", failure_of(FailureKind::VersionCheckFailed), "fetch_version_failed"},
    };
}

TEST(FailureText, EveryKindHasItsWordsAndItsRecordComesBackWhole) {
    for (const TextCase& c : text_cases()) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(failure_text(c.failure), QString::fromUtf8(c.text));
        const Json record = to_json(c.failure);
        // The record goes through its written form and back, as it would in a file, so a field
        // lost or changed in writing or parsing makes the failures differ. This covers the
        // fractions, the Chinese text and the inner kinds of nested failures.
        EXPECT_EQ(failure_from_json(Json::parse(record.dump())), c.failure) << record.dump();
    }
}

TEST(FailureText, EveryKindHasItsOwnNameInTheRecord) {
    std::set<std::string> names;
    for (const TextCase& c : text_cases()) {
        // Kinds with several cases add their name once, while two kinds sharing a name would leave
        // the set one short of the count below.
        names.insert(failure_kind_name(c.failure.kind));
        // The name must also lead back to the same kind, otherwise a stored record could be read
        // as another failure.
        EXPECT_EQ(failure_kind_from_name(QString::fromLatin1(failure_kind_name(c.failure.kind))),
                  c.failure.kind);
    }
    // A new kind needs a case in text_cases() and a higher number here.
    EXPECT_EQ(names.size(), 56u) << "one name a kind, every kind in the cases";
}

TEST(FailureText, ADamagedRecordGivesNoFailureOrKeepsTheDefaults) {
    // Without a usable kind there is no failure at all. The four inputs are a bare string, an
    // object without a kind, an unknown name and a kind that is not a string.
    EXPECT_EQ(failure_from_json(Json("exit_code")), std::nullopt);
    EXPECT_EQ(failure_from_json(Json::object()), std::nullopt);
    EXPECT_EQ(failure_from_json(Json{{"kind", "no_such_kind"}}), std::nullopt);
    EXPECT_EQ(failure_from_json(Json{{"kind", 3}}), std::nullopt);
    // The kind is valid but two fields have the wrong type. Only those fall back to their
    // defaults, 0 and an empty string, while the sound seconds value is still read.
    const auto f = failure_from_json(
        Json{{"kind", "exit_code"}, {"exit_code", "one"}, {"words", 7}, {"seconds", 2.5}});
    // Stops here if nothing was read, because the lines below dereference f.
    ASSERT_TRUE(f.has_value());
    EXPECT_EQ(f->kind, FailureKind::ExitCode);
    EXPECT_EQ(f->exit_code, 0);
    EXPECT_EQ(f->words, QString());
    EXPECT_DOUBLE_EQ(f->seconds, 2.5);
}

}  // namespace
}  // namespace torvix
