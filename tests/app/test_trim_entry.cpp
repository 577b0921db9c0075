// Typing a trim length into the real settings panel, the way a user reaches the field: by click,
// Tab, double-click, after Return in the magnifier, after the pop-up closed. Every event goes
// through the window system (offscreen), so pop-ups close and focus moves as on a desktop; the
// check is the length the batch options hold.
#include "app/main_window.h"
#include "app/quiet_window.h"
#include "app/settings_panel.h"
#include "app/timecode_spin.h"
#include "app/window_parts.h"
#include "support/temp_app.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>
#include <variant>

using namespace torvix;
using torvix::test::HomeDesktop;
using torvix::test::quiet_options;
using torvix::test::ScopedEnv;
using torvix::test::TempApp;

namespace {

// What the user does, in order. Positions are fractions of the small field's width.
struct Click {
    // Measured from the left edge, so 0.9 in a field 100 pixels wide clicks at x = 90; it must
    // stay below 1, since x = width already lies outside the field.
    double at = 0.5;
};
struct DoubleClick {
    double at = 0.5;
};
struct TabIn {};  // from the tail's switch box into the tail field
struct Type {
    const char* text;
};
struct Key {
    Qt::Key key;
};
using Step = std::variant<Click, DoubleClick, TabIn, Type, Key>;

// Members are built from top to bottom and destroyed in reverse: the temporary folders exist
// before the members that take their paths, and the window goes before the folders and the
// application. Keep that order when adding a member.
struct TrimEntry : ::testing::Test {
    TempApp app;
    QTemporaryDir home;
    QTemporaryDir xdg;
    ScopedEnv home_env{"HOME", home.path().toLocal8Bit()};
    ScopedEnv xdg_env{"XDG_CONFIG_HOME", xdg.path().toLocal8Bit()};
    HomeDesktop home_desktop{home.path()};
    std::unique_ptr<MainWindow> w;
    // Not owned here: SetUp looks it up in w, and it is null until then.
    SettingsPanel* p = nullptr;

    // The window has to be exposed before it is activated and clicked, because the steps are sent
    // to its native window. A failed assertion here ends SetUp, and the test body is then not run.
    void SetUp() override {
        ASSERT_TRUE(QDir(home.path()).mkpath("Desktop"));
        w = std::make_unique<MainWindow>(quiet_options());
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        w->activateWindow();
        p = test::part<SettingsPanel>(*w);
        // A click toggles, so it is sent only when the box is off; clicking a ticked box would
        // switch trimming off.
        if (!test::named<QCheckBox>(*p, "chk_trim")->isChecked()) {
            test::named<QCheckBox>(*p, "chk_trim")->click();
        }
        // Scrolling works from the widgets' present geometry, so pending layout events are handled
        // first. The tail field then has to be in view, with 40 pixels to spare vertically,
        // because clicks are aimed at its place in the window.
        QCoreApplication::processEvents();
        p->findChild<QScrollArea*>()->ensureWidgetVisible(test::named<TimeCodeSpin>(*p, "sp_tail"),
                                                          0, 40);
        QCoreApplication::processEvents();
    }
    // A test that stops at a failed check can leave a pop-up open; it is closed here while the
    // window still exists, as w is destroyed only after TearDown.
    void TearDown() override {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            popup->close();
        }
    }

    // Where the window system delivers a point of the small field.
    QPoint in_window(QWidget* field, double at) const {
        // The cast drops the fraction: 0.55 of a field 75 pixels wide is 41.25, so x = 41, at half
        // the height.
        const QPoint local(static_cast<int>(field->width() * at), field->height() / 2);
        // Going through screen coordinates accounts for the panel's scrolling and the nested
        // parents between the field and the window.
        return w->windowHandle()->mapFromGlobal(field->mapToGlobal(local));
    }
    // Keys go to the window that has the focus, so a pop-up that took it receives them as it would
    // on a desktop. The fallback serves when no window of the program has the focus.
    static QWindow* key_window(QWindow* fallback) {
        QWindow* focus = QGuiApplication::focusWindow();
        return focus != nullptr ? focus : fallback;
    }

