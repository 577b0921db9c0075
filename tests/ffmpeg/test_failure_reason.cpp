// Why a file failed, read from what real ffmpeg runs print for the common user mistakes.
#include "core/settings_store.h"
#include "ffmpeg/encode_runner.h"
#include "ffmpeg/failure_reason.h"
#include "ffmpeg/ffmpeg_error.h"
#include "ffmpeg/media_fixture.h"
#include "ffmpeg/output_lines.h"
#include "ffmpeg/probe.h"
#include "support/failure_words.h"
#include "support/qt_print.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace torvix {
namespace {

using test::clips;
using test::real_ffmpeg;

// Runs ffmpeg into typical user mistakes and checks that explain_failure turns the recorded error
// text into a short Chinese cause plus a few kept output lines. The helpers obtain that text along
// three routes: a thrown probe error, the error of a run_encode result, and a direct process whose
// output is put into the runner's layout. The Chinese constants are compared in full, so a changed
// wording in the program fails here. Later tests cover errors that fit no known cause and messages
// that are already Chinese.
const QString NOT_VIDEO = QStringLiteral("不是视频文件，或格式无法识别");
const QString DAMAGED = QStringLiteral("文件已损坏或不完整（可能没有录完或没有传完）");
const QString MISSING = QStringLiteral("源文件不存在（可能已被移动、改名或删除）");
const QString NO_SPACE =
    QStringLiteral("磁盘空间不足：输出所在的磁盘已满，请清理空间或换一个输出目录");
const QString NO_WRITE = QStringLiteral("没有写入权限：输出文件夹不可写，请换一个输出目录");
const QString ENCODER = QStringLiteral(
    "编码器不接受当前设置（分辨率、像素格式或参数），请换一个档位、分辨率或输出格式");

// The failure the encode worker records when the duration probe of a source fails.
Failure probe_failure(const QString& path) {
    try {
        probe_duration(path, real_ffmpeg());
    } catch (const FfmpegError& e) {
        return e.failure();
    }
    ADD_FAILURE() << "the probe of " << path.toStdString() << " did not fail";
    return {};
}

// The failure the encode records when ffmpeg itself refuses.
Failure encode_failure(const QString& input, const QString& output) {
    const EncodeResult r = run_encode({.input_path = input,
                                       .output_path = output,
                                       .options = BatchOptions{},
                                       .duration = 2.0,
                                       .ffmpeg = real_ffmpeg()});
    EXPECT_FALSE(r.ok);
    return r.failure.value_or(Failure{});
}

Failure exit_failure(int code, const QString& words) {
    Failure f = failure_of(FailureKind::ExitCode, words);
    f.exit_code = code;
    return f;
}

// The output's read-back failing as the probe of `path` fails.
Failure unreadable(const QString& path) {
    Failure f = probe_failure(path);
    f.read_kind = f.kind;
    f.kind = FailureKind::OutputUnreadable;
    return f;
}

// ffmpeg run directly, its failure written as the runner writes it: the exit code, then the
// last lines of its output.
Failure raw_ffmpeg_failure(const QStringList& args) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(real_ffmpeg(), QStringList{"-hide_banner", "-y"} + args);
    EXPECT_TRUE(p.waitForFinished(60000));
    EXPECT_NE(p.exitCode(), 0);
    QStringList lines = decode_utf8_lossy(p.readAll()).split(u'\n', Qt::SkipEmptyParts);
    lines = lines.mid(std::max<qsizetype>(0, lines.size() - 8));
    return exit_failure(p.exitCode(), lines.join(u'\n'));
}

// The temporary directory is removed with the fixture, so a test must keep it in scope while it
// uses paths inside.
struct Fixture {
    QTemporaryDir dir;
    QString truncated;  // the first half of an MP4 whose index sits at its end

    Fixture() {
        QFile whole(clips().long_clip);
        EXPECT_TRUE(whole.open(QIODevice::ReadOnly));
        truncated = dir.filePath("cut_short.mp4");
        QFile part(truncated);
        EXPECT_TRUE(part.open(QIODevice::WriteOnly));
        // Half the size leaves out the index, which is what makes ffmpeg report a missing moov
        // atom. The destructor of the QFile flushes the bytes at the end of the constructor,
        // before a probe opens the path.
        part.write(whole.read(whole.size() / 2));
    }
};

