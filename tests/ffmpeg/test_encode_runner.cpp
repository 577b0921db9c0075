// The encode runner against the real ffmpeg on clips generated at test time.
#include "core/settings_store.h"
#include "ffmpeg/encode_runner.h"
#include "ffmpeg/ffmpeg_error.h"
#include "ffmpeg/media_fixture.h"
#include "ffmpeg/probe.h"
#include "ffmpeg/runner_helpers.h"
#include "support/failure_words.h"
#include "support/options_doc.h"
#include "support/temp_app.h"
#include "support/under_wine.h"
#include "table/log_text.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <map>
#include <string>
#include <thread>
#include <tuple>

#ifdef Q_OS_WIN
#define ODD_OUTPUT_NAME "输出 [括号] 'a' “b”/子 文件夹/结果 (1).mp4"
#else
#define ODD_OUTPUT_NAME "输出 [括号] 'a' \"b\"/子 文件夹/结果 (1).mp4"
#endif

namespace torvix {
namespace {

using test::clips;
using test::real_ffmpeg;
using test::ScopedEnv;

BatchOptions settings(const char* patch) {
    return options_from(deep_merge(default_settings(), Settings::parse(patch)));
}

struct Recorded {
    QList<double> progress;
    QStringList log;
};

EncodeResult encode(const QString& in, const QString& out, const BatchOptions& s, double duration,
                    Recorded& rec, const QString& ffmpeg = real_ffmpeg(),
                    const std::atomic_bool* cancel = nullptr) {
    return run_encode({.input_path = in,
                       .output_path = out,
                       .options = s,
                       .duration = duration,
                       .progress = [&](double f) { rec.progress << f; },
                       .log = [&](const LogEntry& e) { rec.log << log_entry_text(e); },
                       .ffmpeg = ffmpeg,
                       .cancel = cancel});
}

enum class Source { Clip, Mpeg4Mkv, OddName, OddSize };

struct EncodeCase {
    const char* name;
    const char* patch;
    Source source;
    const char* out_name;
    const char* vcodec;
    const char* acodec;  // "" when the output must have no audio
    int width;
    int height;  // 0: any even height
    double kept;
    const char* vtag = "";
};

void PrintTo(const EncodeCase& c, std::ostream* os) {
    *os << c.name;
}

class EncodeTest : public ::testing::TestWithParam<EncodeCase> {
protected:
    QTemporaryDir out_;
};

TEST_P(EncodeTest, ProducesTheExpectedFile) {
    const EncodeCase& c = GetParam();
    const QString in = c.source == Source::Clip       ? clips().clip
                       : c.source == Source::Mpeg4Mkv ? clips().mpeg4_mkv
                       : c.source == Source::OddSize  ? clips().odd_size
                                                      : clips().odd_name;
    const QString out = QDir(out_.path()).filePath(QString::fromUtf8(c.out_name));
    Recorded rec;
    const EncodeResult r = encode(in, out, settings(c.patch), 2.0, rec);
    ASSERT_TRUE(r.ok) << test::error_of(r).value_or("").toStdString();
    EXPECT_EQ(test::error_of(r), std::nullopt);
    EXPECT_FALSE(r.cancelled);
    EXPECT_EQ(r.output_size, QFileInfo(out).size());
    EXPECT_GT(*r.output_size, 0);
    const bool copy = QByteArray(c.patch).contains("\"compress_enabled\":false");
    if (!copy) {
        EXPECT_GT(r.speed, 0.0);  // a stream copy may end before ffmpeg can tell a speed
    }
    // A successful encode has nothing to report: neither ffmpeg nor libx265 (whose banner and
    // summary are its own, outside ffmpeg's log level) may fill the error lines. Under Wine
    // x265 cannot pin its thread pool to a NUMA node and says so; that line, and only that one,
    // is let through there.
    QStringList unexpected;
    for (const QString& line : rec.log) {
        if (!(test::under_wine() &&
              line.contains(QLatin1String("unable to set thread affinity for NUMA node mask")))) {
            unexpected << line;
        }
    }
    EXPECT_TRUE(unexpected.isEmpty()) << unexpected.join('\n').toStdString();

    ASSERT_FALSE(rec.progress.isEmpty());
    for (qsizetype i = 0; i < rec.progress.size(); ++i) {
        EXPECT_GE(rec.progress[i], 0.0);
        EXPECT_LE(rec.progress[i], 1.0);
        if (i > 0) {
            EXPECT_GE(rec.progress[i], rec.progress[i - 1]);
        }
    }
    // The fraction is output time over the full source duration: the kept share at the end.
    EXPECT_NEAR(rec.progress.last(), c.kept / 2.0, 0.13);

    const test::FileInfo probe = test::ffprobe(out);
    EXPECT_NEAR(probe.duration, c.kept, 0.25);
    const auto v = probe.first("video");
    ASSERT_TRUE(v.has_value());
    EXPECT_EQ(v->codec, c.vcodec);
    EXPECT_EQ(v->width, c.width);
    if (c.height > 0) {
        EXPECT_EQ(v->height, c.height);
    } else {
        EXPECT_EQ(v->height % 2, 0) << v->height;
    }
    if (*c.vtag != '\0') {
        EXPECT_EQ(v->tag, c.vtag);
    }
    const auto a = probe.first("audio");
    if (*c.acodec == '\0') {
        EXPECT_FALSE(a.has_value());
    } else {
        ASSERT_TRUE(a.has_value());
        EXPECT_EQ(a->codec, c.acodec);
    }
}

const char* const FAST_CUT =
    R"({"compress_enabled":false,"format":"mkv",
        "trim":{"enabled":true,"head_seconds":0.5,"tail_seconds":0.5}})";
