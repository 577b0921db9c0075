/*
 * Checks that log entries turn into the exact Chinese wording shown to the user and survive being
 * saved as JSON. The first test builds one entry per case, compares its words, then converts it to
 * a record and back and expects an equal entry. The second starts from a hand-written task row
 * whose log mixes plain strings and records, and follows it through loading, display and saving.
 */
#include "core/log_entry.h"
#include "queue/task.h"
#include "table/log_text.h"

#include <gtest/gtest.h>

namespace torvix {
namespace {

struct LogCase {
    const char* name;
    LogEntry entry;
    const char* words;
};

// Gives a fresh entry of the kind, then lets fill set the values that kind needs. As fill is a
// plain function pointer, only lambdas without captures can be passed.
LogEntry entry(LogKind kind, void (*fill)(LogEntry&) = nullptr) {
    LogEntry e = log_of(kind);
    if (fill != nullptr) {
        fill(e);
    }
    return e;
}

// Each kind's words, and the same entry after a trip through its queue.json record.
TEST(LogText, EachKindIsWordedAndKeptThroughItsRecord) {
    Failure stalled = failure_of(FailureKind::Stalled);
    stalled.seconds = 300;
    // The expected words report a missed target although 0.9612 is above 0.96, so they cannot come
    // from comparing the two numbers. SSIM is worded with four decimals: 0.96 becomes 0.9600.
    QualityChoice chosen{26, QualityMetric::Ssim, 0.9612, 0.96, 3, true};
    const LogCase cases[] = {
        {"line", log_line(QStringLiteral("frame=  12 fps=0.0")), "frame=  12 fps=0.0"},
        {"retry", entry(LogKind::Retry, [](LogEntry& e) { e.count = 1; }),
         "第 1 次失败，自动重试…"},
        {"held", entry(LogKind::LinesHeld, [](LogEntry& e) { e.count = 42; }),
         "…（省略 42 行输出）"},
        {"failed", log_failure(stalled), "无响应：ffmpeg 已 300 秒没有任何进展，已结束"},
        {"larger",
         entry(LogKind::LargerDropped,
               [](LogEntry& e) {
                   e.bytes = 2000;
                   e.other_bytes = 1500;
               }),
         "压缩后（2000 字节）比源文件（1500 字节）更大，已删除输出、保留原文件"},
        {"taken",
         entry(LogKind::NameTaken,
               [](LogEntry& e) {
                   // Whole paths go in but only the file names are worded, so the round trip is
                   // what checks that the folders are kept.
                   e.name = QStringLiteral("/out/a_1.mp4");
                   e.other = QStringLiteral("/out/a_3.mp4");
               }),
         "「a_1.mp4」已被占用，输出改存为「a_3.mp4」"},
        {"subtitle",
         entry(LogKind::PictureSubtitleDropped,
               [](LogEntry& e) {
                   e.count = 3;
                   e.text = QStringLiteral("hdmv_pgs_subtitle");
                   e.name = QStringLiteral("eng");
                   e.other = QStringLiteral("mp4");
               }),
         "图形字幕 #3（hdmv_pgs_subtitle，eng）：MP4 容纳不了这种字幕，也无法转成文字，已去掉"},
        {"encoder",
         entry(LogKind::HwEncodeFailed, [](LogEntry& e) { e.name = QStringLiteral("h264_nvenc"); }),
         "硬件编码（h264_nvenc）失败，已自动回退 CPU 编码重跑"},
        {"measured",
         entry(LogKind::QualityMeasured,
               [](LogEntry& e) {
                   e.crf = 28;
                   e.metric = QualityMetric::Vmaf;
                   // VMAF is worded with two decimals, so 91.256 reads 91.26.
                   e.score = 91.256;
               }),
         "智能画质：CRF 28 → VMAF 91.26"},
        {"unmeasured",
         entry(LogKind::QualityUnmeasured,
               [](LogEntry& e) {
                   e.level = QualityLevel::High;
                   e.crf = 23;
               }),
         "智能画质：无法分析，按「高」的常用 CRF 23 压缩"},
        {"raised",
         entry(LogKind::TargetVideoRaised,
               [](LogEntry& e) {
                   e.bytes = 900 * 1024;
                   e.other_bytes = 1000 * 1024;
                   // For this kind score carries the percentage: 900 KB against 1000 KB is 10.0%
                   // smaller.
                   e.score = 10.0;
                   e.kbps = 1200;
               }),
         "输出 900 KB 比目标 1000 KB 小 10.0%，提高视频码率到 1200 kbps 重做"},
        {"redo failed", log_of(LogKind::TargetRedoFailed), "重做失败，保留先前的输出"},
    };
    // Built outside the table because a lambda passed to entry() could not capture chosen.
    LogEntry with_choice = log_of(LogKind::QualityChosen);
    with_choice.quality = chosen;
    for (const LogCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(log_entry_text(c.entry), QString::fromUtf8(c.words));
        EXPECT_EQ(log_entry_from_json(to_json(c.entry)), c.entry);
    }
    EXPECT_EQ(log_entry_from_json(to_json(with_choice)), with_choice);
    EXPECT_EQ(log_entry_text(with_choice),
              QStringLiteral(
                  "智能画质：选用 CRF 26（SSIM 0.9612，目标 ≥ 0.9600），未达到目标，已用最高画质"));
}

// A queue file of an older version holds every line as text (ours in words too): it loads and
// shows as it was; an entry of an unknown kind or without its values is left out.
TEST(LogText, AnOlderFilesLinesShowAsTheyWere) {
    Json row = {{"id", "t1.0001"}, {"input_path", "/v/a.mp4"}, {"status", "Failed"}};
    // Of these five items three remain: both strings, and the retry record, whose count of 2 is
    // worded on display.
    row["log"] = Json::array({"frame=1", "第 1 次失败，自动重试…", Json{{"kind", "no_such_kind"}},
                              Json{{"kind", "failed"}}, Json{{"kind", "retry"}, {"count", 2}}});
    const auto t = task_from_json(row);
    ASSERT_TRUE(t);
    EXPECT_EQ(log_lines(t->log),
              QStringList({"frame=1", "第 1 次失败，自动重试…", "第 2 次失败，自动重试…"}));
    // The string stays a string even though its words match those of a retry entry.
    EXPECT_EQ(to_json(*t)["log"][1], "第 1 次失败，自动重试…") << "a line is saved as its text";
}

}  // namespace
}  // namespace torvix
