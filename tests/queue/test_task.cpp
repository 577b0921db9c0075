// The task record's JSON form and the status table.
#include "queue/own_cuts.h"
#include "queue/task.h"
#include "support/task_status_print.h"
#include "table/engine_text.h"

#include <gtest/gtest.h>

#include <iterator>
#include <optional>
#include <vector>

namespace torvix {
namespace {

// The keys are compared as a sequence, so moving a field in to_json fails here even when the set
// of fields stays the same. A field without a value still keeps its key and holds null, while
// run_index is left out of the list altogether until it is set.
TEST(Task, JsonKeepsCreationOrderAndNullsAbsentValues) {
    Task t;
    t.id = "t1700000000.123456780";
    t.seq = 1;
    t.input_path = "/v/a.mp4";
    t.input_name = "a.mp4";
    const Json j = to_json(t);
    std::vector<std::string> keys;
    for (auto it = j.begin(); it != j.end(); ++it) {
        keys.push_back(it.key());
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "seq", "input_path", "input_name", "rel_dir",
                                              "output_path", "source_size", "media", "output_size",
                                              "status", "progress", "failure", "requeued", "log"}));
    EXPECT_TRUE(j["failure"].is_null()) << "no failure, no record of one";
    EXPECT_TRUE(j["output_path"].is_null());
    EXPECT_TRUE(j["media"].is_null());
    EXPECT_EQ(j["status"], "Queued");
    EXPECT_TRUE(j["log"].is_array());

    // Once set, run_index is written after every other key, which is why k.back() below reads 3.
    t.run_index = 3;
    // A default MediaInfo is enough to turn the null into an object, with its duration written as
    // 0.0 rather than dropped.
    t.media = MediaInfo{};
    t.log << log_line("第 1 次失败，自动重试…");
    const Json k = to_json(t);
    EXPECT_EQ(k.back(), 3);
    EXPECT_EQ(k["media"]["duration"], 0.0);
    EXPECT_EQ(k["log"][0], "第 1 次失败，自动重试…");
}

// Rank and queueing are independent columns: Probing has rank 1 and is not pending, while Paused
// with rank 2 is. Ranks are not row numbers either, as they jump from 6 to 9 for Retrying.
TEST(TaskStatus, OneRowPerStatusWithItsTextLabelRankAndQueueing) {
    const struct {
        TaskStatus status;
        const char* text;
        const char* label;
        int rank;
        bool pending;
    } rows[] = {
        {TaskStatus::Queued, "Queued", "排队", 0, true},
        {TaskStatus::Probing, "Probing", "探测中", 1, false},
        {TaskStatus::Paused, "Paused", "已暂停", 2, true},
        {TaskStatus::Cancelled, "Cancelled", "已取消", 3, true},
        {TaskStatus::Encoding, "Encoding", "压缩中", 4, false},
        {TaskStatus::Failed, "Failed", "失败", 5, false},
        {TaskStatus::Completed, "Completed", "完成", 6, false},
        {TaskStatus::Retrying, "Retrying", "重试中", 9, false},
    };
    // Ties the two tables together by size, so a status added to task_statuses() fails here until
    // it gets a row above.
    ASSERT_EQ(task_statuses().size(), std::size(rows));
    for (const auto& r : rows) {
        SCOPED_TRACE(r.text);
        EXPECT_EQ(status_info(r.status).status, r.status);
        EXPECT_EQ(status_text(r.status), r.text);
        EXPECT_EQ(status_from_text(r.text), r.status);
        EXPECT_EQ(status_label(r.status), QString::fromUtf8(r.label));
        EXPECT_EQ(status_rank(r.status), r.rank);
        EXPECT_EQ(is_pending(r.status), r.pending);
        EXPECT_EQ(is_encoding(r.status), r.status == TaskStatus::Encoding);
        Task t;
        t.status = r.status;
        EXPECT_EQ(to_json(t)["status"], r.text) << "the record's JSON keeps the stored text";
    }
    // Walks the table itself instead of calling is_pending, and so also pins the order in which
    // the pending statuses are listed.
    std::vector<TaskStatus> pending;
    for (const TaskStatusInfo& row : task_statuses()) {
        if (row.pending) {
            pending.push_back(row.status);
        }
    }
    EXPECT_EQ(pending, (std::vector<TaskStatus>{TaskStatus::Queued, TaskStatus::Paused,
                                                TaskStatus::Cancelled}));
}

