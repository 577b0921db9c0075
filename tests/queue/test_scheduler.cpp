// The scheduler headless, with real encode workers on the real ffmpeg and short clips made at
// test time: whole batches, stops, cancels, clears, re-queues, failures and queue jumps.
#include "core/partial_output.h"
#include "ffmpeg/runner_helpers.h"
#include "queue/scheduler_fixture.h"
#include "support/failure_words.h"
#include "table/formatting.h"
#include "table/log_text.h"

#include <sys/stat.h>
#include <QDateTime>
#include <QElapsedTimer>

namespace torvix {
namespace {

using test::SchedulerTest;
using test::wait_until;

// The checks before the wait describe the state start_queue leaves when it returns: the run is
// marked as running, the panel is locked and each output has its name, although no encode has
// ended yet.
TEST_F(SchedulerTest, ABatchOfThreeCompletesInListOrderOneAtATime) {
    const QString a = add(test::clips().clip, "a.mp4");
    const QString b = add(test::clips().clip, "b.mp4");
    const QString c = add(test::clips().mpeg4_mkv, "c.mkv");
    sched.start_queue(settings);
    EXPECT_TRUE(run.running.load());
    EXPECT_FALSE(view.params_enabled) << "the panel is locked during a run";
    EXPECT_EQ(view.runs_started, 1) << "the start went ahead once, with the options it was given";
    // Every output is planned at the start, before the first encode ends.
    EXPECT_EQ(task(c).output_path.value_or(""), out_file("c_1.mp4"));
    ASSERT_TRUE(wait_until([&] { return idle(); }));

    // The list holds ids in the order their encodes began, so together with a highest parallel
    // count of 1 it shows strict one-after-another work in list order.
    EXPECT_EQ(started, (QStringList{a, b, c}));
    EXPECT_EQ(max_parallel, 1);
    for (const QString& id : {a, b, c}) {
        const Task& t = task(id);
        EXPECT_EQ(t.status, TaskStatus::Completed) << test::error_of(t).value_or("").toStdString();
        ASSERT_TRUE(t.output_size.has_value());
        EXPECT_EQ(*t.output_size, QFileInfo(*t.output_path).size());
        EXPECT_GT(*t.output_size, 0);
        EXPECT_DOUBLE_EQ(t.progress, 1.0);
        EXPECT_DOUBLE_EQ(view.disp.value(id), 1.0);
        EXPECT_EQ(t.run_index.value_or(0), 0) << "run numbers are cleared at the end";
    }
    // A planned name is the source's base name with a number and the target format's extension, so
    // a.mp4 gives a_1.mp4 and c.mkv above gives c_1.mp4.
    EXPECT_EQ(task(a).output_path.value_or(""), out_file("a_1.mp4"));
    EXPECT_EQ(task(b).output_path.value_or(""), out_file("b_1.mp4"));
    // Each completion has its own toast, with the size of the output on disk. The message for the
    // whole run comes after them, as the last one.
    EXPECT_EQ(
        view.toasts.first(),
        QStringLiteral("完成：a.mp4（%1）").arg(fmt_mb(static_cast<double>(*task(a).output_size))));
    EXPECT_EQ(view.toasts.last(), "本轮压缩完成：完成 3 个，节省 " + saved());
    EXPECT_EQ(view.countdowns, 0);
    EXPECT_TRUE(view.params_enabled);
    EXPECT_TRUE(run.run_ids.isEmpty());
    EXPECT_FALSE(run.run_scope);
    EXPECT_EQ(view.focused.first(), a) << "the first encode of a run takes the focus";
    // A second start finds nothing left: completed files are never encoded again.
    sched.start_queue(settings);
    EXPECT_EQ(view.toasts.last(), "没有可压缩的任务（已完成的不会重复压缩）");
    EXPECT_FALSE(run.running.load());
}

TEST_F(SchedulerTest, AccelerationRunsTwoAtOnceOnThisMachine) {
    settings.encode.gpu = true;
    // The processor count is supplied by the test, so the expected limit of 2 does not depend on
    // the machine it runs on.
    sched.processor_count = [] { return 2; };
    const QString a = add(test::clips().clip, "a.mp4");
    const QString b = add(test::clips().clip, "b.mp4");
    const QString c = add(test::clips().clip, "c.mp4");
    sched.start_queue(settings);
    EXPECT_EQ(sched.concurrency(), 2);
    EXPECT_EQ(sched.workers().size(), 2) << "both slots fill at the start";
    ASSERT_TRUE(wait_until([&] { return idle(); }));
    // The third file starts when one of the first two gives up its slot. Starts therefore still
    // follow the list, whichever of the two ends first.
    EXPECT_EQ(started, (QStringList{a, b, c}));
    EXPECT_EQ(max_parallel, 2);
    for (const QString& id : {a, b, c}) {
        EXPECT_EQ(task(id).status, TaskStatus::Completed);
    }
    EXPECT_EQ(view.toasts.last(), "本轮压缩完成：完成 3 个，节省 " + saved());
}

TEST_F(SchedulerTest, TheEncodeLimitFollowsTheSwitchAndTheProcessors) {
    struct Case {
        bool gpu;
        int processors;
        int limit;
    };
    // With acceleration off the limit is 1 however many processors there are. With it on, the
    // limit is the processor count held between 2 and 4: 1 gives 2, 3 stays 3 and 8 gives 4. A
    // count of zero or less gives the upper bound of 4, not the lower one.
    for (const Case& c : {Case{false, 8, 1}, Case{true, 8, 4}, Case{true, 1, 2}, Case{true, 3, 3},
                          Case{true, 0, 4}, Case{true, -1, 4}}) {
        settings.encode.gpu = c.gpu;
        sched.processor_count = [&c] { return c.processors; };
        EXPECT_EQ(sched.effective_concurrency(settings), c.limit)
            << "gpu " << c.gpu << ", " << c.processors << " processors";
    }
}

// A stop works in two phases. The call itself only asks the encode to end and unlocks the panel.
// The file goes back to the queue, and the final message appears, once the encode has reported and
// the run is idle.
TEST_F(SchedulerTest, StopWithAnEncodeRunningRequeuesItAndDeletesItsPartialFile) {
    const QString done = add(test::clips().clip, "done.mp4");
    const QString lng = add(test::clips().long_clip, "long.mp4", 60.0);
    const QString later = add(test::clips().clip, "later.mp4");
    sched.start_queue(settings);
    ASSERT_TRUE(wait_until([&] { return encoding(lng, 0.01); }));
    // The partial file's name is derived from the planned output path, which the stop clears from
    // the task, so it has to be worked out before stopping.
    const QString partial = partial_output_path(task(lng).output_path.value_or(""));
    ASSERT_TRUE(QFileInfo::exists(partial));

    sched.stop_queue();
    EXPECT_EQ(view.toasts.last(), "正在停止…");
    EXPECT_TRUE(view.params_enabled) << "the panel does not wait for the stop";
    EXPECT_TRUE(run.running.load()) << "the run winds down until the encode reports";
    ASSERT_TRUE(wait_until([&] { return idle(); }));

    EXPECT_EQ(task(lng).status, TaskStatus::Queued);
    EXPECT_FALSE(task(lng).output_path.has_value());
    EXPECT_FALSE(QFileInfo::exists(partial)) << "the partial output is gone";
    EXPECT_FALSE(QFileInfo::exists(out_file("long_1.mp4")));
    EXPECT_TRUE(QFileInfo::exists(task(lng).input_path)) << "the source is untouched";
    EXPECT_EQ(task(done).status, TaskStatus::Completed);
    EXPECT_EQ(task(later).status, TaskStatus::Queued);
    EXPECT_EQ(started, (QStringList{done, lng})) << "nothing starts during a stop";
    // The two unfinished files are the interrupted long.mp4 and later.mp4, which had not started.
    // The space saved comes from done.mp4 alone.
    EXPECT_EQ(view.toasts.last(),
              "已停止压缩：完成 1 个，节省 " + saved() + "；2 个未完成已回到排队，临时文件已清理");
    // The joined toasts hold every message of the test, so this shows that the normal end message
    // did not flash by before the stop message either.
    EXPECT_FALSE(view.toasts.join('|').contains("本轮压缩完成"));
    EXPECT_EQ(view.countdowns, 0);
    EXPECT_TRUE(run.run_ids.isEmpty());

    // Stop with no run at all.
    sched.stop_queue();
    EXPECT_EQ(view.toasts.last(), "当前没有正在进行的压缩");
}

// Unlike a stop, a cancel marks the file as cancelled instead of queued and lets the run continue.
// The current run does not come back to the file, but the next start picks it up.
TEST_F(SchedulerTest, CancellingOneFileMovesOnAndTheNextStartTakesItAgain) {
    const QString lng = add(test::clips().long_clip, "long.mp4", 60.0);
    const QString next = add(test::clips().clip, "next.mp4");
    sched.start_queue(settings);
    ASSERT_TRUE(wait_until([&] { return encoding(lng, 0.01); }));
    const QString partial = partial_output_path(task(lng).output_path.value_or(""));
    sched.cancel_task(lng);
    EXPECT_EQ(view.toasts.last(), "正在取消当前文件的压缩…");
    ASSERT_TRUE(wait_until([&] { return idle(); }));

    EXPECT_EQ(task(lng).status, TaskStatus::Cancelled);
    EXPECT_FALSE(QFileInfo::exists(partial));
    EXPECT_TRUE(view.toasts.contains("已取消：long.mp4"));
    EXPECT_EQ(task(next).status, TaskStatus::Completed);
    EXPECT_EQ(started, (QStringList{lng, next}));
    // A cancelled file changes the opening words from "完成" (completed) to "结束" (ended), and the
    // cancel is counted beside the completed file.
    EXPECT_EQ(view.toasts.last(), "本轮压缩结束：完成 1 个，取消 1 个，节省 " + saved());

    sched.start_queue(settings);
    EXPECT_TRUE(run.run_ids.contains(lng)) << "a cancelled file is pending for the next start";
    // The first encode begins inside start_queue, so its id can be checked without waiting.
    // next.mp4 is already completed, which leaves the cancelled file as the only one to take.
    EXPECT_EQ(started.last(), lng);
    // Without this stop the wait below would last until the whole long clip is encoded.
    sched.stop_queue();
    ASSERT_TRUE(wait_until([&] { return idle(); }));
}

TEST_F(SchedulerTest, ClearingDuringARunLeavesNoFfmpegAndNoPartialFile) {
    test::ChildPids pids;
    const QString lng = add(test::clips().long_clip, "long.mp4", 60.0);
    add(test::clips().clip, "other.mp4");
    sched.start_queue(settings);
    ASSERT_TRUE(wait_until([&] { return encoding(lng, 0.01); }));
    const QString partial = partial_output_path(task(lng).output_path.value_or(""));
    ASSERT_FALSE(pids.pids().isEmpty());

    // Clearing finishes its work before it returns, unlike stopping. The checks below follow the
    // call with no wait in between, so the workers, the ffmpeg processes and the partial file must
    // already be gone.
    sched.clear_queue();
    EXPECT_TRUE(tasks.empty());
    EXPECT_FALSE(run.running.load());
    EXPECT_TRUE(sched.workers().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(partial));
    for (qint64 pid : pids.pids()) {
        EXPECT_FALSE(test::process_exists(pid)) << "ffmpeg " << pid << " outlived the clear";
    }
    EXPECT_EQ(view.toasts.last(), "已清空任务列表");
    EXPECT_EQ(view.forgets, 1);
    EXPECT_TRUE(view.params_enabled);
    // The late result of the cancelled encode finds no task and starts nothing.
    wait_until([] { return false; }, 300);
    // other.mp4 was still waiting when the list was cleared. A second start here would mean that
    // the late result had moved the run on to it.
    EXPECT_EQ(started.size(), 1);
    EXPECT_FALSE(run.running.load());
}

TEST_F(SchedulerTest, StopAndClearEndAnEncodeWaitingOnAStalledSource) {
    // The source became a pipe nobody writes after it joined the list, like a file on a stalled
    // share: the encode waits in its duration probe. Stop and clear end it within a second.
    for (const bool clear : {false, true}) {
        SCOPED_TRACE(clear ? "clear" : "stop");
        tasks.clear();  // the stopped file of the first round would be taken first
        test::ChildPids pids;
        const QString path = test::stalled_source(in_.path(), clear ? "gone_b.mp4" : "gone_a.mp4");
        ASSERT_FALSE(path.isEmpty());
        Task t = tasks.make_task(path, QString(), 0);
        // The id is copied out before the task is moved into the list, because t must not be
        // relied on after the move.
        const QString id = t.id;
        tasks.append(std::move(t));
        sched.start_queue(settings);
        ASSERT_TRUE(pids.wait_for(1)) << "the duration probe never started";
        // The row already counts as encoding while its duration is being probed, so a stop or a
        // clear has to handle this phase as well.
        ASSERT_EQ(task(id).status, TaskStatus::Encoding);

        // The clock starts before the request, so the one-second limit covers the call itself and
        // the wind-down after it. The longer wait of 20 seconds lets a slow ending be reported
        // with its real time.
        QElapsedTimer clock;
        clock.start();
        if (clear) {
            sched.clear_queue();
            EXPECT_EQ(view.toasts.last(), "已清空任务列表");
        } else {
            sched.stop_queue();
            EXPECT_EQ(view.toasts.last(), "正在停止…");
        }
        ASSERT_TRUE(wait_until([&] { return idle(); }, 20000)) << view.toasts.last().toStdString();
        EXPECT_LT(clock.elapsed(), 1000);
        if (!clear) {
            EXPECT_EQ(view.toasts.last(), "已停止压缩（1 个未完成已回到排队，临时文件已清理）");
            EXPECT_EQ(task(id).status, TaskStatus::Queued);
        }
        // One child process in the round is the duration probe itself. A second one would mean
        // that the encode went ahead after its probe was ended.
        ASSERT_EQ(pids.pids().size(), 1);
        EXPECT_FALSE(test::process_exists(pids.pids().first()))
            << "ffmpeg outlived the " << (clear ? "clear" : "stop");
    }
}

TEST_F(SchedulerTest, ARequeuedCompletedTaskEncodesAgainUnderANewName) {
    const QString a = add(test::clips().clip, "a.mp4");
    const QString lng = add(test::clips().long_clip, "long.mp4", 60.0);
    sched.start_queue(settings);
    ASSERT_TRUE(wait_until([&] { return encoding(lng, 0.01); }));
    ASSERT_EQ(task(a).status, TaskStatus::Completed);
    const QString first = task(a).output_path.value_or("");
    // The content and the time of the first output are kept for comparison. The second encode of
    // the same source must leave that file exactly as it was.
    const QByteArray first_bytes = test::read_file(first);
    const QDateTime first_time = QFileInfo(first).lastModified();

    view.selected = {a};
    sched.requeue_tasks(view.selected);
    EXPECT_EQ(view.toasts.last(),
              "已把选中的 1 个任务重新列队（进行中的任务不受影响，会自动接着压）");
    // Re-queueing returns the finished row to a fresh state with an empty log, sets its requeued
    // flag and adds it to the ids of the current run. Without that last step it would wait for the
    // next start.
    EXPECT_EQ(task(a).status, TaskStatus::Queued);
    EXPECT_TRUE(task(a).requeued);
    EXPECT_TRUE(task(a).log.isEmpty());
    EXPECT_EQ(task(lng).status, TaskStatus::Encoding) << "re-queueing never interrupts an encode";
    EXPECT_TRUE(run.run_ids.contains(a));

    // The long encode ends (here by a cancel); the re-queued task is next in this run.
    sched.cancel_task(lng);
    ASSERT_TRUE(wait_until([&] { return idle(); }));
    // The same id appears twice, before and after the long file, because the re-queued task was
    // taken within the same run.
    EXPECT_EQ(started, (QStringList{a, lng, a}));
    EXPECT_EQ(task(a).status, TaskStatus::Completed);
    // a_1.mp4 is still on disk, so the plan moves on to the next free number.
    EXPECT_EQ(task(a).output_path.value_or(""), out_file("a_2.mp4"));
    // The flag has done its work once the file is encoded again, and it is cleared.
    EXPECT_FALSE(task(a).requeued);
    EXPECT_EQ(test::read_file(first), first_bytes) << "the old output is not overwritten";
    EXPECT_EQ(QFileInfo(first).lastModified(), first_time);

    // Nothing selected: every task that is not encoding; the run is over.
    view.selected.clear();
    // An empty selection means the whole list, which is why the cancelled long file is queued
    // again without having been chosen.
    sched.requeue_tasks(view.selected);
    EXPECT_EQ(view.toasts.last(), "已把全部任务重新列队，可调整参数后再次开始");
    EXPECT_EQ(task(lng).status, TaskStatus::Queued);
}

// A file finished before the run began, re-queued into it, waits under its number ("排队1") like
// the run's own waiting files.
TEST_F(SchedulerTest, AFileReQueuedIntoARunningBatchWaitsUnderItsNumber) {
    const QString done = add(test::clips().clip, "done.mp4");
    // The status is set by hand before the start, so the run leaves this file out and only the
    // re-queue can bring it in.
    task(done).status = TaskStatus::Completed;
    const QString lng = add(test::clips().long_clip, "long.mp4", 60.0);
    const QString next = add(test::clips().clip, "next.mp4");
    sched.start_queue(settings);
    ASSERT_TRUE(wait_until([&] { return encoding(lng); }));
    EXPECT_FALSE(run.run_ids.contains(done));

    view.selected = {done};
    sched.requeue_tasks(view.selected);
    EXPECT_TRUE(is_run_member(task(done), run));
    // Numbers follow the list's order among waiting files and not the order of joining. done.mp4
    // stands at the top of the list, so it becomes 1 although it joined last, and next.mp4 moves
    // to 2.
    EXPECT_EQ(task(done).run_index, 1) << "the top waiting file of the run";
    EXPECT_EQ(task(next).run_index, 2);
    sched.stop_queue();
    ASSERT_TRUE(wait_until([&] { return idle(); }));
}

TEST_F(SchedulerTest, AFailingFileDoesNotStopTheBatch) {
    const QString bad = add(test::clips().corrupt, "bad.mp4");
    const QString good = add(test::clips().clip, "good.mp4");
    sched.start_queue(settings);
    ASSERT_TRUE(wait_until([&] { return idle(); }));
    EXPECT_EQ(task(bad).status, TaskStatus::Failed);
    EXPECT_TRUE(test::error_of(task(bad)).has_value() && !test::error_of(task(bad))->isEmpty());
    EXPECT_TRUE(view.toasts.contains("失败：bad.mp4"));
    // The text is the worker's note of an automatic retry, so the broken file was tried again
    // before it was given up as failed.
    EXPECT_TRUE(log_lines(task(bad).log).join('\n').contains("自动重试"))
        << "the worker's lines reach the task";
    EXPECT_EQ(task(good).status, TaskStatus::Completed);
    EXPECT_EQ(view.toasts.last(), "本轮压缩结束：完成 1 个，失败 1 个，节省 " + saved());
    EXPECT_FALSE(QFileInfo::exists(out_file("bad_1.mp4"))) << "no broken output is left";
    EXPECT_TRUE(QFileInfo::exists(task(bad).input_path));

    // A failed task is skipped by the next start until it is re-queued.
    sched.start_queue(settings);
    // Neither file qualifies: one is completed and the other failed. A cancelled file differs
    // here, as the next start does take it.
    EXPECT_EQ(view.toasts.last(), "没有可压缩的任务（已完成的不会重复压缩）");
}

// A subtitle track Matroska cannot hold no longer fails the file twice: it completes without it.
TEST_F(SchedulerTest, AFastCutIntoMatroskaCompletesWithoutTheRefusedSubtitle) {
    const QString id = add(test::clips().subtitled, "sub.mp4");
    // Compression off together with trimming on selects the fast cut. Half a second is taken from
    // each end.
    settings.encode.compress = false;
    settings.encode.format = "mkv";
    settings.encode.trim = true;
    settings.encode.head_seconds = 0.5;
    settings.encode.tail_seconds = 0.5;
    sched.start_queue(settings);
    ASSERT_TRUE(wait_until([&] { return idle(); }));
    EXPECT_EQ(task(id).status, TaskStatus::Completed)
        << test::error_of(task(id)).value_or("").toStdString();
    const QStringList log = log_lines(task(id).log);
    // The worker names the streams it dropped before running again. This is a separate path from
    // the general automatic retry, whose text must be absent from the log.
    EXPECT_TRUE(log.contains("MKV 格式容纳不了源文件的字幕或数据流，已去掉这些流重跑"))
        << log.join('\n').toStdString();
    EXPECT_FALSE(log.join('\n').contains("自动重试"));
    // The finished file itself is probed, since the log alone would not prove that picture and
    // sound survived while the subtitle was left out.
    const test::FileInfo out = test::ffprobe(out_file("sub_1.mkv"));
    EXPECT_TRUE(out.first("video").has_value());
    EXPECT_TRUE(out.first("audio").has_value());
    EXPECT_FALSE(out.first("subtitle").has_value());
}

TEST_F(SchedulerTest, StartRefusesWithCompressionOffAndNoCutAndWhileRunning) {
    add(test::clips().clip, "a.mp4");
    // With compression off and no trimming chosen there is nothing to do to a file, so the start
    // is turned down before a run begins.
    settings.encode.compress = false;
    sched.start_queue(settings);
    EXPECT_EQ(view.toasts.last(), "请先开启「压缩」，或在「压缩」关闭时勾选「去片头片尾」极速剪切");
    EXPECT_FALSE(run.running.load());
    EXPECT_EQ(view.runs_started, 0) << "a refused start begins no run";

    settings.encode.compress = true;
    sched.start_queue(settings);
    // This second start comes while the first run is active. It must give only a message, and the
    // single entry in the started list shows that no further encode was launched.
    sched.start_queue(settings);
    EXPECT_EQ(view.toasts.last(), "正在压缩中…");
    EXPECT_EQ(started.size(), 1);
    ASSERT_TRUE(wait_until([&] { return idle(); }));
}

TEST_F(SchedulerTest, FilesAddedDuringARunWaitForTheNextStart) {
    const QString lng = add(test::clips().long_clip, "long.mp4", 60.0);
    sched.start_queue(settings);
    ASSERT_TRUE(wait_until([&] { return encoding(lng, 0.01); }));
    // A run's files are settled when it starts. This one joins the list later, so it stays queued
    // even when the run has nothing else left to encode.
    const QString added = add(test::clips().clip, "added.mp4");
    sched.cancel_task(lng);
    ASSERT_TRUE(wait_until([&] { return idle(); }));
    EXPECT_EQ(task(added).status, TaskStatus::Queued);
    EXPECT_EQ(started, QStringList{lng});
    // The cancelled long.mp4 is pending again too and stands first in the list, so this wait
    // covers its full encode as well as that of added.mp4.
    sched.start_queue(settings);
    ASSERT_TRUE(wait_until([&] { return idle(); }));
    EXPECT_EQ(task(added).status, TaskStatus::Completed);
}

TEST_F(SchedulerTest, AQueueJumpDecidesWhatIsEncodedNext) {
    const QString lng = add(test::clips().long_clip, "long.mp4", 60.0);
    QStringList waiting;
    for (const char* name : {"w1.mp4", "w2.mp4", "w3.mp4", "w4.mp4", "w5.mp4"}) {
        waiting << add(test::clips().clip, name);
    }
    sched.start_queue(settings);
    ASSERT_TRUE(wait_until([&] { return encoding(lng, 0.01); }));
    // Numbered at the start, while the first file still waited; not renumbered as it runs.
    EXPECT_EQ(task(waiting[4]).run_index.value_or(0), 6);

    // The jump changes both the row and the number. w5 goes from the bottom to row 1, below the
    // encoding file at row 0, and its number drops from 6 to 1. The files w1 to w4 then take rows
    // 2 to 5 with the same figures as numbers, because the encoding file is no longer counted.
    sched.jump_queue(waiting[4]);
    EXPECT_EQ(view.toasts.last(), "已插队：「w5.mp4」将紧接当前任务压缩");
    EXPECT_EQ(tasks.index_of(waiting[4]), 1) << "directly below the encoding row";
    EXPECT_EQ(task(waiting[4]).run_index.value_or(0), 1);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(tasks.index_of(waiting[i]), i + 2) << "the others shift down in order";
        EXPECT_EQ(task(waiting[i]).run_index.value_or(0), i + 2);
    }
    // The view is told to select the moved row and to pulse it at its new position, so the user
    // can see where it went.
    EXPECT_EQ(view.selected, QSet<QString>{waiting[4]});
    EXPECT_EQ(view.pulses, QList<int>{1});

