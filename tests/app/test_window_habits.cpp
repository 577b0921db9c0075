// The real main window's run habits: its own system and session bus are a private bus with
// stand-ins for logind and the desktop, and a real encode from the start button reaches them.
// A program of one test: Qt keeps a process's system and session bus from their first use, so
// the buses must be set before anything of the process connects (and --gtest_repeat cannot work).
#include "app/main_window.h"
#include "app/quiet_window.h"
#include "app/window_fixture.h"
#include "app/window_parts.h"
#include "queue/intake.h"
#include "support/desktop_bus.h"
#include "table/formatting.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QPushButton>
#include <QTest>

namespace torvix::test {
namespace {

struct WindowHabits : WindowFixture {
    WindowHabits() {
        EXPECT_TRUE(bus.ready());
        EXPECT_TRUE(bus.serve_logind());
        EXPECT_TRUE(bus.serve_notifications());
    }
    DesktopBus bus;
    ScopedEnv system_bus{"DBUS_SYSTEM_BUS_ADDRESS", bus.address().toLocal8Bit()};
    ScopedEnv session_bus{"DBUS_SESSION_BUS_ADDRESS", bus.address().toLocal8Bit()};
};

TEST_F(WindowHabits, ARunFromTheStartButtonReachesLogindTheDockAndTheNotifications) {
    MainWindow w(quiet_options());
    w.show();
    // The user works in another window meanwhile.
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(wait_for([&] { return other.isActiveWindow(); }));

    const QString path = QDir(src.path()).filePath("a.mp4");
    ASSERT_TRUE(QFile::copy(clips().clip, path));
    w.add_files({path});
    ASSERT_TRUE(wait_for(
        [&] { return w.test_seam().tasks.size() == 1 && test::part<Intake>(w)->pending() == 0; }));
    QTest::mouseClick(test::named(w, "start_button"), Qt::LeftButton);
    ASSERT_TRUE(w.test_seam().run.running.load());
    ASSERT_TRUE(wait_for([&] { return !w.test_seam().run.running.load(); }, 60000));
    ASSERT_TRUE(bus.barrier());
    ASSERT_TRUE(bus.round_trip());

    ASSERT_EQ(bus.logind.calls.size(), 1);
    EXPECT_EQ(bus.logind.calls[0].what, "sleep");
    EXPECT_TRUE(bus.inhibitor_released(0));

    const QList<SignalLog::Update>& updates = bus.signals_seen.updates;
    ASSERT_GE(updates.size(), 2);
    EXPECT_EQ(updates.first().app_uri, "application://torvix-compressor.desktop");
    EXPECT_TRUE(updates.first().properties.value("progress-visible").toBool());
    EXPECT_FALSE(updates.last().properties.value("progress-visible").toBool());

    ASSERT_EQ(bus.notifications.calls.size(), 1);
    const Task& t = w.test_seam().tasks.at(0);
    ASSERT_EQ(t.status, TaskStatus::Completed);
    ASSERT_TRUE(t.output_path.has_value());
    const long long saved = QFileInfo(path).size() - QFileInfo(*t.output_path).size();
    EXPECT_EQ(bus.notifications.calls[0].summary, "本轮压缩完成");
    const QString change = saved > 0   ? "，节省 " + fmt_mb(static_cast<double>(saved))
                           : saved < 0 ? "，体积增加 " + fmt_mb(static_cast<double>(-saved))
                                       : QString();
    EXPECT_EQ(bus.notifications.calls[0].body, "1 个完成" + change);
}

}  // namespace
}  // namespace torvix::test