const char* const FAST_CUT_WHOLE =
    R"({"compress_enabled":false,"format":"mkv",
        "trim":{"enabled":true,"head_seconds":1.5,"tail_seconds":1.0}})";

INSTANTIATE_TEST_SUITE_P(
    RealFfmpeg, EncodeTest,
    ::testing::Values(
        EncodeCase{"default_mp4", "{}", Source::Clip, "out.mp4", "h264", "aac", 320, 240, 2.0},
        // A stream copy keeps the source's MPEG-4 video and MP3 audio.
        EncodeCase{"fast_cut", FAST_CUT, Source::Mpeg4Mkv, "cut.mkv", "mpeg4", "mp3", 320, 240,
                   1.0},
        EncodeCase{"fast_cut_as_long_as_file", FAST_CUT_WHOLE, Source::Mpeg4Mkv, "whole.mkv",
                   "mpeg4", "mp3", 320, 240, 2.0},
        EncodeCase{"reencode_cut", R"({"trim":{"enabled":true,"head_seconds":0.5,
                                       "tail_seconds":0.5}})",
                   Source::Clip, "cut.mp4", "h264", "aac", 320, 240, 1.0},
        EncodeCase{"reencode_cut_as_long_as_file",
                   R"({"trim":{"enabled":true,"head_seconds":1.5,"tail_seconds":1.0}})",
                   Source::Clip, "whole.mp4", "h264", "aac", 320, 240, 2.0},
        EncodeCase{"webm", R"({"format":"webm"})", Source::Clip, "out.webm", "vp9", "opus", 320,
                   240, 2.0},
        EncodeCase{"hevc", R"({"preset":"hevc"})", Source::Clip, "out.mp4", "hevc", "aac", 320, 240,
                   2.0, "hvc1"},
        EncodeCase{"mute", R"({"mute":true,"format":"mov"})", Source::Clip, "out.mov", "h264", "",
                   320, 240, 2.0},
        // A picture whose short side is already under 720 is neither enlarged nor given bars.
        EncodeCase{"r720_never_enlarges", R"({"resolution":{"enabled":true,"value":"R720"}})",
                   Source::Clip, "out.mp4", "h264", "aac", 320, 240, 2.0},
        EncodeCase{
            "custom_width_even_height",
            R"({"format":"avi","resolution":{"enabled":true,"value":"CustomW","custom":250}})",
            Source::Clip, "out.avi", "mpeg4", "mp3", 250, 0, 2.0},
        // Windows names cannot hold a straight double quote: there the quotes are curly ones.
        EncodeCase{"odd_paths", "{}", Source::OddName, ODD_OUTPUT_NAME, "h264", "aac", 320, 240,
                   2.0},
        // 4:2:0 H.264 and H.265 need even sides: a 321x241 source loses one column and one row.
        EncodeCase{"odd_source_default", "{}", Source::OddSize, "odd.mp4", "h264", "aac", 320, 240,
                   2.0},
        EncodeCase{"odd_source_hevc_mkv", R"({"preset":"hevc","format":"mkv"})", Source::OddSize,
                   "odd.mkv", "hevc", "aac", 320, 240, 2.0},
        EncodeCase{"odd_source_cut", R"({"trim":{"enabled":true,"head_seconds":0.5,
                                         "tail_seconds":0.5}})",
                   Source::OddSize, "odd_cut.mp4", "h264", "aac", 320, 240, 1.0},
        EncodeCase{"odd_source_custom_height",
                   R"({"resolution":{"enabled":true,"value":"CustomH","custom":120}})",
                   Source::OddSize, "odd_small.mp4", "h264", "aac", 160, 120, 2.0},
        EncodeCase{"odd_source_r480_even_not_enlarged",
                   R"({"resolution":{"enabled":true,"value":"R480"}})", Source::OddSize,
                   "odd_480.mp4", "h264", "aac", 320, 240, 2.0},
        // VP9 takes odd sides: the picture is left as it is.
        EncodeCase{"odd_source_webm", R"({"format":"webm"})", Source::OddSize, "odd.webm", "vp9",
                   "opus", 321, 241, 2.0},
        // An odd custom side is rounded to the nearest even number (ties to even).
        EncodeCase{"odd_custom_width", R"({"resolution":{"enabled":true,"value":"CustomW",
                                           "custom":321}})",
                   Source::Clip, "odd_w.mp4", "h264", "aac", 320, 240, 2.0},
        EncodeCase{"odd_custom_height_hevc",
                   R"({"preset":"hevc","resolution":{"enabled":true,"value":"CustomH",
                       "custom":243}})",
                   Source::Clip, "odd_h.mp4", "hevc", "aac", 326, 244, 2.0, "hvc1"},
        EncodeCase{"odd_custom_width_webm",
                   R"({"format":"webm","resolution":{"enabled":true,"value":"CustomW",
                       "custom":161}})",
                   Source::Clip, "odd_w.webm", "vp9", "opus", 161, 120, 2.0}));

