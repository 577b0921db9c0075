// What every cell says for every task state, the run numbers and the progress smoothing.
#include "table/formatting.h"
#include "table_fixture.h"

#include <QTimer>
#include <algorithm>
#include <iterator>

namespace torvix {
namespace {

using test::TableFixture;

// Builds a detached task that belongs to no list. Without an output argument output_size stays
// empty, which the tests use for a task that is not finished or whose size was never recorded.
Task make(TaskStatus status, long long source, std::optional<long long> output = {}) {
    Task t;
    t.id = QStringLiteral("t1");
    t.input_name = QStringLiteral("a.mp4");
    t.input_path = QStringLiteral("/v/a.mp4");
    t.status = status;
    t.source_size = source;
    t.output_size = output;
    return t;
}

TEST(CellValues, BadgesForEveryStatus) {
    // A default run is neither paused nor numbered, so a queued task reads "排队" without a number
    // and an encoding one does not read as paused.
    const RunState idle;
    const struct {
        TaskStatus status;
        const char* label;
        const char* color;
    } cases[] = {
        {TaskStatus::Queued, "排队", "#94a3b8"},     {TaskStatus::Encoding, "压缩中", "#6366f1"},
        {TaskStatus::Completed, "完成", "#10b981"},  {TaskStatus::Failed, "失败", "#ef4444"},
        {TaskStatus::Paused, "已暂停", "#f59e0b"},   {TaskStatus::Probing, "探测中", "#a78bfa"},
        {TaskStatus::Retrying, "重试中", "#f59e0b"}, {TaskStatus::Cancelled, "已取消", "#f97316"},
    };
    // Only the counts are compared, so a status added to task_statuses() without a row above stops
    // the test here.
    ASSERT_EQ(std::size(cases), task_statuses().size()) << "a case for every status";
    for (const auto& c : cases) {
        const Task t = make(c.status, 1);
        EXPECT_EQ(status_label(t, idle), QString::fromUtf8(c.label));
        EXPECT_EQ(status_style(t, idle),
                  QStringLiteral("color:#ffffff;background:") + c.color +
                      ";border-radius:12px;padding:3px 8px;font-weight:600;font-size:12px;");
        const BadgeLook b = status_badge(t, idle);
        EXPECT_EQ(b.bg, c.color) << "the painter fills the badge with the colour its style names";
        EXPECT_EQ(b.fg, "#ffffff");
    }
}

// An encode without progress says so in its badge and its tooltip; the mark means nothing on a
// task that no longer encodes.
TEST(CellValues, ASilentEncodeSaysItDoesNotRespond) {
    // The run is not paused, so the changed label can come only from the task's stalled flag.
    const RunState run;
    Task t = make(TaskStatus::Encoding, 1);
    t.stalled = true;
    EXPECT_EQ(status_label(t, run), "无响应");
    const BadgeLook b = status_badge(t, run);
    EXPECT_EQ(b.bg, "#e11d48");
    EXPECT_EQ(status_style(t, run),
              "color:#ffffff;background:#e11d48;border-radius:12px;padding:3px 8px;font-weight:600;"
              "font-size:12px;");
    EXPECT_TRUE(status_tooltip(t).startsWith("无响应：")) << status_tooltip(t).toStdString();

    t.stalled = false;
    EXPECT_EQ(status_label(t, run), "压缩中");
    EXPECT_EQ(status_tooltip(t), "");
    // The flag is set again on a failed task: label and tooltip must now follow the status and
    // ignore the leftover mark.
    t.status = TaskStatus::Failed;
    t.stalled = true;
    EXPECT_EQ(status_label(t, run), "失败");
    EXPECT_TRUE(status_tooltip(t).startsWith("失败原因："));
}

// A paused run holds its encodes still: their rows say so, and say "压缩中" again when it goes on.
TEST(CellValues, APausedRunsEncodesReadPaused) {
    RunState run;
    run.running = true;
    // The task's own status stays Encoding throughout; the label is derived from the run's paused
    // flag at each call, so nothing has to be restored when the run goes on.
    const Task t = make(TaskStatus::Encoding, 1);
    EXPECT_EQ(status_label(t, run), "压缩中");
    run.paused = true;
    EXPECT_EQ(status_label(t, run), "已暂停");
    // The same amber as the badge of a task whose own status is Paused.
    EXPECT_EQ(status_badge(t, run).bg, "#f59e0b");
    EXPECT_EQ(status_label(make(TaskStatus::Queued, 1), run), "排队") << "only the encodes";
    run.paused = false;
    EXPECT_EQ(status_label(t, run), "压缩中");
}

// A larger output's tooltip gives the two sizes with as many digits as they need to differ; a
// deleted one shows no size and no ratio in its row.
TEST(CellValues, LargerOutputsReadApartAndADeletedOneShowsNoFigures) {
    // Digits are added until the two figures differ. 181 KB and 210 KB are 0.177 and 0.205 MB,
    // both 0.2 with one decimal, so two are used. 1048576 and 1050624 bytes both read 1.00, so a
    // third decimal is needed. 52,224 and 52,324 bytes both read 0.050 even then, so the text
    // falls back to bytes.
    const struct {
        long long source;
        long long output;
        const char* sizes;
    } cases[] = {
        {181 * 1024, 210 * 1024, "（0.18 MB → 0.21 MB）"},
        {10 * 1048576, 12 * 1048576, "（10.0 MB → 12.0 MB）"},
        {1048576, 1048576 + 2048, "（1.000 MB → 1.002 MB）"},
        {51 * 1024, 51 * 1024 + 100, "（52,224 字节 → 52,324 字节）"},
    };
    const BatchOptions o;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sizes);
        Task t = make(TaskStatus::Completed, c.source, c.output);
        EXPECT_TRUE(larger_text(t).contains(QString::fromUtf8(c.sizes)))
            << larger_text(t).toStdString();
        EXPECT_NE(out_text(t, o), "—") << "a kept output shows its size";
        // The dropped output keeps its recorded output_size: the row must go blank because of this
        // flag, while the tooltip can still quote both sizes.
        t.larger_dropped = true;
        t.output_path.reset();
        EXPECT_TRUE(larger_text(t).contains(QString::fromUtf8(c.sizes)));
        EXPECT_EQ(out_text(t, o), "—");
        EXPECT_EQ(ratio_text(t), "—");
        EXPECT_EQ(ratio_color(t), RATIO_GREY);
        // The numeric value drops to 0 as well, so it agrees with the dash in the cell.
        EXPECT_EQ(out_bytes(t, o), 0);
        EXPECT_TRUE(out_tip(t, o).contains("输出已删除，原文件保留")) << "the sizes live on here";
    }
}

