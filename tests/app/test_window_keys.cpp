// The main window from the keyboard alone: Tab leaves the file list like any list and reaches the
// settings and the start button, the run has keys of its own, and the button that has the focus
// shows it. Every key goes through the window system (offscreen), as a keyboard's would.
#include "app/main_window.h"
#include "app/quiet_window.h"
#include "app/settings_panel.h"
#include "app/window_fixture.h"
#include "app/window_parts.h"
#include "ffmpeg/media_fixture.h"
#include "queue/intake.h"
#include "table/task_model.h"
#include "table/task_table.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QWindow>

using namespace torvix;
using torvix::test::quiet_options;

namespace {

// The window is held by pointer so that SetUp can build it, where a failed ASSERT keeps the test
// body from running. As a member of the derived fixture it is destroyed before the base's folders.
struct WindowKeys : test::WindowFixture {
    std::unique_ptr<MainWindow> w;

    void SetUp() override {
        w = std::make_unique<MainWindow>(quiet_options());
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        w->activateWindow();
        QStringList paths;
        // The long clip is named to sort first, so it is row 0 and the first task; the run test
        // watches that row's progress and needs an encode that lasts long enough to pause.
        for (const auto& [clip, name] : {std::pair{test::clips().long_clip, "a_long.mp4"},
                                         std::pair{test::clips().clip, "b.mp4"}}) {
            paths << QDir(src.path()).filePath(name);
            ASSERT_TRUE(QFile::copy(clip, paths.back()));
        }
        w->add_files(paths);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return w->test_seam().tasks.size() == 2 && test::part<Intake>(*w)->pending() == 0;
            },
            60000));
        // A disabled button takes no focus, so the Tab tests depend on the start button being
        // enabled from here on.
        ASSERT_TRUE(test::named(*w, "start_button")->isEnabled());
    }
    // A test that stops at a failed ASSERT can leave an encode running. It is stopped and waited
    // for here, so the window is not destroyed in the middle of a run.
    void TearDown() override {
        if (w && w->test_seam().run.running.load()) {
            test::named(*w, "stop_button")->click();
            EXPECT_TRUE(QTest::qWaitFor([&] { return !w->test_seam().run.running.load(); }, 30000));
        }
    }

    // The key goes to the window that has the focus, as a real one would, and to the main window
    // if none has. Events are then processed, so callers can check the result at once.
    void key(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QWindow* focus = QGuiApplication::focusWindow();
        QTest::keyClick(focus != nullptr ? focus : w->windowHandle(), k, mods);
        QCoreApplication::processEvents();
    }
    // A click on a row's name, through the window system: the focus goes into the list.
    void click_row(int row) {
        const QRect cell = test::part<TaskTable>(*w)->visualRect(
            test::part<TaskTable>(*w)->model()->index(row, COL_NAME));
        // visualRect() is in the viewport's coordinates while the click is sent to the top-level
        // window, so the point is converted by way of the screen.
        const QPoint global = test::part<TaskTable>(*w)->viewport()->mapToGlobal(cell.center());
        QTest::mouseClick(w->windowHandle(), Qt::LeftButton, {},
                          w->windowHandle()->mapFromGlobal(global));
        QCoreApplication::processEvents();
    }
    static QImage look(QWidget* widget) { return widget->grab().toImage(); }
};

TEST_F(WindowKeys, TabLeavesTheListBothWaysAndReachesTheSettingsAndTheStartButton) {
    for (const Qt::KeyboardModifiers mods : {Qt::NoModifier, Qt::ShiftModifier}) {
        SCOPED_TRACE(mods == Qt::NoModifier ? "Tab" : "Shift+Tab");
        click_row(0);
        ASSERT_EQ(QApplication::focusWidget(), test::part<TaskTable>(*w));
        QList<QWidget*> visited;
        // The limit ends the loop if the focus gets caught somewhere and does not come back to the
        // list; the check after it then reports that.
        for (int i = 0; i < 200; ++i) {
            key(Qt::Key_Tab, mods);
            if (QApplication::focusWidget() == test::part<TaskTable>(*w)) {
                break;
            }
            visited << QApplication::focusWidget();
        }
        EXPECT_EQ(QApplication::focusWidget(), test::part<TaskTable>(*w))
            << "the round comes back to the list";
        for (QWidget* wanted : std::initializer_list<QWidget*>{
                 test::named(*w, "start_button"), test::named(*w, "add_files_button"),
                 test::named<QCheckBox>(*test::part<SettingsPanel>(*w), "chk_compress"),
                 test::named<QComboBox>(*test::part<SettingsPanel>(*w), "cb_format"),
                 test::named<QLineEdit>(*test::part<SettingsPanel>(*w), "ed_out")}) {
            // Just for the failure message: the combo box and the line edit are not buttons, so
            // the cast gives null and their class name has to do.
            const auto* button = qobject_cast<QAbstractButton*>(wanted);
            EXPECT_TRUE(visited.contains(wanted))
                << wanted->metaObject()->className() << " "
                << (button != nullptr ? button->text().toStdString() : "") << " is reached";
        }
        // The list is one stop of the round, not a cell each.
        EXPECT_FALSE(visited.contains(test::part<TaskTable>(*w)));
    }
}