// The picture size rules through a real encode: every source (as displayed) at every short side
// and at a fixed width or height comes out exactly as scaled_resolution() predicts, so the size
// estimate and the command follow one rule.
struct SizeSource {
    const char* name;
    QString test::SizeClips::*clip;
    int displayed_w;
    int displayed_h;
};

struct SizeChoice {
    const char* name;
    const char* patch;
    int short_side = 0;  // 0: a fixed width or height, which may enlarge
};

const SizeSource SIZE_SOURCES[] = {
    {"landscape", &test::SizeClips::landscape, 2000, 1000},
    {"portrait_rotated", &test::SizeClips::portrait, 540, 960},
    {"small", &test::SizeClips::small, 320, 240},
    {"odd", &test::SizeClips::odd, 999, 561},
    {"ten_bit", &test::SizeClips::ten_bit, 320, 180},
};

// Each choice in another container, so every container meets every source once (WebM's VP9
// keeps odd sides, the others make them even).
const SizeChoice SIZE_CHOICES[] = {
    {"r1080_mkv", R"({"format":"mkv","resolution":{"enabled":true,"value":"R1080"}})", 1080},
    {"r720_mp4", R"({"resolution":{"enabled":true,"value":"R720"}})", 720},
    {"r480_webm", R"({"format":"webm","resolution":{"enabled":true,"value":"R480"}})", 480},
    {"custom_width_avi",
     R"({"format":"avi","resolution":{"enabled":true,"value":"CustomW","custom":250}})"},
    {"custom_height_mov",
     R"({"format":"mov","resolution":{"enabled":true,"value":"CustomH","custom":243}})"},
};

