/*
 * Checks where a tooltip pop-up is placed and when an event filter shows or hides it. Placement is
 * computed from cursor, pop-up size and screen area alone, so it is tested with plain numbers. The
 * filter is not installed anywhere: the tests hand it events directly, and its return value tells
 * whether it consumed the event (true) or left it to the receiver (false).
 */
#include "app/tip_filter.h"
#include "support/qt_print.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

using namespace torvix;

TEST(TipPopup, StaysOnTheScreenNearItsEdges) {
    const QRect area(0, 0, 1600, 1000);
    const QSize size(200, 40);
    struct Case {
        QPoint cursor;
        QPoint expected;
    };
    // QRect::right() is left + width - 1, here 1599, so the right-hand limit is 1599 - 200 = 1399.
    // Below the cursor means y + 18. At y = 960 that would end at 978 + 40 = 1018, past the
    // screen, so the pop-up goes above instead: 960 - 10 - 40 = 910.
    const Case cases[] = {
        {{100, 100}, {100, 118}},    // below the cursor
        {{100, 960}, {100, 910}},    // near the bottom: above it
        {{1550, 100}, {1399, 118}},  // near the right edge: shifted left
        {{-50, -50}, {0, 0}},        // off the top-left corner: clamped
        {{1590, 990}, {1399, 940}},  // bottom-right corner
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TipPopup::popup_position(c.cursor, size, area), c.expected)
            << c.cursor.x() << "," << c.cursor.y();
    }
    // A screen that does not start at 0 (a second monitor on the left).
    EXPECT_EQ(TipPopup::popup_position({-1900, 500}, size, QRect(-1920, 0, 1920, 1080)),
              QPoint(-1900, 518));
}

TEST(TipFilter, ShowsWidgetTooltipsItselfAndHidesOnInput) {
    TipFilter filter;
    QPushButton button("x");
    button.setToolTip("把任务恢复为「排队」状态");
    button.show();
    QHelpEvent tip(QEvent::ToolTip, QPoint(5, 5), button.mapToGlobal(QPoint(5, 5)));
    EXPECT_TRUE(filter.eventFilter(&button, &tip));
    EXPECT_TRUE(filter.popup()->isVisible());
    EXPECT_EQ(filter.popup()->text(), "把任务恢复为「排队」状态");
    EXPECT_EQ(filter.target(), &button);

    for (const QEvent::Type type : {QEvent::KeyPress, QEvent::MouseButtonPress, QEvent::Wheel,
                                    QEvent::ApplicationDeactivate}) {
        filter.eventFilter(&button, &tip);
        ASSERT_TRUE(filter.popup()->isVisible());
        // A bare QEvent has a type but no key or mouse data, so the filter has to decide by type()
        // here. It returns false so that the button still gets the input that hid the tip.
        QEvent hide(type);
        EXPECT_FALSE(filter.eventFilter(&button, &hide));
        EXPECT_FALSE(filter.popup()->isVisible()) << type;
        EXPECT_EQ(filter.target(), nullptr);
    }
}

TEST(TipFilter, LeavesWidgetsWithoutTextAndItemViewsToTheToolkit) {
    TipFilter filter;
    QPushButton plain("x");
    QHelpEvent tip(QEvent::ToolTip, QPoint(1, 1), QPoint(1, 1));
    EXPECT_FALSE(filter.eventFilter(&plain, &tip));
    EXPECT_FALSE(filter.popup()->isVisible());

    QTableWidget table(1, 1);
    auto* item = new QTableWidgetItem("a");
    item->setToolTip("item tip");
    table.setItem(0, 0, item);
    // The view's viewport has no tooltip of its own; the text sits in the item's data, which the
    // view looks up itself once the event is let through.
    EXPECT_FALSE(filter.eventFilter(table.viewport(), &tip));
    QObject not_a_widget;
    EXPECT_FALSE(filter.eventFilter(&not_a_widget, &tip));
}

TEST(TipFilter, ATargetThatGoesAwayHidesThePopupOnTheNextMove) {
    TipFilter filter;
    auto* button = new QPushButton("x");
    button->setToolTip("tip");
    button->show();
    QHelpEvent tip(QEvent::ToolTip, QPoint(5, 5), button->mapToGlobal(QPoint(5, 5)));
    ASSERT_TRUE(filter.eventFilter(button, &tip));
    delete button;
    QMouseEvent move(QEvent::MouseMove, QPointF(1, 1), QPointF(1, 1), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    // The move goes to an unrelated object, so hiding must not depend on the deleted button
    // receiving anything.
    QObject other;
    EXPECT_FALSE(filter.eventFilter(&other, &move));
    EXPECT_FALSE(filter.popup()->isVisible());
}