TEST_F(WindowKeys, TheFocusedButtonIsClearlyMarked) {
    int shot = 0;
    for (QPushButton* button :
         {test::named(*w, "start_button"), test::named(*w, "add_files_button"),
          test::named<QPushButton>(*test::part<SettingsPanel>(*w), "btn_out"),
          test::named<QPushButton>(*test::part<SettingsPanel>(*w), "btn_ai")}) {
        SCOPED_TRACE(button->text().toStdString());
        // Moves the focus into the list, so the first picture shows the button without it, also
        // when the previous round left the focus on a button.
        click_row(0);
        const QImage plain = look(button);
        // Reached with Tab, as a keyboard user gets there.
        for (int i = 0; i < 200 && QApplication::focusWidget() != button; ++i) {
            key(Qt::Key_Tab);
        }
        ASSERT_EQ(QApplication::focusWidget(), button);
        const QImage focused = look(button);
        ASSERT_EQ(plain.size(), focused.size());
        // A mark around the button: most of its edge changes colour clearly, on every side.
        const auto changed = [&](int x, int y) {
            // The differences of the three channels are added up and must exceed 90 of a possible
            // 765: 31 in each gives 93 and counts, 30 in each gives 90 and does not. Faint shading
            // is thereby ignored.
            const QColor a = plain.pixelColor(x, y);
            const QColor b = focused.pixelColor(x, y);
            return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
                       std::abs(a.blue() - b.blue()) >
                   90;
        };
        // The grabbed picture is in device pixels, so the search depth below is scaled to stay at
        // four logical pixels on a high-density screen.
        const int dpr = static_cast<int>(focused.devicePixelRatio());
        const int wd = focused.width();
        const int ht = focused.height();
        const auto side_marked = [&](bool vertical, int fixed) {
            const int n = vertical ? ht : wd;
            int hits = 0;
            // Only the middle half of the side is examined, which keeps rounded corners out of the
            // count.
            for (int i = n / 4; i < 3 * n / 4; ++i) {
                bool hit = false;
                for (int d = 0; d < 4 * dpr && !hit; ++d) {
                    // `fixed` is 0 or the last row or column, and the search goes inwards from
                    // there. A mark drawn slightly inside the edge is therefore found too.
                    const int at = fixed == 0 ? d : fixed - d;
                    hit = vertical ? changed(at, i) : changed(i, at);
                }
                hits += hit ? 1 : 0;
            }
            // Nine tenths of the examined points must have changed. For a side of 100 pixels,
            // points 25 to 74 are examined, 50 in all, and 45 hits are enough: 45 * 10 = 450 and
            // 50 * 9 = 450.
            return hits * 10 >= (n / 2) * 9;
        };
        EXPECT_TRUE(side_marked(false, 0)) << "top";
        EXPECT_TRUE(side_marked(false, ht - 1)) << "bottom";
        EXPECT_TRUE(side_marked(true, 0)) << "left";
        EXPECT_TRUE(side_marked(true, wd - 1)) << "right";
        // QPixmap::save() does not create folders, so this one must exist first.
        QDir().mkpath(TORVIX_BUILD_DIR "/screens");
        EXPECT_TRUE(w->grab().save(
            QStringLiteral(TORVIX_BUILD_DIR "/screens/window_focus_%1.png").arg(shot++)));
    }
}

TEST_F(WindowKeys, F5StartsF6PausesAndContinuesShiftF5Stops) {
    // From a settings field as from the list: the keys belong to the whole window.
    test::named<QLineEdit>(*test::part<SettingsPanel>(*w), "ed_out")->setFocus(Qt::TabFocusReason);
    key(Qt::Key_F5);
    ASSERT_TRUE(w->test_seam().run.running.load());
    // Waits for real progress, so that the pause below meets an encode under way and not one still
    // starting.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->test_seam().tasks.at(0).progress > 0.0; }, 60000));

    // F5 was pressed in a text field; from here the focus is in the list, so the other keys are
    // tried from a second place.
    click_row(1);
    ASSERT_EQ(QApplication::focusWidget(), test::part<TaskTable>(*w));
    key(Qt::Key_F6);
    EXPECT_TRUE(w->test_seam().run.paused);
    EXPECT_EQ(test::named(*w, "pause_button")->text(), "▶ 继续");
    key(Qt::Key_F6);
    EXPECT_FALSE(w->test_seam().run.paused);
    EXPECT_EQ(test::named(*w, "pause_button")->text(), "⏸ 暂停");
    key(Qt::Key_F5);
    EXPECT_TRUE(w->test_seam().run.running.load()) << "a second start changes nothing";

    key(Qt::Key_F5, Qt::ShiftModifier);
    // Stopping is not finished when the key press returns, as the encode has to end first; the
    // button is checked after that.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w->test_seam().run.running.load(); }, 30000));
    EXPECT_FALSE(test::named(*w, "stop_button")->isEnabled());
    // With nothing running, pause and stop keys do nothing.
    key(Qt::Key_F6);
    // Both flags are checked: a pause accepted while idle could otherwise carry over into the next
    // run.
    EXPECT_FALSE(w->test_seam().run.paused);
    EXPECT_FALSE(w->test_seam().run.running.load());
}

}  // namespace
