// The window's size and place on small screens: the frame (title bar and borders) must fit the
// screen's free area, not only the client area.
#include "app/main_window.h"
#include "app/quiet_window.h"
#include "app/window_fit.h"
#include "core/settings_store.h"
#include "support/temp_app.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QStatusBar>
#include <QTest>
#include <cstdlib>

using namespace torvix;

namespace {

// This program runs on a 1280x720 screen, a small laptop's: the offscreen platform reads its
// screens from a file named in the platform argument, which must be set before the application
// starts (the test main only sets the platform when none is given). Qt splits that argument at
// colons, so the file is named relative to the working directory: a Windows path's drive ("C:")
// would cut it short.
QString screen_file() {
    return QStringLiteral("torvix_window_fit_%1.json").arg(QCoreApplication::applicationPid());
}

// Runs before main(), since a namespace-scope constant with a run-time initialiser is filled then.
// It is false when the file cannot be opened, and the test that needs the small screen then stops
// at its first check.
const bool SMALL_SCREEN = [] {
    const QString path = screen_file();
    // std::atexit takes a plain function without captures, so the path is worked out again at
    // exit.
    std::atexit([] { QFile::remove(screen_file()); });
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) {
        return false;
    }
    f.write(R"({"windowFrameMargins": true, "screens": [{"name": "laptop", "x": 0, "y": 0,
        "width": 1280, "height": 720, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1.0}]})");
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + path.toLocal8Bit());
    return true;
}();

TEST(WindowFit, TheWholeFrameFitsTheFreeArea) {
    const QSize min(1120, 620);
    const QMargins win10(8, 31, 8, 8);
    struct Case {
        const char* name;
        QRect client;
        QMargins frame;
        QRect available;
        QRect fitted;
    };
    // This frame adds 16 to the width and 39 to the height. In the first case 740 + 39 is more
    // than 680, so the client height becomes 680 - 39 = 641. In the third the size fits, and only
    // the corner moves: 1920 - 8 - 1180 = 732 and 1040 - 8 - 740 = 292.
    const Case cases[] = {
        {"1280x720 with a taskbar: the title bar no longer pushes the status bar off",
         {8, 31, 1180, 740},
         win10,
         {0, 0, 1280, 680},
         {8, 31, 1180, 641}},
        {"fits already: unchanged",
         {100, 100, 1180, 740},
         win10,
         {0, 0, 1920, 1040},
         {100, 100, 1180, 740}},
        {"fits in size but hangs off the bottom right: moved in",
         {900, 500, 1180, 740},
         win10,
         {0, 0, 1920, 1040},
         {732, 292, 1180, 740}},
        {"larger than the screen both ways",
         {8, 31, 2400, 1400},
         win10,
         {0, 0, 1600, 860},
         {8, 31, 1584, 821}},
        {"too small for the minimum: the minimum, title bar on screen",
         {50, 60, 1180, 740},
         win10,
         {0, 0, 1024, 600},
         {8, 31, 1120, 620}},
        {"a second screen left of the first",
         {-1500, 200, 1180, 740},
         win10,
         {-1280, 0, 1280, 680},
         {-1272, 31, 1180, 641}},
        {"the estimate before the frame is known",
         {0, 0, 1180, 740},
         FRAME_ESTIMATE,
         {0, 0, 1280, 680},
         {8, 40, 1180, 632}},
        {"no frame at all", {0, 0, 1180, 740}, {}, {0, 0, 1280, 720}, {0, 0, 1180, 720}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QRect fitted = fit_window(c.client, c.frame, c.available, min);
        EXPECT_EQ(fitted, c.fitted);
        const QRect frame = fitted.marginsAdded(c.frame);
        // The minimum size wins over the free area: 1120 + 16 is wider than 1024, so that frame
        // cannot lie inside and is left out of this check.
        if (fitted.size() != min) {
            EXPECT_TRUE(c.available.contains(frame)) << "the frame lies inside the free area";
        }
    }
}

TEST(WindowFit, FrameMarginsAreMeasuredOnceKnown) {
    // Each margin is the gap between an outer and an inner edge: 100 - 92 = 8 left, 100 - 69 = 31
    // on top, 1288 - 1280 = 8 right, 849 - 841 = 8 below.
    EXPECT_EQ(frame_margins({92, 69, 1196, 780}, {100, 100, 1180, 741}), QMargins(8, 31, 8, 8));
    EXPECT_EQ(frame_margins({100, 100, 1180, 740}, {100, 100, 1180, 740}), FRAME_ESTIMATE)
        << "not known yet: the estimate";
}

TEST(WindowFit, AStoredSizeForABigScreenOpensWhollyOnASmallOne) {
    ASSERT_TRUE(SMALL_SCREEN);
    test::TempApp app;
    {
        SettingsStore store = SettingsStore::load();
        store.set_window_size({1800, 1100});
        ASSERT_TRUE(store.save());
    }
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_EQ(screen.size(), QSize(1280, 720));
    MainWindow w(test::quiet_options());
    // The real frame is not known before the window is shown, so the estimate is added instead.
    EXPECT_LE(w.height() + FRAME_ESTIMATE.top() + FRAME_ESTIMATE.bottom(), 720)
        << "limited before it is shown";
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen.contains(w.frameGeometry()); }, 2000))
        << "frame " << w.frameGeometry().height() << " high at y " << w.frameGeometry().y();
    const QWidget* bar = w.statusBar();
    // The bar's last pixel row is height() - 1; height() would already be one row below it.
    EXPECT_TRUE(screen.contains(bar->mapToGlobal(QPoint(0, bar->height() - 1))))
        << "the status bar is on screen";
    EXPECT_GE(w.height(), MainWindow::MIN_H);
}

}  // namespace
