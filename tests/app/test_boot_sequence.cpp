#include "app/boot_sequence.h"
#include "app/splash_screen.h"
#include "support/qt_print.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTest>

using namespace torvix;

namespace {

// Drives the boot by calling its three events in a chosen order; the timers are long enough
// never to fire during these tests.
struct Boot {
    std::atomic<bool> force{false};
    int shown = 0;
    BootSequence boot{[this] { ++shown; }, force, BootSequence::Times{600000, 600000}};
};

}  // namespace

TEST(BootSequence, AnEarlyReportWaitsForTheMinimumTime) {
    Boot b;
    b.boot.start_boot();
    ASSERT_NE(b.boot.splash(), nullptr);
    EXPECT_TRUE(b.boot.splash()->isVisible());
    b.boot.on_boot_update_done();
    EXPECT_EQ(b.shown, 0) << "shown before the minimum time";
    b.boot.on_boot_min();
    EXPECT_EQ(b.shown, 1);
    EXPECT_TRUE(b.boot.finished());
    EXPECT_EQ(b.boot.splash(), nullptr);
}

TEST(BootSequence, ALateReportIsWaitedFor) {
    Boot b;
    b.boot.start_boot();
    b.boot.on_boot_min();
    EXPECT_EQ(b.shown, 0) << "shown before the update check reported";
    b.boot.on_boot_update_done();
    EXPECT_EQ(b.shown, 1);
}

TEST(BootSequence, TheCeilingReleasesACheckThatNeverReports) {
    Boot b;
    b.boot.start_boot();
    b.boot.on_boot_min();
    b.boot.on_boot_hard();
    EXPECT_EQ(b.shown, 1);
    EXPECT_TRUE(b.boot.ceiling_released());
    // A report after the boot changes nothing.
    b.boot.on_boot_update_done();
    b.boot.on_boot_min();
    EXPECT_EQ(b.shown, 1);
}

TEST(BootSequence, AForcedUpdateKeepsTheWindowHidden) {
    Boot b;
    b.boot.start_boot();
    b.force = true;
    b.boot.on_boot_update_done();
    b.boot.on_boot_min();
    EXPECT_TRUE(b.boot.finished());
    EXPECT_EQ(b.shown, 0);
    // The splash stays until the forced-update screen takes it away.
    ASSERT_NE(b.boot.splash(), nullptr);
    b.boot.close_splash();
    EXPECT_EQ(b.boot.splash(), nullptr);
}

// "稍后" on the forced-update screen: the window it held back is shown once; a window already
// shown is not shown again.
TEST(BootSequence, TheWindowHeldForAForcedUpdateComesWhenTheScreenLetsGo) {
    Boot held;
    held.boot.start_boot();
    held.force = true;
    held.boot.on_boot_update_done();
    held.boot.on_boot_min();
    held.boot.close_splash();
    ASSERT_EQ(held.shown, 0);
    held.force = false;
    held.boot.show_held_main();
    held.boot.show_held_main();
    EXPECT_EQ(held.shown, 1);

    // Let go before the boot had finished (the screen took the splash early).
    Boot early;
    early.boot.start_boot();
    early.boot.close_splash();
    early.boot.show_held_main();
    EXPECT_EQ(early.shown, 1);
    EXPECT_TRUE(early.boot.finished());
    early.boot.on_boot_update_done();
    early.boot.on_boot_hard();
    EXPECT_EQ(early.shown, 1);

    Boot shown;
    shown.boot.start_boot();
    shown.boot.on_boot_update_done();
    shown.boot.on_boot_min();
    ASSERT_EQ(shown.shown, 1);
    shown.boot.show_held_main();
    EXPECT_EQ(shown.shown, 1);
}

TEST(BootSequence, ASplashClosedByTheOverlayEndsTheBootForGood) {
    Boot b;
    b.boot.start_boot();
    b.boot.close_splash();
    b.boot.on_boot_update_done();
    b.boot.on_boot_hard();
    EXPECT_EQ(b.shown, 0);
    EXPECT_FALSE(b.boot.finished());
}

TEST(BootSequence, ASecondStartChangesNothing) {
    Boot b;
    b.boot.start_boot();
    SplashScreen* first = b.boot.splash();
    b.boot.start_boot();
    EXPECT_EQ(b.boot.splash(), first);
}

TEST(BootSequence, RealTimersFinishTheBootInEveryCase) {
    // Short stand-ins for 900 ms and 3500 ms; only the outcome is checked, not when it came.
    for (const bool reports : {true, false}) {
        std::atomic<bool> force{false};
        int shown = 0;
        BootSequence boot([&] { ++shown; }, force, BootSequence::Times{30, 120});
        boot.start_boot();
        if (reports) {
            QTimer::singleShot(5, &boot, [&] { boot.on_boot_update_done(); });
        }
        EXPECT_TRUE(QTest::qWaitFor([&] { return shown == 1; }, 5000)) << reports;
        EXPECT_EQ(boot.ceiling_released(), !reports);
    }
}

TEST(SplashScreen, TurnsOnceEverySpinPeriodWhateverTheFrameRate) {
    SplashScreen splash("2.10");
    EXPECT_EQ(splash.size(), QSize(300, 280));
    EXPECT_EQ(splash.title(), "托维视频压缩器");
    splash.tick_at(1000);  // the first tick only records the time
    EXPECT_DOUBLE_EQ(splash.angle(), 0.0);
    splash.tick_at(1400);  // a stall longer than 200 ms counts as one frame
    EXPECT_DOUBLE_EQ(splash.angle(), -8.0 / 1600.0 * 360.0);
    for (qint64 t = 1408; t <= 1400 + 1592; t += 8) {
        splash.tick_at(t);
    }
    EXPECT_NEAR(splash.angle(), -360.0, 1e-9);
    splash.tick_at(500);  // the clock went back: one frame again
    EXPECT_NEAR(splash.angle(), -(1608.0 / 1600.0) * 360.0, 1e-9);

    splash.show();
    QDir().mkpath(TORVIX_BUILD_DIR "/screens");
    EXPECT_TRUE(splash.grab().save(TORVIX_BUILD_DIR "/screens/splash.png"));
}