// The match is exact: a different case, a space or newline at either end, and the displayed label
// are all turned down. The answer is then nullopt, not some default status.
TEST(TaskStatus, NoOtherTextIsAStatus) {
    for (const char* text : {"Whatever", "Odd", "", "queued", "QUEUED", " Queued", "Completed ",
                             "排队", "Encoding\n"}) {
        EXPECT_EQ(status_from_text(text), std::nullopt) << '"' << text << '"';
    }
}

// The path is built from the id, so rows with different ids never share an input file.
Task task_with(const QString& id, TaskStatus status) {
    Task t;
    t.id = id;
    t.input_path = "/v/" + id + ".mp4";
    t.status = status;
    return t;
}

// The three calls work on the same list in turn, so each one starts from the cuts the call before
// it left.
TEST(OwnCuts, AppliedToWaitingRowsOnlyAndNeverDuringARun) {
    TaskList list;
    list.append(task_with("q", TaskStatus::Queued));
    list.append(task_with("done", TaskStatus::Completed));
    list.append(task_with("enc", TaskStatus::Encoding));
    list.append(task_with("failed", TaskStatus::Failed));
    const FileCuts cuts{Segment{0, 90}, 1330.0};
    const std::vector<CutsChoice> all{
        {"q", cuts}, {"done", cuts}, {"enc", cuts}, {"failed", cuts}, {"gone", cuts}};

    // A running batch: nothing changes.
    CutsApplied r = apply_cuts(list, all, true);
    EXPECT_TRUE(r.changed.isEmpty());
    // During a run every choice counts as skipped, including "gone", which has no row in the list.
    EXPECT_EQ(r.skipped, 5);
    for (const Task& t : list) {
        EXPECT_FALSE(t.cuts.has_value()) << t.id.toStdString();
    }

    r = apply_cuts(list, all, false);
    // A failed row takes cuts although is_pending is false for it, so the rule here is wider than
    // the pending flag.
    EXPECT_EQ(r.changed, (QStringList{"q", "failed"}));
    EXPECT_EQ(r.skipped, 3);  // finished, being encoded, no longer listed
    EXPECT_EQ(list.find("q")->cuts, cuts);
    EXPECT_FALSE(list.find("done")->cuts.has_value());
    EXPECT_FALSE(list.find("enc")->cuts.has_value());

    // Dropping them, and cuts with nothing sane left, leave the row without any.
    r = apply_cuts(list, {{"q", std::nullopt}, {"failed", FileCuts{Segment{5, 1}, -1.0}}}, false);
    // Both rows held cuts from the previous call, so losing them counts as a change. Segment{5, 1}
    // ends before it starts and -1.0 is negative, so neither part survives, and the old cuts are
    // removed rather than kept.
    EXPECT_EQ(r.changed, (QStringList{"q", "failed"}));
    EXPECT_FALSE(list.find("q")->cuts.has_value());
    EXPECT_FALSE(list.find("failed")->cuts.has_value());
}

TEST(OwnCuts, TheFilesOptionsCarryItsCutsAndTheBatchsStayAlone) {
    BatchOptions batch;
    batch.encode.trim = true;
    Task t = task_with("q", TaskStatus::Queued);
    EXPECT_FALSE(options_for(batch, t).encode.own_cuts.has_value());
    t.cuts = FileCuts{std::nullopt, 50.0};
    // options_for hands back separate options, so one file's cuts cannot reach the next file
    // through the shared batch.
    const BatchOptions own = options_for(batch, t);
    EXPECT_EQ(own.encode.own_cuts, t.cuts);
    EXPECT_FALSE(batch.encode.own_cuts.has_value());
    // The file sets no first part, so the batch's head_seconds still comes off: of 100 s, the 50.0
    // leaves 50 s, less that head. Reading head_seconds from the batch keeps the check independent
    // of its default.
    EXPECT_NEAR(effective_duration(100.0, own), 50.0 - batch.encode.head_seconds, 1e-9);
}

}  // namespace
}  // namespace torvix
