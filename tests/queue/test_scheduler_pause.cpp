// A run held still and let go, and an encode that stops making progress, through the scheduler
// with real encode workers: the real ffmpeg for the pause, a scripted hanging stand-in for the
// stall (the real one cannot be made to hang on demand).
#include "ffmpeg/runner_helpers.h"
#include "queue/scheduler_fixture.h"
#include "support/failure_words.h"
#include "table/log_text.h"

namespace torvix::test {
namespace {

class SchedulerPause : public SchedulerTest {
protected:
    SchedulerPause() {
        QObject::connect(&sched, &Scheduler::pause_changed, &context_,
                         [this](bool paused) { pause_events << paused; });
    }
    // Starts a run of a long encode followed by a short one and pauses it in the middle of the
    // long one, once its ffmpeg shows as stopped.
    void start_and_pause() {
        lng = add(clips().long_clip, "long.mp4", 60.0);
        next = add(clips().clip, "next.mp4");
        sched.start_queue(settings);
        ASSERT_TRUE(wait_until([&] { return encoding(lng, 0.0) && pids.pids().size() == 1; }));
        sched.pause_queue();
        EXPECT_TRUE(run.paused);
        EXPECT_EQ(view.toasts.last(), "已暂停压缩");
        ASSERT_TRUE(wait_until([&] { return process_state(pids.pids().first()) == 'T'; }))
            << "ffmpeg was not stopped";
    }
    bool no_ffmpeg_left() const {
        const QList<qint64> all = pids.pids();
        return std::none_of(all.begin(), all.end(), [](qint64 pid) { return process_exists(pid); });
    }

    ChildPids pids;
    QString lng;
    QString next;
    QList<bool> pause_events;
    bool seen_stalled = false;
    QObject context_;
};

// While paused nothing starts, not even after a slot frees, and the run does not end (so a
// shutdown waits); after the resume the run goes on to its real end.
TEST_F(SchedulerPause, NothingStartsOrEndsWhilePausedAndTheResumeCarriesOn) {
    settings.shutdown = true;
    start_and_pause();
    sched.cancel_task(lng);  // frees the only slot while paused
    ASSERT_TRUE(wait_until([&] { return task(lng).status == TaskStatus::Cancelled; }));
    ASSERT_TRUE(wait_until([&] { return sched.workers().isEmpty(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(started, QStringList{lng}) << "a paused run starts nothing";
    EXPECT_EQ(task(next).status, TaskStatus::Queued);
    EXPECT_TRUE(run.running.load());
    EXPECT_TRUE(run.paused);
    EXPECT_EQ(view.countdowns, 0) << "a paused run has not finished";
    EXPECT_TRUE(no_ffmpeg_left());

    sched.resume_queue();
    EXPECT_FALSE(run.paused);
    EXPECT_TRUE(view.toasts.contains("已继续压缩"));
    ASSERT_TRUE(wait_until([&] { return idle(); }));
    EXPECT_EQ(started, (QStringList{lng, next}));
    EXPECT_EQ(task(next).status, TaskStatus::Completed);
    EXPECT_EQ(view.countdowns, 1);
    EXPECT_EQ(pause_events, (QList<bool>{true, false}));
}

struct EndCase {
    const char* name;
    bool clear;  // clear the list; otherwise stop the run
};

class EndWhilePaused : public SchedulerPause, public ::testing::WithParamInterface<EndCase> {};

// A stop or a clear during a pause ends the held ffmpeg for good and the pause with it.
TEST_P(EndWhilePaused, LeavesNoProcessAndNoPause) {
    start_and_pause();
    const qint64 held = pids.pids().first();
    if (GetParam().clear) {
        sched.clear_queue();
        EXPECT_TRUE(tasks.empty());
    } else {
        sched.stop_queue();
    }
    EXPECT_FALSE(run.paused) << "the pause ends at once";
    EXPECT_EQ(pause_events, (QList<bool>{true, false}));
    ASSERT_TRUE(wait_until([&] { return idle(); }));
    ASSERT_TRUE(wait_until([&] { return !process_exists(held); }, 10000));
    EXPECT_TRUE(no_ffmpeg_left());
    EXPECT_EQ(started, QStringList{lng});
    if (!GetParam().clear) {
        EXPECT_EQ(task(lng).status, TaskStatus::Queued);
        EXPECT_EQ(task(next).status, TaskStatus::Queued);
    }
    sched.pause_queue();
    EXPECT_EQ(view.toasts.last(), "当前没有正在进行的压缩");
    EXPECT_FALSE(run.paused);
}

INSTANTIATE_TEST_SUITE_P(Ends, EndWhilePaused,
                         ::testing::Values(EndCase{"stop", false}, EndCase{"clear", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// An ffmpeg that hangs shows as not responding on its task, then fails with that reason after
// the one automatic retry, and the run goes on to its end.
TEST_F(SchedulerPause, AHungEncodeShowsAsNotRespondingThenFails) {
    ASSERT_TRUE(replace_program(fake_hanging_ffmpeg(), app_.path("ffmpeg")));
    sched.stall_limits = {300, 1200};
    const QString hung = add(clips().clip, "hung.mp4");
    QObject::connect(&sched, &Scheduler::task_changed, &context_, [this, hung](const QString& id) {
        seen_stalled = seen_stalled || (id == hung && task(hung).stalled);
    });
    sched.start_queue(settings);
    ASSERT_TRUE(wait_until([&] { return seen_stalled; }, 30000));
    EXPECT_TRUE(run.running.load());
    EXPECT_EQ(task(hung).status, TaskStatus::Encoding);

    ASSERT_TRUE(wait_until([&] { return idle(); }, 30000));
    const Task& t = task(hung);
    EXPECT_EQ(t.status, TaskStatus::Failed);
    EXPECT_FALSE(t.stalled);
    ASSERT_TRUE(test::error_of(t).has_value());
    EXPECT_TRUE(test::error_of(t)->startsWith("无响应：")) << test::error_of(t)->toStdString();
    EXPECT_EQ(log_lines(t.log).filter("无响应：").size(), 2)
        << log_lines(t.log).join('\n').toStdString();
    EXPECT_TRUE(log_lines(t.log).contains("第 1 次失败，自动重试…"));
    EXPECT_EQ(pids.pids().size(), 2) << "the failure was retried once";
    EXPECT_TRUE(no_ffmpeg_left());
    EXPECT_TRUE(view.toasts.contains("失败：hung.mp4"));
}

}  // namespace
}  // namespace torvix::test
