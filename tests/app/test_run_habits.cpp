// The run's habits wired to a real scheduler encoding real clips with the real ffmpeg, seen from
// a private bus: the sleep inhibitor logind hands out, the launcher entry's progress signals and
// the notification at the end, with the window in front or behind another.
#include "app/run_habits.h"
#include "platform/desktop_notice.h"
#include "platform/sleep_guard.h"
#include "platform/taskbar_progress.h"
#include "queue/scheduler_fixture.h"
#include "support/desktop_bus.h"

#include <QWidget>

namespace torvix::test {
namespace {

class RunHabitsTest : public SchedulerTest {
protected:
    RunHabitsTest() {
        EXPECT_TRUE(bus.ready());
        EXPECT_TRUE(bus.serve_logind());
        EXPECT_TRUE(bus.serve_notifications());
        window.resize(320, 200);
        other.resize(200, 100);
        RunHabits::Parts parts;
        parts.sleep = new platform::SleepGuard(bus.program());
        parts.taskbar = new platform::TaskbarProgress(bus.program());
        parts.notice = new platform::DesktopNotice(bus.program());
        new RunHabits(sched, tasks, run, &window, parts);
    }

    // The window in front, or behind another window of the desktop.
    void bring_forward(QWidget& w) {
        w.show();
        w.activateWindow();
        ASSERT_TRUE(wait_for([&w] { return w.isActiveWindow(); }));
    }
    // Everything the run sent has arrived, and every answer has been handled.
    void settle() {
        ASSERT_TRUE(bus.barrier());
        ASSERT_TRUE(bus.round_trip());
    }
    QList<SignalLog::Update>& updates() { return bus.signals_seen.updates; }
    static bool visible(const SignalLog::Update& u) {
        return u.properties.value("progress-visible").toBool();
    }
    static bool urgent(const SignalLog::Update& u) { return u.properties.value("urgent").toBool(); }
    static double progress(const SignalLog::Update& u) {
        return u.properties.value("progress").toDouble();
    }