TEST(CellValues, RunNumbersSurviveCompletionsUntilTheNextNumbering) {
    TaskList list;
    for (const char* n : {"/v/a.mp4", "/v/b.mp4", "/v/done.mp4", "/v/c.mp4"}) {
        list.append(list.make_task(n, {}, 1));
    }
    // The completed task sits between queued ones, to show that numbering skips it without leaving
    // a gap.
    list.at(2).status = TaskStatus::Completed;
    RunState run;
    run.run_scope = true;
    for (const Task& t : list) {
        if (t.status != TaskStatus::Completed) {
            run.run_ids.insert(t.id);
        }
    }
    // Numbers follow list order over the ids in the run: a gets 1, b gets 2, and c, although
    // fourth in the list, gets 3.
    number_run(list, run);
    QStringList labels;
    for (const Task& t : list) {
        labels << status_label(t, run);
    }
    EXPECT_EQ(labels, QStringList({"排队1", "排队2", "完成", "排队3"}));
    EXPECT_EQ(status_style(list.at(0), run), QString::fromLatin1(RUN_BADGE_QSS));

    // The first one completes: the others keep their numbers.
    list.at(0).status = TaskStatus::Completed;
    EXPECT_EQ(status_label(list.at(1), run), "排队2");
    EXPECT_EQ(status_label(list.at(3), run), "排队3");
    // A finished task re-queued into the running batch has no number and no jump button.
    list.at(2).status = TaskStatus::Queued;
    // Being in run_ids is not enough: this task was skipped when the numbers were given out, so it
    // reads as plain queued and does not count as a run member.
    run.run_ids.insert(list.at(2).id);
    EXPECT_EQ(status_label(list.at(2), run), "排队");
    EXPECT_FALSE(is_run_member(list.at(2), run));
    // The ids are still in run_ids, but with the numbers gone the label is the plain one again.
    clear_run_numbers(list);
    EXPECT_EQ(status_label(list.at(3), run), "排队");
}

