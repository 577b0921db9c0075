// The task record's JSON form and the status vocabulary.
#include "queue/task.h"

#include <gtest/gtest.h>

namespace torvix {
namespace {

TEST(Task, JsonKeepsCreationOrderAndNullsAbsentValues) {
    Task t;
    t.id = "t1700000000.123456780";
    t.seq = 1;
    t.input_path = "/v/a.mp4";
    t.input_name = "a.mp4";
    const Settings j = to_json(t);
    std::vector<std::string> keys;
    for (auto it = j.begin(); it != j.end(); ++it) {
        keys.push_back(it.key());
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "seq", "input_path", "input_name", "rel_dir",
                                              "output_path", "source_size", "media", "output_size",
                                              "status", "progress", "error", "requeued", "log"}));
    EXPECT_TRUE(j["output_path"].is_null());
    EXPECT_TRUE(j["media"].is_null());
    EXPECT_EQ(j["status"], "Queued");
    EXPECT_TRUE(j["log"].is_array());

    t.run_index = 3;
    t.media = MediaInfo{};
    t.log << "第 1 次失败，自动重试…";
    const Settings k = to_json(t);
    EXPECT_EQ(k.back(), 3);
    EXPECT_EQ(k["media"]["duration"], 0.0);
    EXPECT_EQ(k["log"][0], "第 1 次失败，自动重试…");
}

TEST(Task, StatusVocabulary) {
    const struct {
        const char* status;
        const char* label;
        int rank;
        bool pending;
    } rows[] = {
        {STATUS_QUEUED, "排队", 0, true},      {STATUS_PROBING, "探测中", 1, false},
        {STATUS_PAUSED, "已暂停", 2, true},    {STATUS_CANCELLED, "已取消", 3, true},
        {STATUS_ENCODING, "压缩中", 4, false}, {STATUS_FAILED, "失败", 5, false},
        {STATUS_COMPLETED, "完成", 6, false},  {STATUS_RETRYING, "重试中", 9, false},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(status_label(r.status), QString::fromUtf8(r.label)) << r.status;
        EXPECT_EQ(status_rank(r.status), r.rank) << r.status;
        EXPECT_EQ(is_pending(r.status), r.pending) << r.status;
    }
    EXPECT_EQ(status_rank("Whatever"), 9);
    EXPECT_EQ(pending_statuses(), QStringList({"Queued", "Paused", "Cancelled"}));
}

}  // namespace
}  // namespace torvix