    // Already next: a message, no move.
    sched.jump_queue(waiting[4]);
    EXPECT_EQ(view.toasts.last(), "「w5.mp4」已经是下一条，无需插队");

    sched.cancel_task(lng);
    ASSERT_TRUE(wait_until([&] { return idle(); }));
    // The order of the starts is the real proof: the jumped file comes straight after the
    // cancelled one, and the rest keep their former order.
    EXPECT_EQ(started,
              (QStringList{lng, waiting[4], waiting[0], waiting[1], waiting[2], waiting[3]}));
}

// A file the target cannot hold fails before ffmpeg starts, with the reason; the batch goes on
// and the other file lands under the same target.
TEST_F(SchedulerTest, ARefusedTargetFailsItsRowWhileTheOthersEncode) {
    settings.encode.smart_mode = SmartMode::TargetSize;
    settings.encode.target_mb = 0.25;
    // A minute of sound is 960 KB at 128 kb/s and, with the container, 298 KB even at the lowest
    // rate it is lowered to (32 kb/s): more than the whole target.
    const QString lng = add(test::clips().long_clip, "long.mp4", 60.0);
    const QString shrt = add(test::clips().clip, "short.mp4");
    // The rows are marked as having sound, since the refusal is worked out from the media details
    // a row holds and the audio's share is what exceeds the target.
    task(lng).media->has_audio = true;
    task(shrt).media->has_audio = true;
    sched.start_queue(settings);
    ASSERT_TRUE(wait_until([&] { return idle(); }));
    EXPECT_EQ(task(lng).status, TaskStatus::Failed);
    const QString why = test::error_of(task(lng)).value_or("");
    // The reason must offer both ways out: keeping only the audio ("仅音频") or muting the file
    // ("静音").
    EXPECT_TRUE(why.contains("仅音频") && why.contains("静音")) << why.toStdString();
    EXPECT_FALSE(log_lines(task(lng).log).join('\n').contains("自动重试"))
        << "a refusal is not retried";
    EXPECT_EQ(task(shrt).status, TaskStatus::Completed);
    ASSERT_TRUE(task(shrt).output_path.has_value());
    const qint64 size = QFileInfo(*task(shrt).output_path).size();
    EXPECT_GT(size, 0);
    // The target of 0.25 MB in bytes, 0.25 * 1048576 = 262144. The output may be smaller but not a
    // byte larger.
    EXPECT_LE(size, 256 * 1024);
}

// One way for a run to end, with the number of finish signals expected from it. The name becomes
// part of the test's name.
struct EndCase {
    const char* name;
    enum { Complete, Stop, Clear } how;
    int finished;  // run_finished signals
};

class RunEnd : public SchedulerTest, public ::testing::WithParamInterface<EndCase> {};

// Only a run that encoded everything it was given says it finished, and it says so before its
// lock comes off; a stop or a clear ends it without that.
TEST_P(RunEnd, SaysItFinishedOnlyAtItsRealEnd) {
    int finished = 0;
    bool locked_at_finish = false;
    QObject::connect(&sched, &Scheduler::run_finished, [&] {
        ++finished;
        // The lock is read at the moment of the signal, because by the time the scheduler is idle
        // the panel has been released and the order could no longer be seen. The run is already
        // marked as not running at this point, while the panel is still locked.
        locked_at_finish = !view.params_enabled;
        EXPECT_FALSE(run.running.load());
    });
    // A run that should complete gets a short clip. The other two get the long one, so that an
    // encode is still under way when it is interrupted.
    const QString id = GetParam().how == EndCase::Complete
                           ? add(test::clips().clip, "a.mp4")
                           : add(test::clips().long_clip, "long.mp4", 60.0);
    sched.start_queue(settings);
    if (GetParam().how != EndCase::Complete) {
        ASSERT_TRUE(wait_until([&] { return encoding(id, 0.0); }));
        if (GetParam().how == EndCase::Stop) {
            sched.stop_queue();
        } else {
            sched.clear_queue();
        }
    }
    ASSERT_TRUE(wait_until([&] { return idle(); }));
    EXPECT_EQ(finished, GetParam().finished);
    if (finished > 0) {
        EXPECT_TRUE(locked_at_finish);
        // The run's summary can still be read after the run has ended.
        EXPECT_EQ(sched.run_summary().done, 1);
    }
}

// The last argument names each instance after its case, so a failure shows up as Stop or Clear
// instead of a bare index. These names must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(Ways, RunEnd,
                         ::testing::Values(EndCase{"Complete", EndCase::Complete, 1},
                                           EndCase{"Stop", EndCase::Stop, 0},
                                           EndCase{"Clear", EndCase::Clear, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace torvix
