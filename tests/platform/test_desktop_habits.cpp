// The Linux side of the machine kept awake, the taskbar progress and the system notification,
// against stand-ins for logind, the dock and the notification server on a private bus.
#include "platform/desktop_notice.h"
#include "platform/sleep_guard.h"
#include "platform/taskbar_progress.h"
#include "support/desktop_bus.h"
#include "support/log_capture.h"
#include "support/qt_print.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <memory>

namespace torvix::test {
namespace {

using platform::TaskbarState;

// Drives the platform objects over a private bus and checks both their own state and what the bus
// side recorded. A fake service is there only after its serve_ call, so a test that leaves the
// call out exercises a desktop without that service. Requests and replies travel asynchronously,
// so a test acts, waits with wait_for, barrier or round_trip, and then counts calls. Checks that
// nothing more was sent depend on that wait, since a count taken too early would pass for the
// wrong reason.
class DesktopHabits : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test goes on without a bus.
    void SetUp() override { ASSERT_TRUE(bus.ready()) << "no private dbus-daemon"; }

    bool round_trip() { return bus.round_trip(); }

    DesktopBus bus;
};

// ---- the machine kept awake -----------------------------------------------------------------

TEST_F(DesktopHabits, HoldTakesASleepInhibitorThatReleaseAndTheEndGiveBack) {
    ASSERT_TRUE(bus.serve_logind());
    auto guard = std::make_unique<platform::SleepGuard>(bus.program());
    QList<bool> changes;
    QObject::connect(guard.get(), &platform::SleepGuard::held_changed,
                     [&changes](bool on) { changes << on; });

    guard->hold();
    // hold() only sends the request; held() turns true when the reply with the descriptor has come
    // in, hence the wait.
    ASSERT_TRUE(wait_for([&] { return guard->held(); }));
    ASSERT_EQ(bus.logind.calls.size(), 1);
    const FakeLogind::Call& c = bus.logind.calls[0];
    EXPECT_EQ(c.what, "sleep");
    EXPECT_EQ(c.mode, "block");
    EXPECT_EQ(c.who, "托维视频压缩器");
    EXPECT_FALSE(c.why.isEmpty());
    EXPECT_FALSE(bus.logind.released(0)) << "the inhibitor must stay while held";

    guard->hold();  // held already: no second inhibitor
    // A stray second request could still be on its way, so the count is read only after the
    // barrier.
    ASSERT_TRUE(bus.barrier());
    EXPECT_EQ(bus.logind.calls.size(), 1);

    guard->release();
    EXPECT_FALSE(guard->held());
    EXPECT_TRUE(bus.inhibitor_released(0)) << "release closes the descriptor";

    // Held again (a resumed run), then the guard goes with the window.
    guard->hold();
    ASSERT_TRUE(wait_for([&] { return guard->held(); }));
    // The first inhibitor is gone for good: holding again has to ask logind anew, and the new
    // descriptor is the one at index 1.
    ASSERT_EQ(bus.logind.calls.size(), 2);
    EXPECT_FALSE(bus.logind.released(1));
    guard.reset();
    EXPECT_TRUE(bus.inhibitor_released(1)) << "the end of the program lets the machine sleep";
    // One entry per real change: hold, release, hold, and the guard's destruction. The repeated
    // hold() added none, and the last false has to be emitted by the guard's destructor while the
    // connection still exists.
    EXPECT_EQ(changes, (QList<bool>{true, false, true, false}));
}

TEST_F(DesktopHabits, AReleaseBeforeLogindAnswersClosesTheLateDescriptor) {
    ASSERT_TRUE(bus.serve_logind());
    platform::SleepGuard guard(bus.program());
    guard.hold();
    // Nothing has waited on the bus yet, so the reply is still to come when the hold is withdrawn.
    // The guard must then close the descriptor it receives; keeping it would block sleep while
    // held() says false.
    guard.release();
    ASSERT_TRUE(wait_for([&] { return bus.logind.calls.size() == 1; }));
    ASSERT_TRUE(round_trip());
    EXPECT_FALSE(guard.held());
    EXPECT_TRUE(bus.inhibitor_released(0));
}

// One way of getting no inhibitor. The name becomes the suffix of the test's name, and refusal is
// the D-Bus error name the fake answers with.
struct NoInhibitorCase {
    const char* name;
    const char* refusal;  // nullptr: no logind on the bus at all
};

// WithParamInterface adds only GetParam() to the fixture. TestWithParam would bring in a second
// ::testing::Test base beside the one from DesktopHabits.
class NoInhibitor : public DesktopHabits, public ::testing::WithParamInterface<NoInhibitorCase> {};

// Without logind (or when it says no) the run goes on: nothing is held, the reason is logged,
// and the guard still works once a logind answers.
TEST_P(NoInhibitor, IsLoggedAndHoldsNothing) {
    LogCapture log;
    if (GetParam().refusal != nullptr) {
        ASSERT_TRUE(bus.serve_logind());
        bus.logind.refuse_with = QString::fromLatin1(GetParam().refusal);
    }
    platform::SleepGuard guard(bus.program());
    guard.hold();
    // held() is expected to stay false, so there is no change to wait for; the round trip gives
    // the error reply time to arrive and be logged.
    ASSERT_TRUE(round_trip());
    EXPECT_FALSE(guard.held());
    // wanted() follows what the caller asked for and held() what logind granted, so a refusal
    // leaves the two apart.
    EXPECT_TRUE(guard.wanted());
    EXPECT_TRUE(log.contains("logind gives no sleep inhibitor"));
    guard.release();

    if (GetParam().refusal != nullptr) {
        bus.logind.refuse_with.clear();
    } else {
        ASSERT_TRUE(bus.serve_logind());
    }
    guard.hold();
    ASSERT_TRUE(wait_for([&] { return guard.held(); }));
    guard.release();
    // Counted from the end, so the check does not depend on whether a refused call was recorded
    // before the granted one.
    EXPECT_TRUE(bus.inhibitor_released(bus.logind.calls.size() - 1));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NoInhibitor,
    ::testing::Values(NoInhibitorCase{"Missing", nullptr},
                      NoInhibitorCase{"Refused", "org.freedesktop.DBus.Error.AccessDenied"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DesktopHabits, NoBusIsLoggedAndHoldsNothing) {
    LogCapture log;
    // A QDBusConnection made from a name nobody registered is simply not connected. The guard must
    // notice this inside hold() itself, as the checks follow without any wait.
    platform::SleepGuard guard(QDBusConnection(QStringLiteral("torvix-no-such-connection")));
    guard.hold();
    EXPECT_FALSE(guard.held());
    EXPECT_TRUE(log.contains("no system bus"));
}

// ---- the taskbar button ---------------------------------------------------------------------

struct BarCase {
    const char* name;
    TaskbarState state;
    // What is passed to show(); it may lie outside 0 to 1, as in the Clamped case.
    double fraction;
    double progress;  // what the signal carries
    bool visible;
    bool urgent;
};

class TaskbarSignal : public DesktopHabits, public ::testing::WithParamInterface<BarCase> {};

TEST_P(TaskbarSignal, CarriesTheStateAsTheLauncherEntryKnowsIt) {
    const BarCase& c = GetParam();
    platform::TaskbarProgress bar(bus.program());
    // From a state of its own first, so that even "None" is news.
    const TaskbarState other =
        c.state == TaskbarState::Normal ? TaskbarState::Error : TaskbarState::Normal;
    bar.show(other, 0.1);
    bar.show(c.state, c.fraction);
    ASSERT_TRUE(bus.barrier());
    // One signal for the starting state and one for the state under test; the last of them is
    // examined.
    ASSERT_EQ(bus.signals_seen.updates.size(), 2);
    const SignalLog::Update& u = bus.signals_seen.updates.last();
    EXPECT_EQ(u.app_uri, "application://torvix-compressor.desktop");
    EXPECT_EQ(u.path, platform::TaskbarProgress::ENTRY_PATH);
    // The fraction is clamped and rounded to thousandths before it is sent: 1.7 becomes 1.0, and
    // 0.33333 becomes 333 thousandths, so 0.333. None sends 0.0 whatever fraction it was given,
    // here 0.9.
    EXPECT_DOUBLE_EQ(u.properties.value("progress").toDouble(), c.progress);
    EXPECT_EQ(u.properties.value("progress-visible").toBool(), c.visible);
    EXPECT_EQ(u.properties.value("urgent").toBool(), c.urgent);
    EXPECT_EQ(bar.state(), c.state);
}

INSTANTIATE_TEST_SUITE_P(
    States, TaskbarSignal,
    ::testing::Values(BarCase{"Normal", TaskbarState::Normal, 0.25, 0.25, true, false},
                      // The launcher entry has no paused look: the progress stays up.
                      BarCase{"Paused", TaskbarState::Paused, 0.5, 0.5, true, false},
                      BarCase{"Failed", TaskbarState::Error, 0.75, 0.75, true, true},
                      BarCase{"Cleared", TaskbarState::None, 0.9, 0.0, false, false},
                      BarCase{"Clamped", TaskbarState::Normal, 1.7, 1.0, true, false},
                      BarCase{"Rounded", TaskbarState::Normal, 0.33333, 0.333, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DesktopHabits, TaskbarSendsOnlyChangesAndClearsAtItsEnd) {
    auto bar = std::make_unique<platform::TaskbarProgress>(bus.program());
    bar->show(TaskbarState::None, 0.0);  // nothing shown yet: nothing to say
    bar->show(TaskbarState::Normal, 0.5);
    bar->show(TaskbarState::Normal, 0.5001);  // the same thousandth
    bar->show(TaskbarState::Error, 0.5);
    ASSERT_TRUE(bus.barrier());
    // Only Normal at 500 thousandths and Error at 500 were sent. 0.5001 rounds to 500 again and
    // adds nothing, while a new state counts as a change even with the same progress.
    ASSERT_EQ(bus.signals_seen.updates.size(), 2);
    EXPECT_TRUE(bus.signals_seen.updates[1].properties.value("urgent").toBool());
    EXPECT_EQ(bar->permille(), 500);

    bar.reset();  // the window goes: the button shows no run
    ASSERT_TRUE(bus.barrier());
    // Destroying the bar while it shows something sends one more signal, the clearing one; without
    // it the dock would go on showing the error.
    ASSERT_EQ(bus.signals_seen.updates.size(), 3);
    EXPECT_FALSE(bus.signals_seen.updates[2].properties.value("progress-visible").toBool());
    EXPECT_FALSE(bus.signals_seen.updates[2].properties.value("urgent").toBool());
}

// ---- the notification -----------------------------------------------------------------------

TEST_F(DesktopHabits, NoticeReachesTheNotificationServerAndReplacesTheLastOne) {
    ASSERT_TRUE(bus.serve_notifications());
    platform::DesktopNotice notice(bus.program());
    notice.show(QStringLiteral("本轮压缩完成"), QStringLiteral("完成 12 个，节省 2.3 GB"));
    ASSERT_TRUE(wait_for([&] { return bus.notifications.calls.size() == 1; }));
    const FakeNotifications::Call& c = bus.notifications.calls[0];
    EXPECT_EQ(c.app_name, "托维视频压缩器");
    EXPECT_EQ(c.summary, "本轮压缩完成");
    EXPECT_EQ(c.body, "完成 12 个，节省 2.3 GB");
    // Zero means a new notification that replaces none.
    EXPECT_EQ(c.replaces_id, 0u);
    EXPECT_EQ(c.hints.value("desktop-entry").toString(), "torvix-compressor");
    // Without this wait the second show() could go out before the first reply and would still
    // carry 0 as the id to replace.
    ASSERT_TRUE(round_trip());  // the server's id is back

    notice.show(QStringLiteral("本轮压缩结束"), QStringLiteral("完成 1 个，失败 1 个"));
    ASSERT_TRUE(wait_for([&] { return bus.notifications.calls.size() == 2; }));
    EXPECT_EQ(bus.notifications.calls[1].replaces_id, 101u) << "the first notice's id";
    EXPECT_EQ(bus.notifications.calls[1].body, "完成 1 个，失败 1 个");

    // In English the notices come from the English name.
    notice.set_app_name(QStringLiteral("Torvix Video Compressor"));
    notice.show(QStringLiteral("Batch finished"), QStringLiteral("1 done"));
    ASSERT_TRUE(wait_for([&] { return bus.notifications.calls.size() == 3; }));
    // The same object sent the earlier notices under the other name, so the name must be read for
    // each notice and not fixed at construction.
    EXPECT_EQ(bus.notifications.calls[2].app_name, "Torvix Video Compressor");
    EXPECT_EQ(bus.notifications.calls[2].summary, "Batch finished");
}

TEST_F(DesktopHabits, NoticeWithoutAServerIsLogged) {
    LogCapture log;
    platform::DesktopNotice notice(bus.program());
    notice.show(QStringLiteral("本轮压缩完成"), QStringLiteral("完成 1 个"));
    // The call has no receiver, so its failure arrives only as an error reply, which the round
    // trip lets through before the log is read.
    ASSERT_TRUE(round_trip());
    EXPECT_TRUE(log.contains("the desktop showed no notification"));
}

}  // namespace
}  // namespace torvix::test