TEST(CellValues, SmallFilesReadInKilobytesInEveryCell) {
    // A 2 s clip: 80 KB in, 51 KB out.
    const BatchOptions s;
    struct Case {
        const char* cell;
        QString text;
        // A null value means the exact figure depends on the estimate formula, so only the form "~
        // … KB" is checked.
        const char* expected;
    };
    // 81920 / 1024 = 80 and 52224 / 1024 = 51, so both sizes are whole kilobytes and no rounding
    // enters the expected texts.
    const Task queued = make(TaskStatus::Queued, 81920);
    const Task done = make(TaskStatus::Completed, 81920, 52224);
    const QList<Case> cases{
        {"source", source_text(queued), "80 KB"},
        {"estimate", out_text(queued, s), nullptr},
        {"output", out_text(done, s), "51 KB"},
        {"output tooltip", out_tip(done, s), "压缩后真实大小：51 KB（52,224 字节）"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cell);
        // Runs for the estimate too, whose exact text is not fixed.
        EXPECT_FALSE(c.text.contains("MB")) << c.text.toStdString();
        if (c.expected != nullptr) {
            EXPECT_EQ(c.text, QString::fromUtf8(c.expected));
        } else {
            EXPECT_TRUE(c.text.startsWith("~ ") && c.text.endsWith(" KB")) << c.text.toStdString();
        }
    }
}

TEST(CellValues, OutputColumnRatioAndTheirTooltips) {
    BatchOptions s;
    const long long mb = 1048576;
    const Task done = make(TaskStatus::Completed, 50 * mb, 10 * mb);
    // The cell shows two decimals and the tooltip one, followed by the exact count: 10 × 1048576 =
    // 10,485,760 bytes.
    EXPECT_EQ(out_text(done, s), "10.00 MB");
    EXPECT_EQ(out_tip(done, s), "压缩后真实大小：10.0 MB（10,485,760 字节）");
    EXPECT_EQ(out_bytes(done, s), 10 * mb);
    // The ratio is the share saved: 1 - 10/50 = 80.0%.
    EXPECT_EQ(ratio_text(done), "80.0%");
    EXPECT_EQ(ratio_color(done), "#10b981");

    // A larger output gives a negative saving, 1 - 13/10 = -30.0%, and turns the colour from green
    // to red.
    const Task grown = make(TaskStatus::Completed, 10 * mb, 13 * mb);
    EXPECT_EQ(ratio_text(grown), "-30.0%");
    EXPECT_EQ(ratio_color(grown), "#ef4444");
    // Equal sizes are a real result of zero, not the dash that stands for no result.
    EXPECT_EQ(ratio_text(make(TaskStatus::Completed, mb, mb)), "0.0%");

    const Task queued = make(TaskStatus::Queued, 50 * mb);
    EXPECT_TRUE(out_text(queued, s).startsWith("~ ")) << out_text(queued, s).toStdString();
    EXPECT_EQ(
        out_tip(queued, s),
        "预估输出大小（压缩完成后会替换为真实大小）\n按公式估算；后台样本实测完成后显示为「≈」");
    EXPECT_EQ(ratio_text(queued), "—");
    EXPECT_EQ(ratio_color(queued), "#7b8798");
    // The text is a dash, yet the value is still a number: -999.0 lies far below the real savings
    // checked above.
    EXPECT_EQ(ratio_value(queued), -999.0);
    EXPECT_EQ(out_text(make(TaskStatus::Queued, 0), s), "—") << "no estimate for an empty source";
    EXPECT_EQ(source_text(make(TaskStatus::Queued, 0)), "—");
    EXPECT_EQ(source_text(queued), "50.0 MB");

    // Completed but without a recorded output size: the cell falls back to the same estimate a
    // queued task of 50 MB shows, the tooltip admits the gap, and no saving is computed from the
    // estimate.
    const Task unrecorded = make(TaskStatus::Completed, 50 * mb);
    EXPECT_EQ(out_text(unrecorded, s), out_text(queued, s));
    EXPECT_EQ(out_tip(unrecorded, s), "已完成，但未记录输出体积");
    EXPECT_EQ(ratio_text(unrecorded), "—");

    // With compression off and no trim there is nothing to produce, so the cell and its tooltip
    // say so, while out_bytes() still returns a figure.
    s.encode.compress = false;
    EXPECT_EQ(out_text(queued, s), "—");
    EXPECT_EQ(out_tip(queued, s), "未开启「压缩」且未勾选「去片头片尾」：不会处理文件，故无预估");
    EXPECT_GT(out_bytes(queued, s), 0) << "sorting by output still uses the estimate";
    // Trimming alone also produces an output, so the estimate comes back with the wording for a
    // cut without re-encoding.
    s.encode.trim = true;
    s.encode.head_seconds = 5;
    EXPECT_TRUE(out_text(queued, s).startsWith("~ "));
    EXPECT_EQ(out_tip(queued, s), "极速剪切（未压缩）预估：约等于源大小减去剪掉的部分");
}