void PrintTo(const SizeSource& c, std::ostream* os) {
    *os << c.name;
}

void PrintTo(const SizeChoice& c, std::ostream* os) {
    *os << c.name;
}

class PictureSizeTest : public ::testing::TestWithParam<std::tuple<SizeSource, SizeChoice>> {
protected:
    QTemporaryDir out_;
};

TEST_P(PictureSizeTest, OutputIsTheEstimatedSize) {
    const auto& [src, choice] = GetParam();
    const QString in = test::size_clips().*src.clip;
    // The program's own probe gives the displayed size (once per source).
    static std::map<std::string, MediaInfo> probed;
    if (probed.count(src.name) == 0) {
        probed[src.name] = probe_media(in, real_ffmpeg());
    }
    const MediaInfo& m = probed[src.name];
    ASSERT_EQ(m.width, src.displayed_w);
    ASSERT_EQ(m.height, src.displayed_h);

    const BatchOptions o = settings(choice.patch);
    const auto [ew, eh] = scaled_resolution(m.width, m.height, o);
    const QString out = QDir(out_.path()).filePath("out." + output_ext(o));
    Recorded rec;
    const EncodeResult r = encode(in, out, o, 1.0, rec);
    ASSERT_TRUE(r.ok) << test::error_of(r).value_or("").toStdString();

    const auto v = test::ffprobe(out).first("video");
    ASSERT_TRUE(v.has_value());
    EXPECT_EQ(v->width, ew);
    EXPECT_EQ(v->height, eh);
    // Turned upright while decoding, so no player may turn it again.
    EXPECT_EQ(v->rotation, "");
    if (choice.short_side == 0) {
        return;
    }
    const int dw = src.displayed_w;
    const int dh = src.displayed_h;
    // The short side is the choice's, upright or wide; a smaller picture is never enlarged.
    EXPECT_EQ(v->width >= v->height, dw >= dh) << "the picture keeps its orientation";
    EXPECT_LE(v->width, dw);
    EXPECT_LE(v->height, dh);
    if (std::min(dw, dh) > choice.short_side) {
        EXPECT_EQ(std::min(v->width, v->height), choice.short_side);
    } else {
        EXPECT_GE(std::min(v->width, v->height), std::min(dw, dh) - 1);
    }
    // No bars: the whole picture is the source's, in its proportions (each side rounded to
    // even by at most one pixel either way).
    EXPECT_LE(
        std::abs(static_cast<long long>(v->width) * dh - static_cast<long long>(v->height) * dw),
        dw + dh);
}

INSTANTIATE_TEST_SUITE_P(RealFfmpeg, PictureSizeTest,
                         ::testing::Combine(::testing::ValuesIn(SIZE_SOURCES),
                                            ::testing::ValuesIn(SIZE_CHOICES)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    std::get<1>(info.param).name;
                         });

class RunnerFailureTest : public ::testing::Test {
protected:
    QString out(const QString& name) const { return QDir(dir_.path()).filePath(name); }
    QTemporaryDir dir_;
};

TEST_F(RunnerFailureTest, CorruptInputReportsExitCodeAndLastErrorLines) {
    Recorded rec;
    const EncodeResult r = encode(clips().corrupt, out("x.mp4"), settings("{}"), 2.0, rec);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.cancelled);
    EXPECT_EQ(r.output_size, std::nullopt);
    ASSERT_TRUE(test::error_of(r).has_value());
    EXPECT_TRUE(test::error_of(r)->startsWith("ffmpeg 退出码 1\n"))
        << test::error_of(r)->toStdString();
    EXPECT_TRUE(test::error_of(r)->contains("Invalid data found"))
        << test::error_of(r)->toStdString();
    // The same lines went to the log, and the message holds the last of them.
    ASSERT_FALSE(rec.log.isEmpty());
    EXPECT_TRUE(test::error_of(r)->endsWith(rec.log.last().trimmed()));
    EXPECT_TRUE(rec.progress.isEmpty());
}

