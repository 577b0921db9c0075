// What a run did with its files, as its end and its stop tell it: outcomes per file (a file
// encoded twice counts once), larger outputs as skipped, and the space the kept outputs saved.
#include "queue/run_summary.h"
#include "support/qt_print.h"
#include "table/engine_text.h"

#include <gtest/gtest.h>

namespace torvix {
namespace {

// Bytes in a megabyte as the texts count it (1024 * 1024), so sizes given as whole multiples come
// out as round figures such as "9.0 MB".
constexpr long long MB = 1048576;

// An output of 0 leaves output_size unset, so a failed, cancelled or queued row has no output size
// at all instead of a size of zero.
Task outcome(const QString& id, TaskStatus status, long long source = 0, long long output = 0,
             bool larger_dropped = false) {
    Task t;
    t.id = id;
    t.status = status;
    t.source_size = source;
    if (output > 0) {
        t.output_size = output;
    }
    t.larger_dropped = larger_dropped;
    return t;
}

TEST(RunSummary, OutcomesAndTheirTexts) {
    using enum TaskStatus;
    // Savings by case: the second is (10 - 4) + (6 - 3) = 9 MB, where the larger output of "c" was
    // dropped and so does not take 1 MB off. The third kept an output that grew from 2 to 3 MB. In
    // the last both results share the id "a", so the later one replaces the failure and 8 - 2 = 6
    // MB is saved.
    const struct {
        const char* what;
        std::vector<Task> results;  // in the order they came
        const char* end;
        const char* stop;
        const char* countdown;
    } cases[] = {
        {"nothing finished",
         {},
         "本轮压缩完成：完成 0 个",
         "已停止压缩（3 个未完成已回到排队，临时文件已清理）",
         "全部任务已完成。如无需关机，请点击取消。"},
        {"two done, one larger and skipped",
         {outcome("a", Completed, 10 * MB, 4 * MB), outcome("b", Completed, 6 * MB, 3 * MB),
          outcome("c", Completed, 1 * MB, 2 * MB, true)},
         "本轮压缩完成：完成 2 个，跳过 1 个（压缩后更大），节省 9.0 MB",
         "已停止压缩：完成 2 个，跳过 1 个（压缩后更大），节省 9.0 MB；3 "
         "个未完成已回到排队，临时文件已清理",
         "全部任务已完成。如无需关机，请点击取消。"},
        {"a failure and a cancel; a kept output that grew",
         {outcome("a", Completed, 2 * MB, 3 * MB), outcome("b", Failed), outcome("c", Cancelled)},
         "本轮压缩结束：完成 1 个，失败 1 个，取消 1 个，体积增加 1.0 MB",
         "已停止压缩：完成 1 个，失败 1 个，取消 1 个，体积增加 1.0 MB；3 "
         "个未完成已回到排队，临时文件已清理",
         "本轮已结束：完成 1 个，失败 1 个，取消 1 个。\n如无需关机，请点击取消。"},
        {"failed, then encoded again",
         {outcome("a", Failed), outcome("a", Completed, 8 * MB, 2 * MB)},
         "本轮压缩完成：完成 1 个，节省 6.0 MB",
         "已停止压缩：完成 1 个，节省 6.0 MB；3 个未完成已回到排队，临时文件已清理",
         "全部任务已完成。如无需关机，请点击取消。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RunOutcomes outcomes;
        for (const Task& t : c.results) {
            outcomes.record(t);
        }
        const RunSummary s = outcomes.summary();
        // The second argument is the list's own count of finished files. Equal to this run's
        // files, it adds no cumulative part to the text.
        EXPECT_EQ(run_end_message(s, s.done + s.skipped), QString::fromUtf8(c.end));
        EXPECT_EQ(stop_message(s, 3), QString::fromUtf8(c.stop));
        // The note may hold no-break spaces. They become plain ones here so that the expected
        // texts can be typed normally.
        EXPECT_EQ(shutdown_note(s).replace(QChar(0x00A0), u' '), QString::fromUtf8(c.countdown));
    }
}

TEST(RunSummary, TheListsCountFollowsWhenEarlierRunsAddedToItAndARequeueForgets) {
    RunOutcomes outcomes;
    outcomes.record(outcome("a", TaskStatus::Completed, 4 * MB, 1 * MB));
    outcomes.record(outcome("b", TaskStatus::Queued));  // no outcome yet
    // One file done in this run against 5 in the list brings in the cumulative count.
    EXPECT_EQ(run_end_message(outcomes.summary(), 5),
              "本轮压缩完成：完成 1 个，节省 3.0 MB（累计完成 5 个）");
    outcomes.forget("a");
    // Empty after forgetting "a" alone, which also shows that the queued "b" left nothing behind.
    EXPECT_TRUE(outcomes.summary().empty());
}

}  // namespace
}  // namespace torvix
