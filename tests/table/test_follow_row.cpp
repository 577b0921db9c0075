// A running batch shows the row it works on without taking the table from the user: the view
// scrolls only while the user is not working in it, and never touches the selection.
#include "table/user_activity.h"
#include "table_fixture.h"

#include <QMenu>
#include <QScrollBar>
#include <QTest>

namespace torvix {
namespace {

// Sixty rows are enough to put row 50 below the first screenful. The clock is a plain number, so
// the cases can let seconds pass without sleeping.
struct FollowRow : test::TableFixture {
    qint64 now_ms = 100000;

    FollowRow() {
        QStringList names;
        for (int i = 0; i < 60; ++i) {
            // Zero-padded to two digits, v00 to v59, so the number in a name is also its row in
            // the order added.
            names << QStringLiteral("v%1.mp4").arg(i, 2, 10, QLatin1Char('0'));
        }
        add(names);
        // The lambda reads the member at each call, so a later change to now_ms is seen at once.
        ctl->activity()->set_clock([this] { return now_ms; });
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    // The whole name cell must lie inside the viewport; a row cut off at the edge counts as out of
    // sight.
    bool row_in_sight(int row) const {
        return table->viewport()->rect().contains(
            table->visualRect(table->model()->index(row, COL_NAME)));
    }
    int scroll() const { return table->verticalScrollBar()->value(); }
    void click(int row, Qt::KeyboardModifiers mods = {}) {
        QTest::mouseClick(table->viewport(), Qt::LeftButton, mods, centre(row, COL_NAME));
    }
};

TEST_F(FollowRow, ScrollsToAnOutOfSightRowOnlyWhileTheUserLeavesTheTableAlone) {
    click(1);
    click(3, Qt::ControlModifier);
    ASSERT_EQ(selected_names(), (QStringList{"v01", "v03"}));
    ASSERT_EQ(table->currentIndex().row(), 3);
    // Row 50 has to start out of sight, or the cases that expect no scrolling would fail for the
    // wrong reason.
    ASSERT_FALSE(row_in_sight(50));

    struct Case {
        const char* name;
        std::function<void()> before;  // what the user is doing
        std::function<void()> after;
        bool scrolls;
    };
    QMenu menu;
    menu.addAction(QStringLiteral("上移"));
    // Viewport coordinates taken with the view at the top. They stay right because the loop
    // scrolls back to 0 before each case.
    const QPoint row5 = centre(5, COL_NAME);
    // The cases run in order on one clock that only moves forward. The first relies on the two
    // clicks above, with no time passed since. The key cases pin the limit: 2900 ms is still too
    // soon, 3000 ms is enough.
    const QList<Case> cases{
        {"just clicked", [] {}, [] {}, false},
        {"a second after a key",
         [&] {
             QTest::keyClick(table, Qt::Key_Down, Qt::ControlModifier);
             now_ms += 1000;
         },
         [] {}, false},
        {"2.9 s after a key",
         [&] {
             QTest::keyClick(table, Qt::Key_Up, Qt::ControlModifier);
             now_ms += 2900;
         },
         [] {}, false},
        {"a button held down for a while",
         [&] {
             QTest::mousePress(table->viewport(), Qt::LeftButton, Qt::ControlModifier, row5);
             // Far beyond 3 s, so only the button still being down can hold the view.
             now_ms += 10000;
         },
         [&] { QTest::mouseRelease(table->viewport(), Qt::LeftButton, Qt::ControlModifier, row5); },
         false},
        {"a menu open for a while",
         [&] {
             menu.popup(QPoint(10, 10));
             now_ms += 10000;
         },
         [&] { menu.close(); }, false},
        {"3 s after a key",
         [&] {
             QTest::keyClick(table, Qt::Key_Up, Qt::ControlModifier);
             now_ms += 3000;
         },
         [] {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        table->verticalScrollBar()->setValue(0);
        c.before();
        // Taken after before(), since the user's own key or click may change the selection or the
        // current row; only what follow_row does is compared.
        const QList<int> rows = ctl->selected_rows();
        const QModelIndex cur = table->currentIndex();
        ctl->follow_row(50);
        EXPECT_EQ(row_in_sight(50), c.scrolls);
        EXPECT_EQ(ctl->selected_rows(), rows) << "the selection is the user's";
        EXPECT_EQ(table->currentIndex(), cur) << "so is the current row";
        // Ends a held button or an open menu, which would otherwise still block scrolling in the
        // next case.
        c.after();
    }

    // A row already in sight leaves the view where it is.
    now_ms += 10000;
    // The last case left the view scrolled down to row 50.
    table->verticalScrollBar()->setValue(0);
    ctl->follow_row(2);
    EXPECT_EQ(scroll(), 0);
}

}  // namespace
}  // namespace torvix