TEST_F(RunnerFailureTest, SilentFailureSaysSeeTheLog) {
    ScopedEnv code("FAKE_EXIT_CODE", "1");
    Recorded rec;
    const EncodeResult r =
        encode(clips().clip, out("x.mp4"), settings("{}"), 2.0, rec, test::fake_exit_ffmpeg());
    EXPECT_EQ(test::error_of(r), std::optional<QString>("ffmpeg 退出码 1（详见日志）"));
    EXPECT_FALSE(r.ok);
}

TEST_F(RunnerFailureTest, SuccessWithoutOutputFile) {
    ScopedEnv code("FAKE_EXIT_CODE", "0");
    Recorded rec;
    const EncodeResult r =
        encode(clips().clip, out("x.mp4"), settings("{}"), 2.0, rec, test::fake_exit_ffmpeg());
    EXPECT_EQ(test::error_of(r), std::optional<QString>("输出文件未生成"));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.output_size, std::nullopt);
}

TEST_F(RunnerFailureTest, OutputFolderThatCannotBeCreated) {
    QFile blocker(out("plain-file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    Recorded rec;
    test::ChildPids pids;
    const EncodeResult r =
        encode(clips().clip, out("plain-file/sub/x.mp4"), settings("{}"), 2.0, rec);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.cancelled);
    EXPECT_EQ(r.speed, 0.0);
    ASSERT_TRUE(test::error_of(r).has_value());
    EXPECT_TRUE(test::error_of(r)->startsWith("无法创建输出目录："))
        << test::error_of(r)->toStdString();
    EXPECT_GT(test::error_of(r)->size(), QStringLiteral("无法创建输出目录：").size());
    EXPECT_TRUE(pids.pids().isEmpty());  // ffmpeg was never started
}

TEST_F(RunnerFailureTest, MissingFfmpegIsAnError) {
    const QString clip = clips().clip;  // made with the real ffmpeg before PATH is emptied
    test::TempApp app;
    QTemporaryDir empty;
    ScopedEnv path("PATH", empty.path().toUtf8());
    Recorded rec;
    try {
        encode(clip, out("x.mp4"), settings("{}"), 2.0, rec, QString());
        FAIL() << "no error";
    } catch (const FfmpegError& e) {
        EXPECT_TRUE(failure_text(e.failure()).startsWith("未找到 ffmpeg.exe。\n")) << e.what();
        // The places are listed as written for the system, each backslash doubled.
        const QString root = QDir::toNativeSeparators(app.root()).replace("\\", "\\\\");
        EXPECT_TRUE(failure_text(e.failure()).contains(root)) << e.what();
    }
}

// Subtitle and data streams the output container cannot hold: the file is still made, without
// them, and the log says so.
class ExtraStreamsTest : public ::testing::Test {
protected:
    QString out(const QString& name) const { return QDir(dir_.path()).filePath(name); }
    QStringList calls() const {
        QFile f(calls_path_);
        return f.open(QIODevice::ReadOnly)
                   ? QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts)
                   : QStringList();
    }
    QTemporaryDir dir_;
    QString calls_path_ = QDir(dir_.path()).filePath("calls.log");
};