    // Plays the steps on one field. Mouse steps are sent to the main window at the field's
    // position, key steps to the window with the focus at that moment, and the magnifier's place
    // is checked after each step.
    void run(TimeCodeSpin* spin, const QList<Step>& steps) {
        QWindow* main = w->windowHandle();
        for (const Step& step : steps) {
            if (const auto* c = std::get_if<Click>(&step)) {
                QTest::mouseClick(main, Qt::LeftButton, {}, in_window(spin->lineEdit(), c->at));
            } else if (const auto* d = std::get_if<DoubleClick>(&step)) {
                QTest::mouseDClick(main, Qt::LeftButton, {}, in_window(spin->lineEdit(), d->at));
            } else if (std::holds_alternative<TabIn>(step)) {
                // Focus is put on the switch box by code, but the way into the field is a real Tab
                // key, so the field gets its focus as a user's Tab gives it. A field other than
                // sp_tail is taken for the head's.
                QCheckBox* box = spin == test::named<TimeCodeSpin>(*p, "sp_tail")
                                     ? test::named<QCheckBox>(*p, "chk_tail")
                                     : test::named<QCheckBox>(*p, "chk_head");
                box->setFocus(Qt::OtherFocusReason);
                QTest::keyClick(key_window(main), Qt::Key_Tab);
            } else if (const auto* t = std::get_if<Type>(&step)) {
                // The focus window is asked for again at each character, so if one key moves the
                // focus, the next character follows it.
                for (const char* c = t->text; *c != '\0'; ++c) {
                    QTest::keyClick(key_window(main), *c);
                }
            } else if (const auto* k = std::get_if<Key>(&step)) {
                QTest::keyClick(key_window(main), k->key);
            }
            // Pending events are handled before the next step, so a pop-up that is opening or
            // closing has settled when its geometry is read and the next key is sent.
            QCoreApplication::processEvents();
            if (const QWidget* mag = spin->magnifier()) {
                // The field's rectangle is put into screen coordinates, because a top-level
                // window's geometry is given in them too.
                const QRect field(spin->mapToGlobal(QPoint(0, 0)), spin->size());
                EXPECT_FALSE(mag->geometry().intersects(field)) << "the magnifier hides its field";
                EXPECT_TRUE(spin->screen()->geometry().contains(mag->geometry()));
            }
        }
    }
};

struct Sequence {
    const char* name;
    QList<Step> steps;
    // Expected tail length in seconds: "00:02:500" is two seconds and 500 thousandths, so 2.5.
    double tail;
};

// The sequences run one after another in the same window, so each also starts from whatever focus
// and cursor place the one before it left behind.
TEST_F(TrimEntry, AWholeTypedTimecodeIsStoredExactlyHoweverTheFieldWasReached) {
    const Sequence sequences[] = {
        {"click, type, Return", {Click{}, Type{"00:02:500"}, Key{Qt::Key_Return}}, 2.5},
        {"click near the end, type, confirm by Return",
         {Click{0.9}, Type{"00:00:800"}, Key{Qt::Key_Return}},
         0.8},
        {"Return, then type again in the magnifier",
         {Click{}, Type{"00:01:000"}, Key{Qt::Key_Return}, Type{"00:02:500"}, Key{Qt::Key_Return}},
         2.5},
        // Return closed the magnifier: the click opens it again, and Return keeps the new one.
        {"Return in the magnifier, click on the field, type, Return",
         {Click{}, Type{"00:01:000"}, Key{Qt::Key_Return}, Click{}, Type{"00:02:500"},
          Key{Qt::Key_Return}},
         2.5},
        {"Return in the magnifier, click on the field, type a short one, Return",
         {Click{0.3}, Type{"00:01:000"}, Key{Qt::Key_Return}, Click{0.6}, Type{"00:00:800"},
          Key{Qt::Key_Return}},
         0.8},
        {"Escape, then type into the field",
         {Click{}, Key{Qt::Key_Escape}, Type{"00:02:500"}},
         2.5},
        {"click after the pop-up closed, type",
         {Click{}, Key{Qt::Key_Escape}, Click{0.55}, Key{Qt::Key_Escape}, Type{"00:00:800"}},
         0.8},
        {"Tab into the field, type", {TabIn{}, Type{"00:02:500"}}, 2.5},
        {"Tab into the field, step, type", {TabIn{}, Key{Qt::Key_Up}, Type{"00:00:800"}}, 0.8},
        {"double-click, type", {DoubleClick{}, Type{"00:02:500"}, Key{Qt::Key_Return}}, 2.5},
        {"double-click, close, type",
         {DoubleClick{0.6}, Key{Qt::Key_Escape}, Type{"00:00:800"}},
         0.8},
        {"seven digits without colons",
         {Click{}, Key{Qt::Key_Escape}, Click{0.6}, Key{Qt::Key_Escape}, Type{"0002500"}},
         2.5},
    };
    for (const Sequence& s : sequences) {
        SCOPED_TRACE(s.name);
        // Both fields are set anew for each sequence, to values that none of the sequences
        // expects. A tail still at 0.56 shows that the typing was lost, and a head other than 0.32
        // that it went to the wrong field.
        test::named<TimeCodeSpin>(*p, "sp_head")->setValue(0.32);
        test::named<TimeCodeSpin>(*p, "sp_tail")->setValue(0.56);
        run(test::named<TimeCodeSpin>(*p, "sp_tail"), s.steps);
        // Read before any open pop-up is closed: the length must be in the options as soon as the
        // last key is handled, even in the sequences that end without Return.
        EXPECT_DOUBLE_EQ(p->options().encode.tail_seconds, s.tail);
        EXPECT_DOUBLE_EQ(p->options().encode.head_seconds, 0.32) << "the other field is untouched";
        if (QWidget* popup = QApplication::activePopupWidget()) {
            popup->close();
        }
        QCoreApplication::processEvents();
        // Checked a second time because a closing pop-up could still write back an older value.
        EXPECT_DOUBLE_EQ(p->options().encode.tail_seconds, s.tail) << "closing the pop-up keeps it";
        // The panel's options were checked above; after the start the window's own store must hold
        // the same length.
        w->start_queue();
        EXPECT_DOUBLE_EQ(w->test_seam().store.options().encode.tail_seconds, s.tail)
            << "the batch cuts this much";
    }
}