TEST(FailureReason, RealFfmpegErrorsOfCommonMistakesGetAShortChineseCause) {
    Fixture f;
    struct Case {
        const char* name;
        Failure error;
        bool source_exists;
        QString cause;
        const char* in_output;  // a phrase of ffmpeg's own that the output lines keep
    };
    const QList<Case> cases{
        {"a text file named .mp4", probe_failure(clips().corrupt), true, NOT_VIDEO,
         "Invalid data found when processing input"},
        {"an MP4 cut short", probe_failure(f.truncated), true, DAMAGED, "moov atom not found"},
        {"a deleted source", probe_failure(f.dir.filePath("gone.mp4")), false, MISSING,
         "No such file or directory"},
        {"a source deleted after a damaged-file failure", probe_failure(f.truncated), false,
         MISSING, "moov atom not found"},
        {"an output folder nobody may write to", encode_failure(clips().clip, "/sys/out.mp4"), true,
         NO_WRITE, "/sys/out.mp4"},
        {"an output folder that cannot be created",
         encode_failure(clips().clip, "/sys/torvix-out/out.mp4"), true, NO_WRITE, nullptr},
        {"an encoder refusing odd picture sides",
         raw_ffmpeg_failure({"-f", "lavfi", "-i", "testsrc=size=101x101:duration=1", "-c:v",
                             "libx264", "-pix_fmt", "yuv420p", f.dir.filePath("odd.mp4")}),
         true, ENCODER, "width not divisible by 2"},
        {"a full disk",
         exit_failure(1,
                      "[mp4 @ 0x55d0c8a1b2c0] Error writing trailer: No space left on device\n"
                      "[aac @ 0x55d0c8a1a040] Qavg: 7428.418\nConversion failed!"),
         true, NO_SPACE, "No space left on device"},
        // ffmpeg 5.1 exits 0 after these lines; the runner names it so.
        {"an index that did not fit on the disk",
         failure_of(FailureKind::OutputUnfinished,
                    "Error writing trailer of /mnt/small/a.mp4: No space left on device\n"
                    "Error closing file /mnt/small/a.mp4: No space left on device"),
         true, NO_SPACE, "Error writing trailer"},
        // A finished output read back: ffmpeg's words are about that file, not the source.
        {"an output that does not open", unreadable(f.truncated), true,
         QStringLiteral("输出文件已损坏：写完后无法读取"), "moov atom not found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString text = failure_text(c.error);
        SCOPED_TRACE(text.toStdString());
        const FailureReason r = explain_failure(c.error, c.source_exists);
        // A queue file of an earlier version holds the same failure in these words.
        EXPECT_EQ(explain_failure(text, c.source_exists), r) << "read from its words";
        EXPECT_EQ(r.cause, c.cause);
        EXPECT_LE(r.output.size(), FAILURE_OUTPUT_LINES);
        if (c.in_output != nullptr) {
            EXPECT_TRUE(r.output.join(u'\n').contains(QLatin1String(c.in_output)))
                << r.output.join(u'\n').toStdString();
        } else {
            EXPECT_TRUE(r.output.isEmpty()) << "no ffmpeg ran";
        }
    }
}

TEST(FailureReason, AnyOtherErrorIsToldInFfmpegsOwnWords) {
    const Failure failure = raw_ffmpeg_failure(
        {"-f", "lavfi", "-i", "testsrc=duration=1", "-vf", "nosuchfilter", "-f", "null", "-"});
    const QString error = failure_text(failure);
    const FailureReason r = explain_failure(failure, true);
    EXPECT_EQ(explain_failure(error, true), r) << "read from its words";
    ASSERT_FALSE(r.output.isEmpty());
    EXPECT_TRUE(r.output.join(u'\n').contains("No such filter")) << error.toStdString();
    EXPECT_TRUE(r.output.contains(r.cause)) << "one of ffmpeg's lines: " << r.cause.toStdString();
    EXPECT_FALSE(r.cause.startsWith("Conversion failed")) << "ffmpeg's closing words say nothing";

    // An exit without any output leaves only the exit code to tell.
    const QString bare = QStringLiteral("ffmpeg 退出码 1（详见日志）");
    EXPECT_EQ(failure_text(exit_failure(1, {})), bare);
    EXPECT_EQ(explain_failure(exit_failure(1, {}), true), (FailureReason{bare, {}}));
    EXPECT_EQ(explain_failure(bare, true), (FailureReason{bare, {}}));
}

TEST(FailureReason, AnExplanationAlreadyInChineseIsShownAsItIs) {
    const QString short_output = QStringLiteral("源文件不完整：只压缩了 17.8 秒 / 60.0 秒");
    const QString no_ffmpeg = QStringLiteral(
        "未找到 ffmpeg.exe。\n请确认 ffmpeg.exe 与主程序位于同一文件夹内。\n已查找：C:/x");
    for (const bool exists : {true, false}) {
        EXPECT_EQ(explain_failure(short_output, exists), (FailureReason{short_output, {}}));
        EXPECT_EQ(explain_failure(no_ffmpeg, exists), (FailureReason{no_ffmpeg, {}}));
    }
    // Made from the kind, the same: the program's own words whole, whatever the source.
    Failure incomplete = failure_of(FailureKind::SourceIncomplete);
    incomplete.seconds = 17.8;
    incomplete.expected_seconds = 60.0;
    for (const bool exists : {true, false}) {
        EXPECT_EQ(explain_failure(incomplete, exists), (FailureReason{short_output, {}}));
    }
    // Even when what follows quotes ffmpeg words that would otherwise be classified.
    const QString with_words = short_output + QStringLiteral("\nInvalid data found");
    EXPECT_EQ(explain_failure(with_words, true).cause, with_words);
}

}  // namespace
}  // namespace torvix