TEST_F(ExtraStreamsTest, AFastCutIntoMatroskaDropsTheMp4Subtitle) {
    Recorded rec;
    const EncodeResult r = encode(clips().subtitled, out("cut.mkv"), settings(FAST_CUT), 2.0, rec);
    ASSERT_TRUE(r.ok) << test::error_of(r).value_or("").toStdString();
    EXPECT_EQ(r.output_size, QFileInfo(out("cut.mkv")).size());

    const test::FileInfo probe = test::ffprobe(out("cut.mkv"));
    ASSERT_EQ(probe.streams.size(), 2);
    EXPECT_EQ(probe.first("video")->codec, "mpeg4");
    EXPECT_EQ(probe.first("audio")->codec, "mp3");
    EXPECT_NEAR(probe.duration, 1.0, 0.25);
    // ffmpeg's refusal, then the runner's own line.
    ASSERT_GE(rec.log.size(), 2);
    EXPECT_EQ(rec.log.last(), "MKV 格式容纳不了源文件的字幕或数据流，已去掉这些流重跑");
    ASSERT_FALSE(rec.progress.isEmpty());
    EXPECT_NEAR(rec.progress.last(), 0.5, 0.13);
}

TEST_F(ExtraStreamsTest, AContainerThatTakesTheSubtitleKeepsIt) {
    Recorded rec;
    const EncodeResult r =
        encode(clips().subtitled, out("full.mkv"), settings(R"({"format":"mkv"})"), 2.0, rec);
    ASSERT_TRUE(r.ok) << test::error_of(r).value_or("").toStdString();
    EXPECT_TRUE(rec.log.isEmpty()) << rec.log.join('\n').toStdString();
    const auto sub = test::ffprobe(out("full.mkv")).first("subtitle");
    ASSERT_TRUE(sub.has_value()) << "a re-encode converts the text subtitle for Matroska";
    EXPECT_EQ(sub->codec, "ass");
}

// Refusals the installed ffmpeg does not print on demand, from a scripted stand-in that fails
// every encode keeping its subtitles.
struct RefusalCase {
    const char* name;
    const char* refusal;
    const char* refuse_after_us;  // "" : before any media is written
    bool dropped;
    double duration = 2.0;  // 0: a source whose length ffmpeg could not tell
};

void PrintTo(const RefusalCase& c, std::ostream* os) {
    *os << c.name;
}