// Here the head is typed first and the tail right after it, so a magnifier that stayed open or
// kept the focus would swallow the tail's digits.
TEST_F(TrimEntry, ReturnInTheMagnifierKeepsTheLengthAndClosesItEveryTime) {
    struct Finish {
        const char* name;
        QList<Step> steps;
        double head;
    };
    // The head starts at 0.32. Return alone must keep that, while one Backspace and Return must
    // give 0.0 and not bring 0.32 back.
    const Finish finishes[] = {
        {"type, Return", {Click{}, Type{"00:02:000"}, Key{Qt::Key_Return}}, 2.0},
        {"type, Enter on the keypad", {Click{0.8}, Type{"00:02:000"}, Key{Qt::Key_Enter}}, 2.0},
        {"Return without typing", {Click{}, Key{Qt::Key_Return}}, 0.32},
        {"digits cleared, Return", {Click{}, Key{Qt::Key_Backspace}, Key{Qt::Key_Return}}, 0.0},
    };
    for (const Finish& f : finishes) {
        SCOPED_TRACE(f.name);
        test::named<TimeCodeSpin>(*p, "sp_head")->setValue(0.32);
        test::named<TimeCodeSpin>(*p, "sp_tail")->setValue(0.56);
        run(test::named<TimeCodeSpin>(*p, "sp_head"), f.steps);
        EXPECT_EQ(test::named<TimeCodeSpin>(*p, "sp_head")->magnifier(), nullptr)
            << "Return closes the magnifier";
        // Looks for a pop-up of any kind, where the line above asks only about the head's
        // magnifier.
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
        EXPECT_DOUBLE_EQ(p->options().encode.head_seconds, f.head);
        // The next field takes the next digits: they never reach the head's magnifier.
        run(test::named<TimeCodeSpin>(*p, "sp_tail"), {Click{}, Type{"00:01:000"}, Key{Qt::Key_Return}});
        EXPECT_EQ(test::named<TimeCodeSpin>(*p, "sp_tail")->magnifier(), nullptr);
        // The tail was set to 0.56, so 1.0 can only come from the digits just typed.
        EXPECT_DOUBLE_EQ(p->options().encode.tail_seconds, 1.0);
        EXPECT_DOUBLE_EQ(p->options().encode.head_seconds, f.head) << "the head is untouched";
        if (QWidget* popup = QApplication::activePopupWidget()) {
            popup->close();
        }
        QCoreApplication::processEvents();
        // The head is read once more after the last pop-up has closed and its events are handled,
        // so a late write to it would show.
        EXPECT_DOUBLE_EQ(p->options().encode.head_seconds, f.head);
    }
}

}  // namespace