TEST(CellValues, TrimWarningOnlyWhenTheCutWouldConsumeTheFile) {
    BatchOptions s;
    s.encode.trim = true;
    // The cut takes 5 + 5 = 10 seconds in total; the durations below lie on either side of it.
    s.encode.head_seconds = 5;
    s.encode.tail_seconds = 5;
    Task t = make(TaskStatus::Queued, 1);
    // Without media information the duration is unknown, so no warning may be given.
    EXPECT_FALSE(trim_skip_reason(t, s)) << "no media yet";
    t.media = MediaInfo{};
    // 9.0 seconds is less than the 10 to be cut, so nothing would be left of the file.
    t.media->duration = 9.0;
    const auto reason = trim_skip_reason(t, s);
    // Stops the test before the dereferences below if there is no reason.
    ASSERT_TRUE(reason);
    EXPECT_EQ(*reason,
              "该文件无法去片头/片尾：时长 00:00:09.00 ≤ 片头+片尾 00:10:000（其他文件不受影响）");
    EXPECT_EQ(name_tooltip(t, reason), "⚠ " + *reason + "\na.mp4\n/v/a.mp4\n（双击查看完整路径）");
    // 10.5 seconds leaves half a second after the cut, which is enough to lift the warning.
    t.media->duration = 10.5;
    EXPECT_FALSE(trim_skip_reason(t, s));
    t.media->duration = 9.0;
    // The head and tail seconds stay set, but they count only while trim is on; otherwise this
    // 9-second file would still be warned about.
    s.encode.trim = false;
    EXPECT_FALSE(trim_skip_reason(t, s));
    EXPECT_EQ(name_tooltip(t, std::nullopt), "a.mp4\n/v/a.mp4\n（双击查看完整路径）");
}

TEST(CellValues, CompletedRowsAlwaysShowTheWholeBar) {
    ProgressMap disp;
    Task t = make(TaskStatus::Completed, 1, 1);
    // A glide that has not quite landed: without the rule for completed tasks this row would read
    // 99.99%.
    disp.insert(t.id, 0.9999);
    EXPECT_EQ(row_progress(t, disp), 1.0);
    EXPECT_EQ(fmt_pct(row_progress(t, disp)), "100.00%");
    // The same map entry is used as it stands once the task is not completed.
    t.status = TaskStatus::Failed;
    EXPECT_EQ(row_progress(t, disp), 0.9999);
    t.progress = 0.3;
    // With no entry in the map, the progress stored on the task itself is shown.
    EXPECT_EQ(row_progress(t, {}), 0.3);
}

// Holds a table with a single task. The base constructor has finished by the time add() runs here,
// so the controller already exists.
struct Smoothing : TableFixture {
    QString id;
    Smoothing() { id = add({"a.mp4"}).front(); }
    // Counts the ticks a bar needs from 0 to the target by calling smooth_tick() directly, so no
    // event loop or real time is involved. Gives -1 if 100 ticks are not enough.
    int ticks_to_reach(double target) {
        ctl->test_seam().disp[id] = 0.0;
        ctl->test_seam().set_target(id, target);
        for (int i = 1; i <= 100; ++i) {
            ctl->smooth_tick();
            // Exact equality is intended: the tick must finally set the target itself, and a bar
            // that only creeps closer would not count as arrived.
            if (ctl->test_seam().disp[id] == target) {
                return i;
            }
        }
        return -1;
    }
};