class RefusalTest : public ExtraStreamsTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(RefusalTest, OnlyARefusedSubtitleOrDataStreamIsDropped) {
    const RefusalCase& c = GetParam();
    ScopedEnv log("FAKE_REFUSING_LOG", calls_path_.toUtf8());
    ScopedEnv next("NEXT_FFMPEG", real_ffmpeg().toUtf8());
    ScopedEnv refusal("FAKE_REFUSAL", c.refusal);  // empty: the picture-subtitle refusal
    ScopedEnv after("FAKE_REFUSE_AFTER", c.refuse_after_us);
    Recorded rec;
    const EncodeResult r = encode(clips().clip, out("x.mp4"), settings("{}"), c.duration, rec,
                                  test::fake_refusing_ffmpeg());
    const QString line = "MP4 格式容纳不了源文件的字幕或数据流，已去掉这些流重跑";
    if (c.dropped) {
        ASSERT_TRUE(r.ok) << test::error_of(r).value_or("").toStdString();
        ASSERT_EQ(calls().size(), 2);
        EXPECT_FALSE(calls()[0].contains("-sn"));
        EXPECT_TRUE(calls()[1].endsWith("-sn -dn " + out("x.mp4"))) << calls()[1].toStdString();
        EXPECT_EQ(rec.log.count(line), 1);
        EXPECT_TRUE(test::ffprobe(out("x.mp4")).first("video").has_value());
    } else {
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(calls().size(), 1);
        EXPECT_FALSE(rec.log.contains(line));
        ASSERT_TRUE(test::error_of(r).has_value());
        EXPECT_TRUE(test::error_of(r)->startsWith("ffmpeg 退出码 1\n"))
            << test::error_of(r)->toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Stand_in, RefusalTest,
    ::testing::Values(
        RefusalCase{"picture_subtitle_into_mp4", "", "", true},
        RefusalCase{"data_stream_into_matroska",
                    "[matroska @ 0x5611] Only audio, video, and subtitles are supported for "
                    "Matroska.",
                    "", true},
        RefusalCase{"data_stream_without_codec",
                    "[mp4 @ 0x5611] Could not find tag for codec none in stream #2, codec not "
                    "currently supported in container",
                    "", true},
        RefusalCase{"subtitle_conversion",
                    "Subtitle encoding currently only possible from text to text or bitmap to "
                    "bitmap",
                    "", true},
        // The picture or the sound cannot be dropped: the failure stands.
        RefusalCase{"audio_codec",
                    "[mp4 @ 0x5611] Could not find tag for codec pcm_s16le in stream #1, codec "
                    "not currently supported in container",
                    "", false},
        // A folder or file named after subtitles is no refusal.
        RefusalCase{"path_with_subtitle_in_it", "/home/u/Subtitles/x.mp4: Permission denied", "",
                    false},
        // Once media is written a failure is not the container refusing a stream.
        RefusalCase{"after_media_was_written", "", "500000", false},
        RefusalCase{"after_media_of_unknown_length", "", "500000", false, 0.0}));

// Cancel from another thread; the result must come (bounded wait) and the child must be gone.
class CancelTest : public ::testing::Test {
protected:
    std::future<EncodeResult> start(const QString& in,
                                    const std::function<void(double)>& on_progress = {}) {
        return std::async(std::launch::async, [this, in, on_progress] {
            return run_encode({.input_path = in,
                               .output_path = QDir(dir_.path()).filePath("out.mp4"),
                               .options = settings("{}"),
                               .duration = 60.0,
                               .progress = on_progress,
                               .ffmpeg = real_ffmpeg(),
                               .cancel = &cancel_});
        });
    }
    void expect_cancelled(std::future<EncodeResult>& f) {
        ASSERT_EQ(f.wait_for(std::chrono::seconds(1)), std::future_status::ready)
            << "no cancelled result within a second";
        const EncodeResult r = f.get();
        EXPECT_TRUE(r.cancelled);
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.cancelled);
        EXPECT_EQ(r.failure, std::nullopt) << "a cancel is no failure";
        EXPECT_EQ(r.output_size, std::nullopt);
        ASSERT_FALSE(pids_.pids().isEmpty());
        for (qint64 pid : pids_.pids()) {
            EXPECT_FALSE(test::process_exists(pid)) << "ffmpeg " << pid << " is still there";
        }
    }
    bool wait_for_child() {
        for (int i = 0; i < 1000 && pids_.pids().isEmpty(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return !pids_.pids().isEmpty();
    }

    QTemporaryDir dir_;
    std::atomic_bool cancel_{false};
    test::ChildPids pids_;
};

TEST_F(CancelTest, InTheMiddleOfAnEncode) {
    std::promise<void> progressed;
    std::atomic_bool once{false};
    auto f = start(clips().long_clip, [&](double fraction) {
        if (fraction > 0 && !once.exchange(true)) {
            progressed.set_value();
        }
    });
    ASSERT_EQ(progressed.get_future().wait_for(std::chrono::seconds(60)),
              std::future_status::ready);
    cancel_ = true;
    expect_cancelled(f);
    // The partial output stays for the caller to delete.
    EXPECT_TRUE(QFileInfo::exists(QDir(dir_.path()).filePath("out.mp4")));
}

TEST_F(CancelTest, WhileFfmpegPrintsNothing) {
    // ffmpeg blocks opening a pipe that nobody writes to, and prints nothing meanwhile.
    const QString fifo = test::stalled_source(dir_.path(), "silent.mp4");
    ASSERT_FALSE(fifo.isEmpty());
    auto f = start(fifo);
    ASSERT_TRUE(wait_for_child());
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_EQ(f.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
    cancel_ = true;
    expect_cancelled(f);
}

TEST_F(CancelTest, BeforeTheFirstLine) {
    cancel_ = true;
    auto f = start(clips().long_clip);
    expect_cancelled(f);
    EXPECT_EQ(pids_.pids().size(), 1);
}

}  // namespace
}  // namespace torvix