    DesktopBus bus;
    QWidget window;
    QWidget other;
};

struct FrontCase {
    const char* name;
    bool in_front;
};

class CleanRun : public RunHabitsTest, public ::testing::WithParamInterface<FrontCase> {};

TEST_P(CleanRun, KeepsAwakeShowsProgressAndTellsOnlyAnAbsentUser) {
    window.show();
    bring_forward(GetParam().in_front ? window : other);
    add(clips().clip, "a.mp4");
    sched.start_queue(settings);
    ASSERT_TRUE(wait_until([&] { return idle(); }));
    settle();

    // Awake while it encoded, and let go at the end (if logind answered after the end, the
    // descriptor was closed as it came).
    ASSERT_EQ(bus.logind.calls.size(), 1);
    EXPECT_EQ(bus.logind.calls[0].what, "sleep");
    EXPECT_TRUE(bus.inhibitor_released(0));

    // The button: green from 0 up to the end, never red, then nothing.
    ASSERT_GE(updates().size(), 2);
    EXPECT_TRUE(visible(updates().first()));
    EXPECT_DOUBLE_EQ(progress(updates().first()), 0.0);
    double last = 0.0;
    for (int i = 0; i + 1 < updates().size(); ++i) {
        EXPECT_TRUE(visible(updates()[i])) << i;
        EXPECT_FALSE(urgent(updates()[i])) << i;
        EXPECT_GE(progress(updates()[i]), last) << "the run's progress went back at " << i;
        last = progress(updates()[i]);
    }
    EXPECT_GT(last, 0.0);
    EXPECT_FALSE(visible(updates().last()));
    EXPECT_FALSE(urgent(updates().last()));

    const RunSummary s = sched.run_summary();
    ASSERT_EQ(s.done, 1);
    if (GetParam().in_front) {
        EXPECT_TRUE(bus.notifications.calls.isEmpty()) << "the user saw the end in the window";
        return;
    }
    ASSERT_EQ(bus.notifications.calls.size(), 1);
    const FakeNotifications::Call& n = bus.notifications.calls[0];
    EXPECT_EQ(n.summary, "本轮压缩完成");
    EXPECT_EQ(n.body, run_notice_text(s));
    EXPECT_TRUE(n.body.startsWith("1 个完成")) << n.body.toStdString();
    if (s.saved > 0) {
        EXPECT_TRUE(n.body.endsWith("节省 " + saved())) << n.body.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Window, CleanRun,
                         ::testing::Values(FrontCase{"InFront", true}, FrontCase{"Behind", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A failed file turns the button red for the rest of the run and after it, until the user
// looks at the window; the notice says the run ended with a failure.
TEST_F(RunHabitsTest, AFailureTurnsTheButtonRedUntilTheWindowIsSeen) {
    window.show();
    bring_forward(other);
    const QString bad = add(clips().corrupt, "bad.mp4");
    const QString good = add(clips().clip, "good.mp4");
    sched.start_queue(settings);
    ASSERT_TRUE(wait_until([&] { return idle(); }));
    settle();
    ASSERT_EQ(task(bad).status, TaskStatus::Failed);
    ASSERT_EQ(task(good).status, TaskStatus::Completed);

    ASSERT_FALSE(updates().isEmpty());
    EXPECT_FALSE(urgent(updates().first())) << "red before anything failed";
    const auto first_red = std::find_if(updates().begin(), updates().end(), urgent);
    ASSERT_NE(first_red, updates().end());
    for (auto it = first_red; it != updates().end(); ++it) {
        EXPECT_TRUE(urgent(*it)) << "red again after a failure, until the window is seen";
        EXPECT_TRUE(visible(*it));
    }
    EXPECT_DOUBLE_EQ(progress(updates().last()), 1.0);

    ASSERT_EQ(bus.notifications.calls.size(), 1);
    EXPECT_EQ(bus.notifications.calls[0].summary, "本轮压缩结束");
    EXPECT_TRUE(bus.notifications.calls[0].body.contains("1 个失败"))
        << bus.notifications.calls[0].body.toStdString();
    ASSERT_EQ(bus.logind.calls.size(), 1);
    EXPECT_TRUE(bus.inhibitor_released(0));

    const auto before = updates().size();
    bring_forward(window);
    settle();
    ASSERT_EQ(updates().size(), before + 1);
    EXPECT_FALSE(visible(updates().last()));
    EXPECT_FALSE(urgent(updates().last()));
}

// A pause lets the machine sleep and the resume keeps it awake again; a stop lets it go for
// good, clears the button and tells nobody, also when it comes in the middle of a pause.
TEST_F(RunHabitsTest, PauseAndStopLetTheMachineSleep) {
    window.show();
    bring_forward(other);
    const QString lng = add(clips().long_clip, "long.mp4", 60.0);
    sched.start_queue(settings);
    ASSERT_TRUE(wait_until([&] { return encoding(lng, 0.0); }));
    ASSERT_TRUE(wait_for([&] { return bus.logind.calls.size() == 1; }));
    settle();
    EXPECT_FALSE(bus.logind.released(0)) << "awake while it encodes";
    ASSERT_FALSE(updates().isEmpty());
    EXPECT_TRUE(visible(updates().last()));

    sched.pause_queue();
    EXPECT_TRUE(bus.inhibitor_released(0)) << "a paused run lets the machine sleep";
    settle();
    EXPECT_TRUE(visible(updates().last())) << "a paused run keeps its progress on the button";
    EXPECT_FALSE(urgent(updates().last()));

    sched.resume_queue();
    ASSERT_TRUE(wait_for([&] { return bus.logind.calls.size() == 2; }));
    settle();
    EXPECT_FALSE(bus.logind.released(1)) << "awake again after the resume";

    sched.pause_queue();
    EXPECT_TRUE(bus.inhibitor_released(1));
    sched.stop_queue();  // while paused
    ASSERT_TRUE(wait_until([&] { return idle(); }));
    settle();
    EXPECT_EQ(bus.logind.calls.size(), 2) << "the stop's end of the pause took a new inhibitor";
    EXPECT_FALSE(visible(updates().last()));
    EXPECT_TRUE(bus.notifications.calls.isEmpty()) << "a stop is no news";
}

// The notice leads with the counts, in the order a glance reads them.
TEST(RunNoticeText, CountsFirstThenTheSaving) {
    const long long gb = 1024LL * 1024 * 1024;
    struct Case {
        RunSummary summary;
        QString title;
        QString text;
    };
    const Case cases[] = {
        {{12, 0, 1, 0, static_cast<long long>(2.3 * gb)},
         "本轮压缩结束",
         "12 个完成，1 个失败，节省 2.3 GB"},
        {{3, 0, 0, 0, 0}, "本轮压缩完成", "3 个完成"},
        {{0, 0, 0, 0, 0}, "本轮压缩完成", "0 个完成"},
        {{0, 2, 0, 1, 0}, "本轮压缩结束", "2 个跳过（压缩后更大），1 个取消"},
        {{1, 0, 0, 0, -5 * 1024 * 1024}, "本轮压缩完成", "1 个完成，体积增加 5.0 MB"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run_notice_title(c.summary), c.title) << c.text.toStdString();
        EXPECT_EQ(run_notice_text(c.summary), c.text);
    }
}

}  // namespace
}  // namespace torvix::test