TEST_F(Smoothing, GlidesSnapsDropsAndStopsWhenIdle) {
    // Twice the distance takes only three ticks more, so the steps shrink near the target; equal
    // steps would have doubled the count. At the 60 ms interval checked below, 29 ticks last 1.74
    // seconds and 32 last 1.92.
    EXPECT_EQ(ticks_to_reach(0.5), 29);
    EXPECT_EQ(ticks_to_reach(1.0), 32);

    // The target lies below the shown value, so this checks the way down: 0.8 becomes 0.1 in one
    // tick, without gliding.
    ctl->test_seam().disp[id] = 0.8;
    ctl->test_seam().set_target(id, 0.1);
    ctl->start_smooth();
    EXPECT_TRUE(ctl->test_seam().smooth_timer->isActive());
    EXPECT_EQ(ctl->test_seam().smooth_timer->interval(), 60);
    ctl->smooth_tick();
    EXPECT_EQ(ctl->test_seam().disp[id], 0.1) << "a lower target is taken at once";
    EXPECT_EQ(cell(0, COL_PROGRESS), "10.00%");
    EXPECT_FALSE(ctl->test_seam().smooth_timer->isActive()) << "nothing moves and no batch runs";

    // The bar has already arrived, so only the running batch can keep the timer active after this
    // tick.
    run.running = true;
    ctl->start_smooth();
    ctl->smooth_tick();
    EXPECT_TRUE(ctl->test_seam().smooth_timer->isActive()) << "keeps ticking during a batch";
    run.running = false;

    // The bar stands at 0.1 with a target of 0.1. Completion must raise both to 1.0 in one tick,
    // even though no batch is running.
    tasks.at(0).status = TaskStatus::Completed;
    ctl->update_row(id);  // as the run reports a changed task
    ctl->smooth_tick();
    EXPECT_EQ(ctl->test_seam().disp[id], 1.0);
    EXPECT_EQ(ctl->test_seam().target.value(id), 1.0);
    EXPECT_EQ(cell(0, COL_PROGRESS), "100.00%");
}

TEST_F(TableFixture, ASmoothingTickWalksOnlyTheRowsThatMove) {
    QStringList many;
    for (int i = 0; i < 300; ++i) {
        many << QStringLiteral("f%1.mp4").arg(i);
    }
    const QStringList ids = add(many);
    QList<int> painted;
    QObject::connect(table->model(), &QAbstractItemModel::dataChanged, &window,
                     [&painted](const QModelIndex& from, const QModelIndex& to) {
                         // A signal may cover a range, so it is spread out into rows. One signal
                         // from row 7 to row 299 would record 293 rows and fail the comparison
                         // below.
                         for (int row = from.row(); row <= to.row(); ++row) {
                             painted << row;
                         }
                     });
    const QList<int> gliding = {7, 150, 299};
    for (int row : gliding) {
        tasks.at(row).status = TaskStatus::Encoding;
        ctl->glide_progress(ids.at(row), 0.5);
    }
    run.running = true;  // a batch keeps the tick going
    ctl->smooth_tick();
    EXPECT_EQ(ctl->test_seam().tick_rows, 3);
    // The order in which the rows are visited is not part of the check. Equality with the three
    // rows also proves that each was reported exactly once.
    std::sort(painted.begin(), painted.end());
    EXPECT_EQ(painted, gliding);
    int ticks = 1;
    while (ctl->test_seam().tick_rows > 0 && ticks < 100) {
        ctl->smooth_tick();
        ++ticks;
    }
    // The 29 ticks it takes to glide from 0 to 0.5, plus a last one that finds no row left to move
    // and ends the loop.
    EXPECT_EQ(ticks, 30) << "the bars glide as before, then leave the walk";
    for (int row : gliding) {
        EXPECT_EQ(ctl->test_seam().disp.value(ids.at(row)), 0.5);
    }
    // Arrived rows must cost nothing: the batch still runs, but this tick visits no row and
    // repaints none.
    painted.clear();
    ctl->smooth_tick();
    EXPECT_EQ(ctl->test_seam().tick_rows, 0);
    EXPECT_TRUE(painted.isEmpty());

    // A finished task is walked once, shows the whole bar and leaves.
    tasks.at(150).status = TaskStatus::Completed;
    // The task has already left the walk, so this call has to bring it back for the next tick.
    ctl->update_row(ids.at(150));
    painted.clear();
    ctl->smooth_tick();
    EXPECT_EQ(ctl->test_seam().tick_rows, 1);
    // A single repaint takes the bar from 0.5 to 1.0, where a glide would have needed many.
    EXPECT_EQ(painted, QList<int>{150});
    EXPECT_EQ(ctl->test_seam().disp.value(ids.at(150)), 1.0);
    EXPECT_EQ(cell(150, COL_PROGRESS), "100.00%");
    ctl->smooth_tick();
    EXPECT_EQ(ctl->test_seam().tick_rows, 0);
    run.running = false;
}

