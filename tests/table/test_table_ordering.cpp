// Reordering the task list: drops with insertion semantics, moves, menu sorts and header sorts.
#include "support/qt_print.h"
#include "support/under_wine.h"
#include "table/ordering.h"
#include "table_fixture.h"

#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QPointer>
#include <QRandomGenerator>
#include <QTest>
#include <functional>

namespace torvix {
namespace {

using test::TableFixture;

std::vector<int> ids_of(const char* letters) {
    std::vector<int> out;
    for (const char* c = letters; *c != '\0'; ++c) {
        out.push_back(*c - 'A');
    }
    return out;
}

TEST(Ordering, InsertionSemanticsForEveryDropOfBAndD) {
    // A B C D E with B and D dragged; target rows 0..5.
    const struct {
        int target;
        const char* want;  // "" for no change
    } cases[] = {
        {4, "ACBDE"},  // upper half of E
        {5, "ACEBD"},  // lower half of E, or below the rows
        {0, "BDACE"},  // upper half of A
        {2, "ABDCE"},  // lower half of B (before C)
        {1, ""},       // upper half of B
        {3, ""},       // upper half of D
    };
    for (const auto& c : cases) {
        const auto order = reorder_insert(5, {1, 3}, c.target);
        if (*c.want == '\0') {
            EXPECT_FALSE(order.has_value()) << c.target;
        } else {
            ASSERT_TRUE(order.has_value()) << c.target;
            EXPECT_EQ(*order, ids_of(c.want)) << c.target;
        }
    }
    // The lower half of a dragged row whose next row is not dragged "succeeds" unchanged.
    EXPECT_EQ(*reorder_insert(5, {1}, 2), ids_of("ABCDE"));
}

TEST(Ordering, MovesByOneAsABlockAndToEitherEnd) {
    const struct {
        std::vector<int> selected;
        MoveWhere where;
        const char* want;
    } cases[] = {
        {{0, 2, 3}, MoveWhere::Up, "ACDBE"}, {{3, 4}, MoveWhere::Down, "ABCDE"},
        {{0, 1}, MoveWhere::Up, "ABCDE"},    {{1, 3}, MoveWhere::Down, "ACBED"},
        {{2, 4}, MoveWhere::Top, "CEABD"},   {{2, 4}, MoveWhere::Bottom, "ABDCE"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(move_order(5, c.selected, c.where), ids_of(c.want)) << c.want;
    }
}

TEST(Ordering, StableInBothDirections) {
    const std::vector<int> keys{2, 1, 2, 1};
    EXPECT_EQ(stable_order(keys, false), (std::vector<int>{1, 3, 0, 2}));
    EXPECT_EQ(stable_order(keys, true), (std::vector<int>{0, 2, 1, 3}));
}

struct DropFixture : TableFixture {
    QStringList ids;
    DropFixture() {
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        ids = add({"A.mp4", "B.mp4", "C.mp4", "D.mp4", "E.mp4"});
    }
    // A press on the name cell of each row to drag: the drag set is the selection at the press.
    void drag_rows(const QList<int>& rows) {
        select(rows);
        QTest::mousePress(table->viewport(), Qt::LeftButton, Qt::ControlModifier,
                          centre(rows.front(), 0));
        QTest::mouseRelease(table->viewport(), Qt::LeftButton, Qt::ControlModifier,
                            centre(rows.front(), 0));
        select(rows);
    }
    bool drop_at(QPoint pos, const QString& payload = QStringLiteral("reorder")) {
        // The sequence a real drag delivers: enter, move, drop.
        QMimeData mime;
        mime.setText(payload);
        QDragEnterEvent enter(pos, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(table->viewport(), &enter);
        QDragMoveEvent move(pos, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(table->viewport(), &move);
        if (payload == u"reorder" && !(enter.isAccepted() && move.isAccepted())) {
            ADD_FAILURE() << "the table must take its own drags";
        }
        QDropEvent drop(QPointF(pos), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(table->viewport(), &drop);
        return drop.isAccepted();
    }
    QPoint upper(int row) const {
        const QRect r = table->visualRect(table->model()->index(row, 0));
        return {r.center().x(), r.top() + 5};
    }
    QPoint lower(int row) const {
        const QRect r = table->visualRect(table->model()->index(row, 0));
        return {r.center().x(), r.bottom() - 5};
    }
};

TEST_F(DropFixture, DropsOfBAndDAtEveryPositionThroughRealDropEvents) {
    const int below = table->visualRect(table->model()->index(4, 0)).bottom() + 30;
    const struct {
        QPoint (DropFixture::*where)(int) const;
        int row;
        const char* want;
    } cases[] = {
        {&DropFixture::upper, 4, "ACBDE"}, {&DropFixture::lower, 4, "ACEBD"},
        {&DropFixture::upper, 0, "BDACE"}, {&DropFixture::lower, 1, "ABDCE"},
        {&DropFixture::upper, 1, "ABCDE"}, {&DropFixture::upper, 3, "ABCDE"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.want);
        // Each case starts from A B C D E again.
        tasks.set_order({});
        ids = add({"A.mp4", "B.mp4", "C.mp4", "D.mp4", "E.mp4"});
        ctl->default_sort_by_name();  // a header sort that the drop must clear
        toasts.clear();
        drag_rows({1, 3});
        const bool changed = std::string(c.want) != "ABCDE";
        EXPECT_EQ(drop_at((this->*c.where)(c.row)), changed);
        EXPECT_EQ(names().join(""), c.want);
        if (changed) {
            EXPECT_EQ(toasts, QStringList{"已调整压缩顺序（下一条按新顺序压）"});
            EXPECT_EQ(glyphs(), QStringList({"⇅", "⇅", "⇅", "⇅", "⇅", "⇅", ""}));
            EXPECT_EQ(selected_names(), QStringList({"B", "D"}));
            EXPECT_EQ(*ctl->test_seam().anchor_row, names().indexOf("B"));
        } else {
            EXPECT_TRUE(toasts.isEmpty());
        }
    }
    // Below the last row: the end of the list.
    tasks.set_order({});
    add({"A.mp4", "B.mp4", "C.mp4", "D.mp4", "E.mp4"});
    drag_rows({1, 3});
    EXPECT_TRUE(drop_at({50, below}));
    EXPECT_EQ(names().join(""), "ACEBD");
}

TEST_F(DropFixture, AnEncodingRowRefusesTheDropAndForeignPayloadsAreIgnored) {
    task("B").status = TaskStatus::Encoding;
    drag_rows({1, 3});
    EXPECT_FALSE(drop_at(lower(4)));
    EXPECT_EQ(names().join(""), "ABCDE");
    EXPECT_EQ(toasts, QStringList{"含正在压缩的任务，请等它压完再调整顺序"});

    // A queued row may be dropped above the encoding one during a run.
    run.running = true;
    drag_rows({3});
    EXPECT_TRUE(drop_at(upper(0)));
    EXPECT_EQ(names().join(""), "DABCE");

    toasts.clear();
    EXPECT_FALSE(drop_at(upper(0), QStringLiteral("file:///x.mp4")));
    EXPECT_EQ(names().join(""), "DABCE");
    EXPECT_TRUE(toasts.isEmpty());
}

TEST_F(DropFixture, WithNothingSelectedTheMovedRowsBecomeTheSelection) {
    QTest::mousePress(table->viewport(), Qt::LeftButton, Qt::NoModifier, centre(0, 0));
    table->clearSelection();  // the press selected A; a drag from an unselected state
    EXPECT_EQ(table->drag_set(), QList<int>{0});
    EXPECT_TRUE(drop_at(lower(2)));
    EXPECT_EQ(names().join(""), "BCADE");
    EXPECT_EQ(selected_names(), QStringList{"A"});
}

// A drag as the mouse makes it: a press on the name cell, then moves with the button held until
// the view starts the drag. The offscreen platform ends the drag at once, so the QDrag the table
// made is still there to read; the drop is then delivered like the system's.
struct MouseDrag : DropFixture {
    QPointer<QDrag> drag;
    QPoint press;
    void press_and_drag(int row, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        const QRect cell = table->visualRect(table->model()->index(row, COL_NAME));
        press = QPoint(cell.left() + 30, cell.top() + 12);
        QTest::mousePress(table->viewport(), Qt::LeftButton, mods, press);
        // The first move arms the drag, a move past the start distance starts it.
        const int step = QApplication::startDragDistance() + 4;
        QTest::mouseMove(table->viewport(), press + QPoint(0, -step));
        QTest::mouseMove(table->viewport(), press + QPoint(0, -2 * step));
        drag = table->findChild<QDrag*>();
        QTest::mouseRelease(table->viewport(), Qt::LeftButton, mods, press + QPoint(0, -2 * step));
    }
};

TEST_F(MouseDrag, TheRowUnderThePressIsTheOneThatMoves) {
    const struct {
        const char* name;
        QList<int> selected;  // before the press
        int pressed;
        Qt::KeyboardModifiers mods;
        QStringList dragged;
        const char* after;  // dropped on the upper half of A
    } cases[] = {
        {"another row selected", {0}, 2, Qt::NoModifier, {"C"}, "CABDE"},
        {"two others selected", {0, 1}, 3, Qt::NoModifier, {"D"}, "DABCE"},
        {"nothing selected", {}, 4, Qt::NoModifier, {"E"}, "EABCD"},
        {"a press inside the selection drags all of it",
         {1, 3},
         3,
         Qt::NoModifier,
         {"B", "D"},
         "BDACE"},
        {"Shift extends from the clicked row", {1}, 3, Qt::ShiftModifier, {"B", "C", "D"}, "BCDAE"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tasks.set_order({});
        add({"A.mp4", "B.mp4", "C.mp4", "D.mp4", "E.mp4"});
        // The user's own clicks make the selection, so the anchor is where a user leaves it.
        table->clearSelection();
        for (int i = 0; i < c.selected.size(); ++i) {
            QTest::mouseClick(table->viewport(), Qt::LeftButton,
                              i == 0 ? Qt::NoModifier : Qt::ControlModifier,
                              centre(c.selected[i], 0));
        }
        press_and_drag(c.pressed, c.mods);
        ASSERT_NE(drag, nullptr) << "the mouse started a drag";
        QStringList dragged;
        for (int r : table->drag_set()) {
            dragged << names().at(r);
        }
        EXPECT_EQ(dragged, c.dragged);
        // The picture is the band of the dragged rows, held where the press took it.
        const QRect first = table->visualRect(table->model()->index(table->drag_set().front(), 0));
        EXPECT_EQ(drag->pixmap().deviceIndependentSize().toSize().height(),
                  table->visualRect(table->model()->index(table->drag_set().back(), 0)).bottom() +
                      1 - first.top());
        EXPECT_EQ(drag->hotSpot(), press - QPoint(0, first.top()))
            << "the picture sits under the cursor as the rows sat under the press";
        EXPECT_TRUE(drop_at(upper(0)));
        EXPECT_EQ(names().join(""), c.after);
        EXPECT_EQ(selected_names(), c.dragged) << "the moved rows stay selected";
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(TableFixture, MovesKeepTheSelectionClearTheHeaderAndAlwaysToast) {
    add({"0.mp4", "1.mp4", "2.mp4", "3.mp4", "4.mp4"});
    ctl->on_header_clicked(2);
    select({0, 2, 3});
    ctl->move_selected(MoveWhere::Up);
    EXPECT_EQ(names().join(""), "02314");
    EXPECT_EQ(selected_names(), QStringList({"0", "2", "3"}));
    EXPECT_EQ(ctl->test_seam().sort_col, -1);
    EXPECT_EQ(glyphs().at(2), "⇅");

    select({3, 4});
    toasts.clear();
    ctl->move_selected(MoveWhere::Down);
    EXPECT_EQ(names().join(""), "02314");
    EXPECT_EQ(toasts, QStringList{"已调整压缩顺序（压缩按列表自上而下进行）"});

    table->clearSelection();
    ctl->move_selected(MoveWhere::Top);
    EXPECT_EQ(toasts.back(), "请先选中要调整顺序的文件");
}

TEST_F(TableFixture, MenuSortsCompareCharactersHeaderSortsNaturally) {
    add({"第2课.mp4", "b.mp4", "第10课.mp4", "A.mp4"});
    tasks.at(0).source_size = 30;
    tasks.at(1).source_size = 10;
    tasks.at(2).source_size = 30;
    tasks.at(3).source_size = 20;
    ctl->sort_tasks("name");
    EXPECT_EQ(names(), QStringList({"A", "b", "第10课", "第2课"}));
    EXPECT_EQ(toasts.back(), "已按「文件名」排序（压缩按此顺序进行）");
    ctl->on_header_clicked(0);
    EXPECT_EQ(names(), QStringList({"A", "b", "第2课", "第10课"}));
    EXPECT_EQ(toasts.back(), "已按「文件名」升序排序（压缩按列表自上而下进行）");
    EXPECT_EQ(glyphs().at(0), "▲");

    ctl->sort_tasks("size");
    EXPECT_EQ(names(), QStringList({"b", "A", "第2课", "第10课"})) << "stable for equal sizes";
    EXPECT_EQ(glyphs().at(0), "⇅");
    ctl->sort_tasks("seq");
    EXPECT_EQ(names(), QStringList({"第2课", "b", "第10课", "A"}));
    EXPECT_EQ(toasts.back(), "已按「添加顺序」排序（压缩按此顺序进行）");

    // Header: source size twice is descending with ▼; status then starts ascending with ▲.
    ctl->on_header_clicked(2);
    ctl->on_header_clicked(2);
    EXPECT_EQ(names(), QStringList({"第2课", "第10课", "A", "b"}));
    EXPECT_EQ(glyphs().at(2), "▼");
    EXPECT_EQ(toasts.back(), "已按「源大小」降序排序（压缩按列表自上而下进行）");
    task("b").status = TaskStatus::Failed;
    task("第2课").status = TaskStatus::Completed;
    ctl->on_header_clicked(1);
    EXPECT_EQ(names(), QStringList({"第10课", "A", "b", "第2课"}));
    EXPECT_EQ(glyphs().at(1), "▲");
    EXPECT_EQ(glyphs().at(2), "⇅");
    ctl->sort_tasks("status");
    EXPECT_EQ(names(), QStringList({"第10课", "A", "b", "第2课"}));
    // Column 6 and lists of one task do not sort.
    toasts.clear();
    ctl->on_header_clicked(6);
    EXPECT_TRUE(toasts.isEmpty());
}

TEST_F(TableFixture, ChineseNamesSortByPinyinInTheHeaderAndTheMenu) {
    TORVIX_SKIP_UNDER_WINE(
        "sort Chinese by pinyin: its CompareStringEx has no zh-CN collation, "
        "where Windows sorts zh-CN names by pinyin");
    add({"假期.avi", "变形.avi", "杯子.avi", "第一课.avi"});
    ctl->on_header_clicked(0);
    EXPECT_EQ(names(), QStringList({"杯子", "变形", "第一课", "假期"}));
    ctl->on_header_clicked(0);
    EXPECT_EQ(names(), QStringList({"假期", "第一课", "变形", "杯子"}));
    ctl->sort_tasks("name");
    EXPECT_EQ(names(), QStringList({"杯子", "变形", "第一课", "假期"}));
}

TEST_F(TableFixture, SavingSortPutsUnfinishedFirstThenMostGrownToMostShrunk) {
    add({"u1.mp4", "big.mp4", "u2.mp4", "small.mp4", "same.mp4"});
    for (const char* n : {"big", "small", "same"}) {
        task(n).status = TaskStatus::Completed;
        task(n).source_size = 100;
    }
    task("big").output_size = 130;
    task("small").output_size = 20;
    task("same").output_size = 100;
    ctl->on_header_clicked(4);
    EXPECT_EQ(names(), QStringList({"u1", "u2", "big", "same", "small"}));
    ctl->on_header_clicked(4);
    EXPECT_EQ(names(), QStringList({"small", "same", "big", "u1", "u2"}));
    // Progress: a completed task sorts as 1.0 whatever its displayed value.
    ctl->test_seam().disp[task("u2").id] = 0.4;
    ctl->test_seam().disp[task("big").id] = 0.1;
    ctl->on_header_clicked(5);
    EXPECT_EQ(names(), QStringList({"u1", "u2", "small", "same", "big"}));
}

TEST_F(TableFixture, DefaultSortIsQuietAndAscendingByName) {
    add({"c10.mp4", "c9.mp4"});
    ctl->default_sort_by_name();
    EXPECT_EQ(names(), QStringList({"c9", "c10"}));
    EXPECT_TRUE(toasts.isEmpty());
    EXPECT_EQ(glyphs().at(0), "▲");
}

// A shuffled list of names that exercise the natural order: numbers of any width (full-width
// ones too), case, Han text by pinyin, repeats that must keep their order.
QStringList mixed_names(int n) {
    static const QString stems[] = {QStringLiteral("第%1课"),   QStringLiteral("Clip%1"),
                                    QStringLiteral("clip_%1"),  QStringLiteral("会议录屏_%1"),
                                    QStringLiteral("安全帽%1"), QStringLiteral("ep%1 (1)")};
    QRandomGenerator random(23);
    QStringList out;
    for (int i = 0; i < n; ++i) {
        QString number = QString::number(random.bounded(40));
        if (i % 7 == 0) {
            number = QString(QChar(0xFF10 + random.bounded(10)));  // a full-width digit
        }
        out << stems[random.bounded(6U)].arg(number) + QStringLiteral(".mp4");
    }
    return out;
}

struct BackgroundSort : TableFixture {
    BackgroundSort() { ctl->test_seam().background_sort_rows = 0; }
    bool settle() {
        return QTest::qWaitFor([this] { return !ctl->test_seam().sort_pending; }, 20000);
    }
    // The order the sort on the GUI thread gives the list as it is now.
    QStringList sorted_here() {
        ctl->test_seam().background_sort_rows = 1 << 30;
        ctl->default_sort_by_name();
        ctl->test_seam().background_sort_rows = 0;
        return names();
    }
};

TEST_F(BackgroundSort, GivesTheOrderOfTheSortOnTheGuiThread) {
    add(mixed_names(400));
    const QStringList added = names();
    select({0, 5});
    const QStringList chosen = selected_names();
    ctl->default_sort_by_name();
    EXPECT_TRUE(ctl->test_seam().sort_pending);
    EXPECT_EQ(names(), added) << "the list waits for the result";
    ASSERT_TRUE(settle());
    const QStringList got = names();
    EXPECT_NE(got, added);
    EXPECT_EQ(glyphs().at(COL_NAME), "▲");
    EXPECT_TRUE(toasts.isEmpty());
    QStringList still = selected_names();
    still.sort();
    QStringList want = chosen;
    want.sort();
    EXPECT_EQ(still, want) << "the selection moves with its rows";
    EXPECT_EQ(cell(0, COL_NAME).section('.', 0, 0), got.at(0)) << "the view shows the new order";
    // Sorting what came back on the GUI thread (the stable sort) changes nothing.
    EXPECT_EQ(sorted_here(), got);
}

TEST_F(BackgroundSort, EditsWhileItRunsAreKept) {
    const struct {
        const char* what;
        std::function<void(BackgroundSort&)> edit;
        bool sorted;       // the list ends sorted by name (the sort ran again or applied)
        QStringList want;  // otherwise this order
    } cases[] = {
        {"rows added",
         [](BackgroundSort& f) {
             for (const QString& name : {QStringLiteral("aaa.mp4"), QStringLiteral("第0课.mp4")}) {
                 f.tasks.append(f.tasks.make_task(QStringLiteral("/videos/") + name, {}, 1));
             }
             f.ctl->rows_appended();
         },
         true,
         {}},
        {"a row removed",
         [](BackgroundSort& f) { f.ctl->remove_task(f.tasks.at(3).id); },
         true,
         {}},
        {"a probe result",
         [](BackgroundSort& f) {
             f.tasks.at(5).media = MediaInfo{};
             f.ctl->update_row(f.tasks.at(5).id);
         },
         true,
         {}},
        {"rows moved by the user",
         [](BackgroundSort& f) {
             f.select({4, 9});
             f.ctl->move_selected(MoveWhere::Top);
         },
         false,
         {"c4", "c9", "c0", "c1", "c2", "c3", "c5", "c6", "c7", "c8"}},
        {"a batch started",
         [](BackgroundSort& f) { f.run.running = true; },
         false,
         {"c0", "c1", "c2", "c3", "c4", "c5", "c6", "c7", "c8", "c9"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        tasks.clear();
        run.running = false;
        QStringList added;
        for (int i = 0; i < 10; ++i) {
            added << QStringLiteral("c%1.mp4").arg(i);
        }
        added += mixed_names(200);
        add(added);
        const int rows = tasks.size();
        ctl->default_sort_by_name();
        c.edit(*this);
        const int edited_rows = tasks.size();
        ASSERT_TRUE(settle());
        EXPECT_EQ(tasks.size(), edited_rows);
        EXPECT_EQ(table->model()->rowCount(), edited_rows);
        if (c.sorted) {
            const QStringList got = names();
            EXPECT_EQ(sorted_here(), got);
            EXPECT_EQ(got.contains("aaa"), edited_rows > rows);
        } else {
            EXPECT_EQ(names().mid(0, 10), c.want);
        }
    }
}

}  // namespace
}  // namespace torvix
