/*
 * Tests a spin box for minutes:seconds:milliseconds values and the enlarged pop-up editor that a
 * press on its field opens. Host shows one control in a window, and a QSignalSpy on valueChanged
 * tells which values were committed and in what order. Text takes two routes to the value: the
 * small field commits while it is being typed in, whereas the pop-up's text counts only once the
 * pop-up closes with a commit. A closed pop-up is deleted through the event queue, so tests that
 * check its end call flush_deletes() first. Placement is checked first as plain arithmetic on
 * invented screens, then with real windows.
 */
#include "app/timecode_spin.h"
#include "core/timecode.h"
#include "support/qt_print.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QStyleOptionSpinBox>
#include <QTest>
#include <QWheelEvent>
#include <cmath>
#include <limits>

using namespace torvix;

namespace {

// A shown top-level window holding one control, placed where a test wants it on the screen.
struct Host {
    // Declared before `spin` because the control is created with this window as its parent. The
    // window also deletes the control, so `spin` needs no delete of its own.
    QWidget window;
    TimeCodeSpin* spin;

    explicit Host(double value = 0.0) : spin(new TimeCodeSpin(&window, value)) {
        window.resize(200, 60);
        spin->move(40, 14);
        window.show();
    }
    // Puts the window so that the control's global top-left corner lands at `global`.
    void place_control_at(QPoint global) {
        // The control sits at (40, 14) in the window, so for a target of (100, 100) the window is
        // first moved to (60, 86).
        window.move(global - spin->pos());
        // The platform may add a frame: correct by what actually moved.
        window.move(window.pos() + global - spin->mapToGlobal(QPoint(0, 0)));
    }
    // Built from position and size in global coordinates, the same ones that a top-level window's
    // geometry() uses, so the two can be compared directly.
    QRect control_global() const { return {spin->mapToGlobal(QPoint(0, 0)), spin->size()}; }
    // A press without a release: the magnifier has to open on the press alone.
    void press_field() { QTest::mousePress(spin->lineEdit(), Qt::LeftButton); }
};

// Takes the first argument of each recorded signal, in the order of emission, so one comparison
// checks values, order and count.
QList<double> emitted(const QSignalSpy& spy) {
    QList<double> values;
    for (const QList<QVariant>& args : spy) {
        values << args.value(0).toDouble();
    }
    return values;
}

// deleteLater() only posts an event, and these tests run no event loop that would handle it.
// Delivering the pending deletions here lets a QPointer show whether the object is really gone.
void flush_deletes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace

TEST(TimeCodeSpin, BuildsAMaskedCentredFieldWithTheTooltipAndTheLook) {
    TimeCodeSpin spin;
    EXPECT_EQ(spin.value(), 0.0);
    EXPECT_EQ(spin.lineEdit()->text(), "00:00:000");
    EXPECT_TRUE(spin.lineEdit()->inputMask().startsWith("99:99:999"));
    EXPECT_EQ(spin.lineEdit()->alignment(), Qt::AlignCenter);
    EXPECT_EQ(spin.lineEdit()->cursorPosition(), 0);
    EXPECT_EQ(spin.minimumWidth(), 112);
    // Equal minimum and maximum widths fix the control at 112 pixels, the width that the placement
    // tests below count on.
    EXPECT_EQ(spin.maximumWidth(), 112);
    EXPECT_TRUE(spin.isAccelerated());
    EXPECT_EQ(spin.buttonSymbols(), QAbstractSpinBox::UpDownArrows);
    EXPECT_EQ(spin.correctionMode(), QAbstractSpinBox::CorrectToPreviousValue);
    // Nothing is built in advance: both accessors give null until a press opens the magnifier.
    EXPECT_EQ(spin.magnifier(), nullptr);
    EXPECT_EQ(spin.magnifier_edit(), nullptr);
    EXPECT_EQ(spin.toolTip(),
              "时间码 分:秒:毫秒（例 01:30:500 = 1 分 30.5 秒），最大 99:59:999；"
              "点击输入框可放大输入，↑↓ 步进跟随光标所在字段");

    // The style sheet reaches the inner field and the frame.
    spin.show();
    const QLineEdit* edit = spin.lineEdit();
    EXPECT_EQ(edit->font().pixelSize(), 13);
    EXPECT_EQ(edit->font().weight(), QFont::DemiBold);
    EXPECT_EQ(edit->palette().color(QPalette::Text), QColor("#1e293b"));
    EXPECT_GE(spin.height(), 30);
    spin.setEnabled(false);
    EXPECT_EQ(edit->palette().color(QPalette::Disabled, QPalette::Text), QColor("#6b7480"));

    TimeCodeSpin with_value(nullptr, 90.5);
    // 90.5 s is one minute and 30.5 s, hence 01:30:500. A value given to the constructor is shown
    // at once.
    EXPECT_EQ(with_value.value(), 90.5);
    EXPECT_EQ(with_value.lineEdit()->text(), "01:30:500");
}

// Dark pixels per row of one arrow button, top to bottom, and the darkest grey seen there.
struct ArrowShape {
    // Rows without a dark pixel are left out, so front() and back() are the first and last rows
    // that the arrow really covers.
    QList<int> rows;
    // Starts at white, so any darker pixel replaces it.
    int darkest = 255;
};

// Asks the style where the button lies and then reads those pixels from a picture of the widget.
// The rectangle is used directly as pixel indexes, which holds at a device pixel ratio of 1.
ArrowShape arrow_shape(TimeCodeSpin& spin, QStyle::SubControl which) {
    QStyleOptionSpinBox opt;
    opt.initFrom(&spin);
    // The option has to describe the control as it is drawn, with the same buttons and frame, for
    // the style to return the rectangle of the button on screen.
    opt.subControls = QStyle::SC_All;
    opt.stepEnabled = spin.stepEnabled();
    opt.buttonSymbols = spin.buttonSymbols();
    opt.frame = true;
    const QRect button = spin.style()->subControlRect(QStyle::CC_SpinBox, &opt, which, &spin);
    const QImage image = spin.grab().toImage();
    ArrowShape shape;
    for (int y = button.top(); y <= button.bottom(); ++y) {
        int dark = 0;
        for (int x = button.left(); x <= button.right(); ++x) {
            const int grey = qGray(image.pixel(x, y));
            shape.darkest = std::min(shape.darkest, grey);
            // A grey of 235 or more counts as background, so the light grey of a switched-off
            // arrow must lie below that to be counted.
            dark += grey < 235 ? 1 : 0;
        }
        if (dark > 0) {
            shape.rows << dark;
        }
    }
    return shape;
}

TEST(TimeCodeSpin, ArrowsAreTrianglesAndFadeWhereStepsEnd) {
    TimeCodeSpin spin(nullptr, 0.0);
    spin.show();
    const ArrowShape up = arrow_shape(spin, QStyle::SC_SpinBoxUp);
    const ArrowShape down = arrow_shape(spin, QStyle::SC_SpinBoxDown);
    // With fewer than three rows, comparing the first with the last would say little about the
    // shape.
    ASSERT_GE(up.rows.size(), 3);
    ASSERT_GE(down.rows.size(), 3);
    // Up widens downwards, down narrows downwards; a bar would have equal rows.
    EXPECT_LT(up.rows.front(), up.rows.back()) << "up arrow rows";
    EXPECT_GT(down.rows.front(), down.rows.back()) << "down arrow rows";
    // At 0 stepping down is off: its arrow is the light grey, the up arrow the dark one.
    EXPECT_GT(down.darkest, up.darkest + 40);
    // Away from both ends each arrow can step, so the down arrow must now be about as dark as the
    // up arrow was at 0. A tolerance of 10 grey levels allows for small drawing differences.
    spin.setValue(30.0);
    EXPECT_NEAR(arrow_shape(spin, QStyle::SC_SpinBoxDown).darkest, up.darkest, 10);
    // The mirror case: at the maximum the up arrow fades and the down arrow stays dark. A higher
    // grey is a lighter one, so the fade shows as at least 41 levels more.
    spin.setValue(TIMECODE_MAX_SECS);
    EXPECT_GT(arrow_shape(spin, QStyle::SC_SpinBoxUp).darkest, up.darkest + 40);
    EXPECT_NEAR(arrow_shape(spin, QStyle::SC_SpinBoxDown).darkest, up.darkest, 10);
    // A locked control greys both.
    spin.setValue(30.0);
    spin.setEnabled(false);
    EXPECT_GT(arrow_shape(spin, QStyle::SC_SpinBoxUp).darkest, up.darkest + 40);
    EXPECT_GT(arrow_shape(spin, QStyle::SC_SpinBoxDown).darkest, up.darkest + 40);
}

TEST(TimeCodeSpin, SetValueClampsRoundsAndEmitsOnlyOnChange) {
    struct Case {
        double input;
        double value;
        const char* text;
    };
    // Rounding to milliseconds and clamping work together: 5999.9996 would round to 6000.000,
    // which is over the limit, so it ends at 5999.999. 1.23456 becomes 1.235 and 0.0004 becomes 0.
    // Not-a-number gives 0, while infinity gives the maximum.
    const Case cases[] = {
        {-5.0, 0.0, "00:00:000"},
        {10000.0, 5999.999, "99:59:999"},
        {1.23456, 1.235, "00:01:235"},
        {90.5, 90.5, "01:30:500"},
        {75.0, 75.0, "01:15:000"},
        {0.0004, 0.0, "00:00:000"},
        {5999.9996, 5999.999, "99:59:999"},
        {std::numeric_limits<double>::quiet_NaN(), 0.0, "00:00:000"},
        {std::numeric_limits<double>::infinity(), 5999.999, "99:59:999"},
    };
    for (const Case& c : cases) {
        // Starts at 7, which is no row's result, so every row is a real change and must emit
        // exactly one signal.
        TimeCodeSpin spin(nullptr, 7.0);
        QSignalSpy spy(&spin, &TimeCodeSpin::valueChanged);
        spin.setValue(c.input);
        EXPECT_DOUBLE_EQ(spin.value(), c.value) << c.input;
        EXPECT_EQ(spin.lineEdit()->text(), c.text) << c.input;
        EXPECT_EQ(emitted(spy), QList<double>{c.value}) << c.input;
    }

    // The value it already has, directly or after rounding, emits nothing.
    TimeCodeSpin spin(nullptr, 12.5);
    QSignalSpy spy(&spin, &TimeCodeSpin::valueChanged);
    spin.setValue(12.5);
    // 12.5004 rounds to 12.500, the value already held, so the comparison has to be made after
    // rounding. 12.501 below is one full millisecond away and does emit.
    spin.setValue(12.5004);
    EXPECT_EQ(spy.count(), 0);
    spin.setValue(12.501);
    EXPECT_EQ(emitted(spy), QList<double>{12.501});
}

TEST(TimeCodeSpin, SettingTheValueKeepsTheCursorInItsField) {
    TimeCodeSpin spin(nullptr, 30.0);
    // Position 4 is the second digit of the seconds. QLineEdit::setText() moves the cursor by
    // itself, so the control has to put it back; otherwise the next step would act on another
    // field.
    spin.lineEdit()->setCursorPosition(4);
    spin.setValue(95.25);
    EXPECT_EQ(spin.lineEdit()->text(), "01:35:250");
    EXPECT_EQ(spin.lineEdit()->cursorPosition(), 4);
}

TEST(TimeCodeSpin, StepsFollowTheFieldUnderTheCursor) {
    struct Case {
        double start;
        int cursor;
        int steps;
        double expected;
    };
    // The cursor picks the size of a step: 60 s at positions 0 and 1, 1 s at 3 and 4, and 0.1 s
    // from 6 on. So 5000 with ten steps down in the minutes gives 5000 - 600 = 4400, and 0.05 with
    // one step down in the milliseconds would be -0.05 and stops at 0.
    const Case cases[] = {
        {30.0, 0, 1, 90.0},        // minutes
        {90.0, 1, -1, 30.0},       //
        {30.0, 3, 1, 31.0},        // seconds
        {30.0, 4, -1, 29.0},       //
        {30.0, 6, 1, 30.1},        // milliseconds
        {30.0, 8, -1, 29.9},       //
        {1.2, 9, 1, 1.3},          // at the end; no binary residue
        {0.05, 7, -1, 0.0},        // clamped at 0
        {30.0, 0, -1, 0.0},        //
        {5999.5, 0, 1, 5999.999},  // clamped at the maximum
        {30.0, 4, 10, 40.0},       // a page is ten steps
        {5000.0, 0, -10, 4400.0},  //
    };
    for (const Case& c : cases) {
        TimeCodeSpin spin(nullptr, c.start);
        spin.lineEdit()->setCursorPosition(c.cursor);
        // The table leaves out positions 2 and 5, where the colons stand. This check makes sure
        // that the case really starts in the field it means to test.
        ASSERT_EQ(spin.lineEdit()->cursorPosition(), c.cursor) << "the mask skips the colons";
        spin.stepBy(c.steps);
        EXPECT_DOUBLE_EQ(spin.value(), c.expected) << c.start << " @" << c.cursor << " " << c.steps;
        EXPECT_EQ(spin.lineEdit()->text(), fmt_timecode(c.expected));
        EXPECT_EQ(spin.lineEdit()->cursorPosition(), c.cursor) << "the cursor stays in its field";
    }
}

TEST(TimeCodeSpin, StepEnablementFollowsTheBounds) {
    TimeCodeSpin spin(nullptr, 0.05);
    EXPECT_EQ(spin.stepEnabled(),
              QAbstractSpinBox::StepUpEnabled | QAbstractSpinBox::StepDownEnabled);
    // Puts the cursor in the milliseconds, where a step is 0.1 s. That is more than the 0.05 s
    // left, so the step lands exactly on the lower bound.
    spin.lineEdit()->setCursorPosition(7);
    spin.stepBy(-1);
    EXPECT_EQ(spin.value(), 0.0);
    EXPECT_EQ(spin.lineEdit()->text(), "00:00:000");
    EXPECT_EQ(spin.stepEnabled(), QAbstractSpinBox::StepUpEnabled);

    // With stepping down off, the Down key changes nothing.
    spin.show();
    QSignalSpy spy(&spin, &TimeCodeSpin::valueChanged);
    QTest::keyClick(&spin, Qt::Key_Down);
    EXPECT_EQ(spy.count(), 0);

    // At the upper bound only the way down remains, so the enabled steps have to be worked out
    // anew after each change of the value.
    spin.setValue(TIMECODE_MAX_SECS);
    EXPECT_EQ(spin.stepEnabled(), QAbstractSpinBox::StepDownEnabled);
}

TEST(TimeCodeSpin, KeysWheelAndArrowButtonsStepByTheCursorRule) {
    struct Case {
        const char* name;
        int cursor;
        std::function<void(TimeCodeSpin&)> trigger;
        double expected;
    };
    // An angle delta of 120 is one notch of an ordinary wheel, so each call should make one step.
    // The event goes straight to the control, without the window system.
    const auto wheel = [](TimeCodeSpin& spin, int delta, Qt::KeyboardModifiers mods) {
        const QPointF at(spin.width() / 2.0, spin.height() / 2.0);
        QWheelEvent event(at, spin.mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, mods,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(&spin, &event);
    };
    // Finds the button through the style, as arrow_shape() does, and clicks its centre. The
    // release follows at once, because a held button would go on stepping.
    const auto arrow = [](TimeCodeSpin& spin, QStyle::SubControl which) {
        QStyleOptionSpinBox opt;
        opt.initFrom(&spin);
        opt.subControls = QStyle::SC_All;
        opt.stepEnabled = spin.stepEnabled();
        opt.buttonSymbols = spin.buttonSymbols();
        opt.frame = true;
        const QRect r = spin.style()->subControlRect(QStyle::CC_SpinBox, &opt, which, &spin);
        // An ASSERT in a lambda ends only the lambda. The test then goes on, and the value check
        // after the trigger fails as well.
        ASSERT_TRUE(r.isValid());
        QTest::mousePress(&spin, Qt::LeftButton, {}, r.center());
        QTest::mouseRelease(&spin, Qt::LeftButton, {}, r.center());
    };
    // Every case starts at 100 s. Up in the minutes adds 60 and gives 160; PageDown in the
    // milliseconds takes ten steps of 0.1 s and gives 99; a wheel notch down in the minutes gives
    // 40.
    const Case cases[] = {
        {"Up in the minutes", 1, [](TimeCodeSpin& s) { QTest::keyClick(&s, Qt::Key_Up); }, 160.0},
        {"Down in the seconds", 4, [](TimeCodeSpin& s) { QTest::keyClick(&s, Qt::Key_Down); },
         99.0},
        {"PageUp in the seconds", 3, [](TimeCodeSpin& s) { QTest::keyClick(&s, Qt::Key_PageUp); },
         110.0},
        {"PageDown in the milliseconds", 8,
         [](TimeCodeSpin& s) { QTest::keyClick(&s, Qt::Key_PageDown); }, 99.0},
        {"wheel up in the milliseconds", 6, [&](TimeCodeSpin& s) { wheel(s, 120, Qt::NoModifier); },
         100.1},
        {"wheel down in the minutes", 0, [&](TimeCodeSpin& s) { wheel(s, -120, Qt::NoModifier); },
         40.0},
        {"up arrow in the seconds", 4, [&](TimeCodeSpin& s) { arrow(s, QStyle::SC_SpinBoxUp); },
         101.0},
        {"down arrow in the minutes", 1, [&](TimeCodeSpin& s) { arrow(s, QStyle::SC_SpinBoxDown); },
         40.0},
    };
    for (const Case& c : cases) {
        Host host(100.0);
        host.spin->lineEdit()->setCursorPosition(c.cursor);
        ASSERT_EQ(host.spin->lineEdit()->cursorPosition(), c.cursor) << c.name;
        c.trigger(*host.spin);
        EXPECT_DOUBLE_EQ(host.spin->value(), c.expected) << c.name;
        EXPECT_EQ(host.spin->magnifier(), nullptr) << c.name << ": stepping opens nothing";
    }
}

TEST(TimeCodeSpin, TypingCommitsAtEveryKeystroke) {
    struct Case {
        double start;
        const char* typed;
        QList<double> values;  // every value committed on the way
        const char* text;
    };
    // A key that leaves the value as it was emits nothing. For 01:30:500 the digit 1 gives 60, the
    // 3 gives 90 and the 5 gives 90.5, while the zeros add no entry. In the last row 754 s is
    // shown as 12:34:000, and typing 0 over the 1 makes it 02:34:000, which is 154 s.
    const Case cases[] = {
        {0.0, "00:75:000", {70.0, 75.0}, "01:15:000"},
        {0.0, "01:30:500", {60.0, 90.0, 90.5}, "01:30:500"},
        // Seconds above 59 carry into the minutes, beyond the maximum they clamp.
        {0.0, "99:99:999", {5400.0, 5940.0, 5999.999}, "99:59:999"},
        {754.0, "0", {154.0}, "02:34:000"},
    };
    for (const Case& c : cases) {
        Host host(c.start);
        QSignalSpy spy(host.spin, &TimeCodeSpin::valueChanged);
        // The mask makes typing overwrite what is there, so the starting position decides which
        // digits are replaced.
        host.spin->lineEdit()->setCursorPosition(0);
        QTest::keyClicks(host.spin->lineEdit(), c.typed);
        // No Return and no focus change: the value is already there.
        EXPECT_EQ(emitted(spy), c.values) << c.typed;
        EXPECT_DOUBLE_EQ(host.spin->value(), c.values.back()) << c.typed;
        EXPECT_EQ(host.spin->lineEdit()->text(), c.text) << c.typed;
    }
}

TEST(TimeCodeSpin, UnreadableTextLeavesTheValueAndCommitFallsBackToIt) {
    Host host(42.0);
    QLineEdit* edit = host.spin->lineEdit();
    // The mask keeps letters out; without it the field takes any text, which must not count.
    edit->setInputMask(QString());
    // With everything selected, the typed letter replaces the whole text and leaves nothing that
    // could be read as a time.
    edit->selectAll();
    QSignalSpy spy(host.spin, &TimeCodeSpin::valueChanged);
    QTest::keyClicks(edit, "x");
    EXPECT_EQ(edit->text(), "x");
    EXPECT_EQ(host.spin->value(), 42.0);
    EXPECT_EQ(spy.count(), 0);

    // The text cannot be read, so commit() keeps 42 and writes it back into the field as
    // 00:42:000. The value did not change, so no signal may follow.
    host.spin->commit();
    EXPECT_EQ(host.spin->value(), 42.0);
    EXPECT_EQ(edit->text(), "00:42:000");
    EXPECT_EQ(spy.count(), 0);
}

TEST(TimeCodeSpin, CommitReadsTheFieldAndRewritesItInNormalForm) {
    struct Case {
        const char* shown;
        double value;
        const char* text;
    };
    // Reading the field carries and clamps: 95.5 s becomes 01:35:500, and 99:99:999 would be
    // 6039.999 s and stops at the maximum. 12:3 is 12 × 60 + 3 = 723 s.
    const Case cases[] = {
        {"00:95:500", 95.5, "01:35:500"},
        {"99:99:999", 5999.999, "99:59:999"},
        {"00:00:000", 0.0, "00:00:000"},
        {"12:3", 723.0, "12:03:000"},  // unfilled mask places read as missing digits
    };
    for (const Case& c : cases) {
        TimeCodeSpin spin(nullptr, 5.0);
        QSignalSpy spy(&spin, &TimeCodeSpin::valueChanged);
        {
            const QSignalBlocker block(spin.lineEdit());  // shown, not typed: no live commit
            spin.lineEdit()->setText(c.shown);
        }
        // The field and the value now disagree on purpose, so the change that follows can only
        // come from commit().
        EXPECT_EQ(spin.value(), 5.0) << c.shown;
        spin.commit();
        EXPECT_DOUBLE_EQ(spin.value(), c.value) << c.shown;
        EXPECT_EQ(spin.lineEdit()->text(), c.text) << c.shown;
        EXPECT_EQ(spy.count(), 1) << c.shown;
        // The field is in normal form by now and reads as the value already held, which is why a
        // repeated commit stays silent.
        spin.commit();
        EXPECT_EQ(spy.count(), 1) << c.shown << ": a second commit changes nothing";
    }
}

TEST(TimeCodeSpin, ValidatesReadableTextAndFixesUpTheRest) {
    TimeCodeSpin spin;
    struct Case {
        QString input;
        QValidator::State state;
        const char* fixed;
    };
    // Unreadable text is Intermediate rather than Invalid, so a validator's user may go on editing
    // it. Empty text reads as 0. The control stands at 0 throughout, and that is what the
    // unreadable rows are fixed up to.
    const Case cases[] = {
        {"01:30:500", QValidator::Acceptable, "01:30:500"},
        {"00:75:000", QValidator::Acceptable, "01:15:000"},
        {"12:3 :   ", QValidator::Acceptable, "12:03:000"},
        {"", QValidator::Acceptable, "00:00:000"},
        {"abc", QValidator::Intermediate, "00:00:000"},
        {"1:2.5", QValidator::Intermediate, "00:00:000"},
    };
    for (const Case& c : cases) {
        QString text = c.input;
        // validate() takes the position by reference and so needs a variable. fixup() then edits
        // `text` in place, and readable text is rewritten too: 00:75:000 turns into 01:15:000.
        int pos = 0;
        EXPECT_EQ(spin.validate(text, pos), c.state) << c.input.toStdString();
        spin.fixup(text);
        EXPECT_EQ(text, c.fixed) << c.input.toStdString();
    }
}

TEST(TimeCodeMagnifier, APressOnTheFieldOpensTheBigEditor) {
    Host host(90.5);
    EXPECT_EQ(host.spin->lineEdit()->cursorPosition(), 0);
    // One press has to do two things: open the pop-up and still reach the small field, whose
    // cursor is checked further down.
    host.press_field();
    QWidget* mag = host.spin->magnifier();
    ASSERT_NE(mag, nullptr);
    EXPECT_TRUE(mag->isVisible());
    EXPECT_TRUE(mag->isWindow());
    EXPECT_EQ(mag->windowType(), Qt::Popup);
    EXPECT_TRUE(mag->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_FALSE(mag->testAttribute(Qt::WA_TranslucentBackground));
    // The press went on to the small field and put its cursor where it landed.
    EXPECT_GT(host.spin->lineEdit()->cursorPosition(), 0);

    QLineEdit* big = host.spin->magnifier_edit();
    ASSERT_NE(big, nullptr);
    EXPECT_TRUE(mag->isAncestorOf(big));
    EXPECT_EQ(big->text(), "01:30:500");
    // Everything is selected on opening, so a user can type a new time at once. The tests below
    // rely on this when they type without placing the cursor first.
    EXPECT_EQ(big->selectedText(), "01:30:500");
    EXPECT_TRUE(big->inputMask().startsWith("99:99:999"));
    EXPECT_EQ(big->alignment(), Qt::AlignCenter);
    EXPECT_EQ(QApplication::focusWidget(), big);
    // The sizes grow with the control's font but never start from less than 11 points: a 9 point
    // font gives f = 11, a big font of 55 points and a height of 99. A font set in pixels reports
    // a point size of -1 and ends at 11 too.
    const double f = std::max(11.0, host.spin->font().pointSizeF());
    EXPECT_TRUE(big->font().bold());
    EXPECT_DOUBLE_EQ(big->font().pointSizeF(), f * 5.0);
    EXPECT_EQ(big->height(), static_cast<int>(f * 9.0));
    EXPECT_GE(big->width(), big->fontMetrics().horizontalAdvance(big->text()))
        << "the digits fit the big field";

    QStringList labels;
    for (const QLabel* label : mag->findChildren<QLabel*>()) {
        labels << label->text();
        // A label narrower than its size hint would have its text cut off.
        EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();
    }
    EXPECT_EQ(labels, QStringList({"分", "秒", "毫秒", "回车或点外面确认 · Esc 取消"}));
    const QList<QPushButton*> buttons = mag->findChildren<QPushButton*>();
    ASSERT_EQ(buttons.size(), 1);
    EXPECT_EQ(buttons[0]->text(), "确定");
    EXPECT_EQ(buttons[0]->cursor().shape(), Qt::PointingHandCursor);
    const QFrame* card = mag->findChild<QFrame*>("magCard");
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->geometry(), mag->rect()) << "the card fills the window without margins";

    // The marks sit under their parts of the big field: minutes left of seconds left of ms.
    const QList<QLabel*> marks = mag->findChildren<QLabel*>();
    // The first three labels are the marks for minutes, seconds and milliseconds, in the order
    // that the list of texts above has just confirmed.
    EXPECT_LT(marks[0]->geometry().center().x(), marks[1]->geometry().center().x());
    EXPECT_LT(marks[1]->geometry().center().x(), marks[2]->geometry().center().x());
    EXPECT_GT(marks[0]->y(), big->geometry().bottom());

    // A second press brings the same window forward; a control never has two.
    host.press_field();
    EXPECT_EQ(host.spin->magnifier(), mag);
    // Counts visible pop-ups over the whole application. Asking the control alone would miss a
    // second window that it no longer points to.
    int popups = 0;
    for (const QWidget* w : QApplication::topLevelWidgets()) {
        popups += (w->windowType() == Qt::Popup && w->isVisible()) ? 1 : 0;
    }
    EXPECT_EQ(popups, 1);
}

TEST(TimeCodeMagnifier, FinishesTheWayTheUserMeans) {
    // Ways for the pop-up to end. Only Escape throws the typed text away; each of the others
    // commits it.
    enum class Way { Return, Confirm, Escape, Hide, ClickOutside };
    struct Case {
        const char* name;
        Way way;
        double value;
        bool stays_open;
    };
    const Case cases[] = {
        {"Return commits and closes", Way::Return, 42.0, false},
        {"确定 commits and closes", Way::Confirm, 42.0, false},
        {"Escape closes without a commit", Way::Escape, 10.0, false},
        {"hiding the window commits and closes", Way::Hide, 42.0, false},
        {"a click outside commits and closes", Way::ClickOutside, 42.0, false},
    };
    for (const Case& c : cases) {
        Host host(10.0);
        // A known place makes the outside click predictable: the host window's point (5, 5) then
        // lies at (65, 91), above and to the left of the control at (100, 100).
        host.place_control_at(QPoint(100, 100));
        host.press_field();
        // A QPointer, so that the end of the loop can tell a deleted window from one that is
        // merely hidden.
        const QPointer<QWidget> mag = host.spin->magnifier();
        QLineEdit* big = host.spin->magnifier_edit();
        ASSERT_NE(mag, nullptr) << c.name;
        ASSERT_NE(big, nullptr) << c.name;
        QSignalSpy spy(host.spin, &TimeCodeSpin::valueChanged);
        QTest::keyClicks(big, "00:42:000");
        EXPECT_EQ(big->text(), "00:42:000") << c.name;
        EXPECT_EQ(host.spin->value(), 10.0) << c.name << ": typing in the big field is no commit";

        switch (c.way) {
            case Way::Return:
                QTest::keyClick(big, Qt::Key_Return);
                break;
            case Way::Confirm:
                QTest::mouseClick(mag->findChild<QPushButton*>(), Qt::LeftButton);
                break;
            case Way::Escape:
                QTest::keyClick(big, Qt::Key_Escape);
                break;
            case Way::Hide:
                // Hides the window directly, without a key or a button. The commit therefore has
                // to hang on the hiding itself.
                mag->hide();
                break;
            case Way::ClickOutside:
                // Through the window system, as a real click on the host window arrives.
                QTest::mouseClick(host.window.windowHandle(), Qt::LeftButton, {}, QPoint(5, 5));
                break;
        }
        EXPECT_DOUBLE_EQ(host.spin->value(), c.value) << c.name;
        EXPECT_EQ(host.spin->lineEdit()->text(), fmt_timecode(c.value)) << c.name;
        // Escape leaves the value at 10 and emits nothing. The other ways give 42 with exactly one
        // signal, even though closing passes through more than one event.
        EXPECT_EQ(spy.count(), c.value == 10.0 ? 0 : 1) << c.name;
        if (c.stays_open) {
            EXPECT_EQ(host.spin->magnifier(), mag.data()) << c.name;
            EXPECT_EQ(host.spin->magnifier_edit(), big) << c.name;
            EXPECT_TRUE(mag->isVisible()) << c.name;
        } else {
            EXPECT_EQ(host.spin->magnifier(), nullptr) << c.name;
            EXPECT_EQ(host.spin->magnifier_edit(), nullptr) << c.name;
        }
        // Each window is used once: a closed one is deleted.
        flush_deletes();
        EXPECT_EQ(mag != nullptr, c.stays_open) << c.name;
    }
}

// Return keeps 20 and closes the pop-up. The pop-up opened next starts from that 20, so Escape
// falls back to it and not to the 10 at the beginning.
TEST(TimeCodeMagnifier, EscapeDropsOnlyWhatWasTypedSinceTheLastReturn) {
    Host host(10.0);
    host.press_field();
    QLineEdit* big = host.spin->magnifier_edit();
    ASSERT_NE(big, nullptr);
    QTest::keyClicks(big, "00:20:000");
    QTest::keyClick(big, Qt::Key_Return);
    EXPECT_EQ(host.spin->value(), 20.0);
    EXPECT_EQ(host.spin->magnifier(), nullptr);
    host.press_field();
    // The first editor belonged to the closed window, so its pointer must be fetched again after
    // the second press.
    big = host.spin->magnifier_edit();
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(big->text(), "00:20:000") << "it opens on what Return kept";
    QTest::keyClicks(big, "00:45:000");
    QTest::keyClick(big, Qt::Key_Escape);
    EXPECT_EQ(host.spin->magnifier(), nullptr);
    EXPECT_EQ(host.spin->value(), 20.0);
    EXPECT_EQ(host.spin->lineEdit()->text(), "00:20:000");

    // The key is consumed, so the pop-up's own Escape handling never sees it.
    host.press_field();
    QWidget* mag = host.spin->magnifier();
    ASSERT_NE(mag, nullptr);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Calls the filter directly because only its return value tells whether the key was consumed.
    // It must close the magnifier as well.
    EXPECT_TRUE(host.spin->eventFilter(mag, &escape));
    EXPECT_EQ(host.spin->magnifier(), nullptr);
    QKeyEvent other(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
    EXPECT_FALSE(host.spin->eventFilter(mag, &other)) << "a closed magnifier filters nothing";
}

TEST(TimeCodeMagnifier, TheLateHideOfAClosedWindowCommitsNothing) {
    Host host(10.0);
    host.press_field();
    const QPointer<QWidget> mag = host.spin->magnifier();
    ASSERT_NE(mag, nullptr);
    QTest::keyClicks(host.spin->magnifier_edit(), "00:20:000");
    // The spy is set up after the typing, so it records just the commit from the button and the
    // later setValue().
    QSignalSpy spy(host.spin, &TimeCodeSpin::valueChanged);
    QTest::mouseClick(mag->findChild<QPushButton*>(), Qt::LeftButton);
    EXPECT_EQ(host.spin->value(), 20.0);
    ASSERT_NE(mag, nullptr) << "deleted later, not inside its own click";

    // Something else sets the value before the dying window goes; its hide must not bring
    // the magnifier's text back, nor must a second close.
    host.spin->setValue(3.0);
    mag->hide();
    // The button has already closed the magnifier, so this finds none to close. Despite the `true`
    // it must leave the 3 alone.
    host.spin->hide_magnifier(true);
    flush_deletes();
    EXPECT_EQ(mag, nullptr);
    EXPECT_EQ(host.spin->value(), 3.0);
    EXPECT_EQ(emitted(spy), QList<double>({20.0, 3.0}));
}

TEST(TimeCodeMagnifier, AWindowDestroyedElsewhereIsForgottenAndBuiltAgain) {
    Host host(10.0);
    host.press_field();
    // Deletes the window behind the control's back. The control must then give null for the window
    // and for the editor inside it, or it would hand out pointers to deleted objects.
    delete host.spin->magnifier();
    EXPECT_EQ(host.spin->magnifier(), nullptr);
    EXPECT_EQ(host.spin->magnifier_edit(), nullptr);
    host.press_field();
    ASSERT_NE(host.spin->magnifier(), nullptr);
    EXPECT_TRUE(host.spin->magnifier()->isVisible());
    EXPECT_EQ(host.spin->magnifier_edit()->text(), "00:10:000");
}

TEST(TimeCodeMagnifier, GoesAwayWithItsControl) {
    QPointer<QWidget> mag;
    {
        Host host(10.0);
        host.press_field();
        mag = host.spin->magnifier();
        ASSERT_NE(mag, nullptr);
    }
    // There is no flush_deletes() before this check: the open window must be gone as soon as the
    // control is, without waiting for an event loop.
    EXPECT_EQ(mag, nullptr);
}

TEST(TimeCodeMagnifier, ADisabledControlOpensNothingAndKeepsItsValue) {
    Host host(30.0);
    host.spin->setEnabled(false);
    QSignalSpy spy(host.spin, &TimeCodeSpin::valueChanged);
    host.press_field();
    EXPECT_EQ(host.spin->magnifier(), nullptr);
    // The same press handed straight to the filter, past the toolkit's own checks.
    QLineEdit* field = host.spin->lineEdit();
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), field->mapToGlobal(QPointF(5, 5)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // False means that the filter did not consume the press. A disabled control has to turn the
    // request down itself, not just rely on the toolkit to hold the event back.
    EXPECT_FALSE(host.spin->eventFilter(field, &press));
    EXPECT_EQ(host.spin->magnifier(), nullptr);

    field->setCursorPosition(0);
    // Neither typing into the inner field nor a step key may get through while the control is
    // disabled, so value, text and signal count all stay as they were.
    QTest::keyClicks(field, "05:00:000");
    QTest::keyClick(host.spin, Qt::Key_Up);
    EXPECT_EQ(host.spin->value(), 30.0);
    EXPECT_EQ(field->text(), "00:30:000");
    EXPECT_EQ(spy.count(), 0);

    // Unlocked, the same press opens it.
    host.spin->setEnabled(true);
    host.press_field();
    EXPECT_NE(host.spin->magnifier(), nullptr);
}

TEST(TimeCodeMagnifier, PlacementKeepsTheWindowOnTheScreen) {
    const QSize window(300, 150);
    const QSize control(112, 30);
    struct Case {
        const char* name;
        QRect screen;
        QPoint control_at;
        QPoint expected;
    };
    // The pop-up is centred under the control with a gap of 8: x = 300 + 56 - 150 = 206 and y =
    // 300 + 30 + 8 = 338. It also keeps 8 px from the screen's edges, so x = 6 becomes 8. At 604
    // its bottom is 642 + 150 = 792, just inside; at 605 it goes above, to 605 - 8 - 150 = 447.
    // With no room either way it goes beside, at x = 100 + 112 + 8 = 220, or on the left at 800 -
    // 8 - 300 = 492.
    const Case cases[] = {
        {"centred below", {0, 0, 800, 800}, {300, 300}, {206, 338}},
        {"near the left edge", {0, 0, 800, 800}, {100, 100}, {8, 138}},
        {"near the bottom: above", {0, 0, 800, 800}, {300, 700}, {206, 542}},
        {"just fits below", {0, 0, 800, 800}, {300, 604}, {206, 642}},
        {"one pixel short: above", {0, 0, 800, 800}, {300, 605}, {206, 447}},
        {"near the right edge", {0, 0, 800, 800}, {750, 300}, {492, 338}},
        {"bottom-right corner", {0, 0, 800, 800}, {700, 760}, {492, 602}},
        {"no room above or below: right of it", {0, 0, 1000, 200}, {100, 20}, {220, 8}},
        {"beside, level with it", {0, 0, 1000, 250}, {100, 80}, {220, 20}},
        {"beside, on the left at the right edge", {0, 0, 1000, 200}, {800, 20}, {492, 8}},
        {"beside on a screen left of the primary", {-1000, 0, 1000, 200}, {-900, 20}, {-780, 8}},
        {"screen left of the primary", {-1920, 0, 1920, 1080}, {-1000, 500}, {-1094, 538}},
        {"its left edge", {-1920, 0, 1920, 1080}, {-1915, 500}, {-1912, 538}},
        {"screen below another", {0, 1080, 1920, 1080}, {900, 2100}, {806, 1942}},
        {"screen below another, room below", {0, 1080, 1920, 1080}, {900, 1200}, {806, 1238}},
        {"wider than the screen", {0, 0, 200, 800}, {40, 100}, {8, 138}},
    };
    for (const Case& c : cases) {
        const QPoint at =
            TimeCodeSpin::magnifier_pos(QRect(c.control_at, control), window, c.screen);
        EXPECT_EQ(at, c.expected) << c.name;
        EXPECT_FALSE(QRect(at, window).intersects(QRect(c.control_at, control)))
            << c.name << ": the window never hides the field it edits";
    }

    // A screen with no room on any side: the roomier side, pushed onto the screen. Below has
    // 142 px against 12 above, so the window sits as low as the screen lets it.
    EXPECT_EQ(TimeCodeSpin::magnifier_pos(QRect({100, 20}, control), window, {0, 0, 400, 200}),
              QPoint(8, 42));
    // The opposite case: 132 px above against 22 below. Above would put y at 140 - 8 - 150 = -18,
    // which is pushed back to the 8 px margin at the top.
    EXPECT_EQ(TimeCodeSpin::magnifier_pos(QRect({100, 140}, control), window, {0, 0, 400, 200}),
              QPoint(8, 8));
}

TEST(TimeCodeMagnifier, OpensBelowOrAboveTheControlAndInsideTheScreen) {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // Uses x + width because QRect::right() and bottom() are one less than the true edge, which
    // would put the expected insets off by a pixel.
    const int right = screen.x() + screen.width();
    const int bottom = screen.y() + screen.height();
    enum class Side { Below, Above };
    enum class Across { Centred, RightInset, LeftInset };
    struct Case {
        const char* name;
        QPoint control_at;
        Side side;
        Across across;
    };
    // 56 is half the control's width of 112, so the first two cases are centred on the screen. At
    // right - 120 the control ends 8 px before the edge, too close for a wider pop-up to stay
    // centred.
    const Case cases[] = {
        {"middle of the screen",
         {screen.center().x() - 56, screen.y() + 80},
         Side::Below,
         Across::Centred},
        {"near the bottom", {screen.center().x() - 56, bottom - 60}, Side::Above, Across::Centred},
        {"near the right edge", {right - 120, screen.y() + 80}, Side::Below, Across::RightInset},
        {"bottom-left corner", {screen.x() + 2, bottom - 40}, Side::Above, Across::LeftInset},
    };
    for (const Case& c : cases) {
        Host host(10.0);
        host.place_control_at(c.control_at);
        const QRect control = host.control_global();
        // The expected positions only hold if the window system put the control exactly where it
        // was asked to, so a different place ends the test here.
        ASSERT_EQ(control.topLeft(), c.control_at) << c.name;
        host.press_field();
        const QWidget* mag = host.spin->magnifier();
        ASSERT_NE(mag, nullptr) << c.name;
        const QRect g = mag->geometry();
        if (c.side == Side::Below) {
            EXPECT_EQ(g.y(), control.y() + control.height() + 8) << c.name;
        } else {
            EXPECT_EQ(g.y() + g.height() + 8, control.y()) << c.name;
        }
        switch (c.across) {
            case Across::Centred:
                // Both widths are halved separately in whole numbers. Halving their difference
                // could land one pixel away when a width is odd.
                EXPECT_EQ(g.x(), control.x() + control.width() / 2 - g.width() / 2) << c.name;
                break;
            case Across::RightInset:
                EXPECT_EQ(g.x() + g.width(), right - 8) << c.name;
                break;
            case Across::LeftInset:
                EXPECT_EQ(g.x(), screen.x() + 8) << c.name;
                break;
        }
        EXPECT_TRUE(screen.contains(g)) << c.name;
    }
}

TEST(TimeCodeMagnifier, ScreenshotOfTheOpenMagnifierBesideItsControl) {
    Host host(90.5);
    host.place_control_at(QPoint(260, 120));
    host.press_field();
    QWidget* mag = host.spin->magnifier();
    ASSERT_NE(mag, nullptr);
    // Two windows: paint both where they are on the screen, on a plain backdrop.
    const QRect frame = host.window.geometry();
    // The smallest rectangle that holds both windows, with 16 px of backdrop on each side.
    // Subtracting its top-left corner below turns screen positions into positions in the image.
    const QRect area = frame.united(mag->geometry()).adjusted(-16, -16, 16, 16);
    QImage shot(area.size(), QImage::Format_ARGB32);
    shot.fill(QColor("#e5e7eb"));
    QPainter painter(&shot);
    painter.drawPixmap(frame.topLeft() - area.topLeft(), host.window.grab());
    painter.drawPixmap(mag->geometry().topLeft() - area.topLeft(), mag->grab());
    // The painter must let go of the image before it is saved.
    painter.end();
    QDir().mkpath(TORVIX_BUILD_DIR "/screens");
    // Checks just that the picture could be written; how it looks is left to a person.
    EXPECT_TRUE(shot.save(TORVIX_BUILD_DIR "/screens/timecode_magnifier.png"));
}

namespace {

// Every interface reachable from the application's, depth first, as a screen reader walks them.
void walk(QAccessibleInterface* iface, QList<QAccessibleInterface*>& out, int depth = 0) {
    // A child may come back as null. The depth limit of 30 ends the walk even if the tree should
    // loop back on itself.
    if (iface == nullptr || depth > 30) {
        return;
    }
    out << iface;
    for (int i = 0; i < iface->childCount(); ++i) {
        walk(iface->child(i), out, depth + 1);
    }
}

}  // namespace

TEST(TimeCodeMagnifier, TheOpenMagnifierAndItsButtonAreOnTheAccessibilityTree) {
    Host host(90.5);
    host.press_field();
    QWidget* mag = host.spin->magnifier();
    ASSERT_NE(mag, nullptr);
    QList<QAccessibleInterface*> all;
    walk(QAccessible::queryAccessibleInterface(qApp), all);
    // Looks an interface up by the widget it stands for. A null result means that the widget
    // exists but cannot be reached from the application by walking down.
    const auto found = [&](QObject* object) -> QAccessibleInterface* {
        for (QAccessibleInterface* iface : all) {
            if (iface->object() == object) {
                return iface;
            }
        }
        return nullptr;
    };
    QAccessibleInterface* window = found(mag);
    QAccessibleInterface* field = found(host.spin->magnifier_edit());
    QAccessibleInterface* ok = found(mag->findChild<QPushButton*>());
    ASSERT_NE(window, nullptr) << "the magnifier is reached from the application";
    ASSERT_NE(field, nullptr);
    ASSERT_NE(ok, nullptr);
    EXPECT_FALSE(window->text(QAccessible::Name).isEmpty());
    EXPECT_EQ(window->role(), QAccessible::Dialog);
    EXPECT_FALSE(field->text(QAccessible::Name).isEmpty()) << "the big field says what it is";
    EXPECT_EQ(ok->text(QAccessible::Name), "确定");
    EXPECT_EQ(ok->role(), QAccessible::Button);
    // The way back up agrees with the way down.
    QAccessibleInterface* app = QAccessible::queryAccessibleInterface(qApp);
    // An assistive tool can start at the window and ask for its parent, so parent(),
    // indexOfChild() and child() have to agree with each other.
    EXPECT_EQ(window->parent(), app);
    EXPECT_GE(app->indexOfChild(window), 0);
    EXPECT_EQ(app->child(app->indexOfChild(window)), window);
    // Copied now because the interface goes away with the window, while the last check still needs
    // the name.
    const QString name = window->text(QAccessible::Name);
    // A press on the button through its accessible action, as UI automation presses it.
    ASSERT_NE(ok->actionInterface(), nullptr);
    // The new text makes the accessible press provable: the value can only become 7 if the
    // button's action really commits.
    QTest::keyClicks(host.spin->magnifier_edit(), "00:07:000");
    ok->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // The press is animated, as a click by a key would be.
    EXPECT_TRUE(QTest::qWaitFor([&] { return host.spin->magnifier() == nullptr; }));
    EXPECT_DOUBLE_EQ(host.spin->value(), 7.0);

    // Once closed it is gone from the tree.
    flush_deletes();
    // The old list still points to interfaces of the deleted window, so it is dropped and the tree
    // is walked afresh.
    all.clear();
    walk(QAccessible::queryAccessibleInterface(qApp), all);
    for (QAccessibleInterface* iface : all) {
        // Compares names rather than pointers, since `window` may no longer be used at this point.
        EXPECT_NE(iface->text(QAccessible::Name), name);
    }
}