TEST_F(TableFixture, DisplayTextIsWhatEachRowShows) {
    const long long mb = 1048576;
    add({"queued.mp4", "member.mp4", "encoding.mp4", "done.mp4", "failed.mp4"});
    task("encoding").status = TaskStatus::Encoding;
    ctl->test_seam().disp[task("encoding").id] = 0.4;
    task("done").status = TaskStatus::Completed;
    task("done").source_size = 50 * mb;
    task("done").output_size = 10 * mb;
    task("failed").status = TaskStatus::Failed;
    task("failed").progress = 0.25;
    // With no smoothed value, the failed row has to fall back to the 0.25 stored on the task.
    ctl->test_seam().disp.remove(task("failed").id);
    run.run_scope = true;
    // Both queued tasks belong to the run, but an index of 0 means no number: the first reads "排队"
    // and the second "排队2".
    run.run_ids = {task("member").id, task("queued").id};
    task("queued").run_index = 0;
    task("member").run_index = 2;
    ctl->sync_run_badges(false);

    const int q = 0, m = 1, e = 2, d = 3, f = 4;
    EXPECT_EQ(cell(q, COL_STATUS), "排队");
    EXPECT_EQ(cell(m, COL_STATUS), "排队2");
    EXPECT_EQ(cell(e, COL_STATUS), "压缩中");
    EXPECT_EQ(cell(d, COL_STATUS), "完成");
    // The first task added keeps the 1 MB given to it by add().
    EXPECT_EQ(cell(q, COL_SOURCE), "1.0 MB");
    EXPECT_EQ(cell(d, COL_OUTPUT), "10.00 MB");
    EXPECT_EQ(cell(d, COL_RATIO), "80.0%");
    EXPECT_EQ(cell(e, COL_RATIO), "—");
    EXPECT_EQ(cell(e, COL_PROGRESS), "40.00%");
    // No progress was set for this task; its completed status alone fills the bar.
    EXPECT_EQ(cell(d, COL_PROGRESS), "100.00%");
    EXPECT_EQ(cell(q, COL_PROGRESS), "0.00%");
    EXPECT_EQ(cell(f, COL_PROGRESS), "25.00%") << "the progress reached when it failed";
    EXPECT_EQ(cell(e, COL_ACTIONS), "取消");
    EXPECT_EQ(cell(f, COL_ACTIONS), "移除");
    EXPECT_EQ(table->model()->index(e, COL_ACTIONS).data(Qt::ToolTipRole).toString(),
              "立即取消当前文件的压缩（已产生的临时文件会被删除）");
    EXPECT_EQ(table->model()->index(q, COL_RATIO).data(Qt::ToolTipRole).toString(),
              "压缩后比源文件小了多少（绿色=变小，红色=变大）");
    // The name cell carries the task's id under the user role, so a row can be traced back to its
    // task.
    EXPECT_EQ(table->model()->index(q, COL_NAME).data(Qt::UserRole).toString(), task("queued").id);
    EXPECT_EQ(table->model()->headerData(4, Qt::Horizontal).toString(), "节省");
}

}  // namespace
}  // namespace torvix
