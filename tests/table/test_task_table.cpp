// The task table as a user meets it: clicks, buttons in cells, selection, keys, the context menu,
// removal and the empty state; and a picture of every row state.
#include "table/task_delegate.h"
#include "table_fixture.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QMenu>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

namespace torvix {
namespace {

using test::TableFixture;

// The table fixture with its window really on screen. Visibility checks, cell rectangles and mouse
// events sent to the viewport need a laid out, exposed window.
struct Shown : TableFixture {
    Shown() {
        window.show();
        // An expectation and not an assertion, since gtest's fatal assertions return from the
        // function and cannot be used in a constructor.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    // The place comes from the delegate's own geometry for the actions column, number 6, so the
    // clicks follow the button if its size or margin changes.
    QPoint row_button(int row) const {
        return TaskDelegate::row_button_rect(table->visualRect(table->model()->index(row, 6)))
            .center();
    }
    // A point of the status or actions cell outside its button.
    QPoint blank(int row, int col) const {
        // One pixel in from the top left corner is inside the cell but clear of the button, which
        // does not reach into that corner.
        const QRect r = table->visualRect(table->model()->index(row, col));
        return {r.left() + 1, r.top() + 1};
    }
    // Builds the menu without opening it and turns each entry into one string: + for enabled or -
    // for disabled, then the text up to the tab, which leaves the shortcut out. Separators are
    // skipped. The menu is deleted on return, and the strings stay.
    QStringList menu_state() {
        std::unique_ptr<QMenu> menu = ctl->build_menu();
        QStringList out;
        for (QAction* a : menu->actions()) {
            if (!a->isSeparator()) {
                out << QString(a->isEnabled() ? "+" : "-") + a->text().section('\t', 0, 0);
            }
        }
        return out;
    }
};

TEST_F(Shown, EmptyStateSwitchesWithTheList) {
    ctl->refresh_table();
    EXPECT_FALSE(table->isVisible());
    EXPECT_TRUE(empty->isVisible());
    // The fixture notes each time the buttons that need a list are switched. The empty list turned
    // them off once, and the added file turns them on, one entry for each.
    EXPECT_EQ(list_buttons, QList<bool>{false});
    add({"a.mp4"});
    EXPECT_TRUE(table->isVisible());
    EXPECT_FALSE(empty->isVisible());
    EXPECT_EQ(list_buttons, QList<bool>({false, true}));
    EXPECT_EQ(table->rowHeight(0), 44);
}

TEST_F(Shown, RowButtonRemovesOrCancelsAndBlankPressesSelect) {
    add({"a.mp4", "b.mp4", "c.mp4"});
    task("b").status = TaskStatus::Encoding;
    // The status was changed behind the controller's back, so the row buttons have to be brought
    // up to date before the click on one.
    ctl->sync_all_row_buttons();

    // The same button has two jobs: on an encoding row it asks for a cancel and the row stays, on
    // a waiting row it removes the row at once.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, row_button(1));
    EXPECT_EQ(cancelled, QStringList{task("b").id});
    EXPECT_EQ(tasks.size(), 3);

    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, row_button(2));
    EXPECT_EQ(names(), QStringList({"a", "b"}));
    EXPECT_TRUE(ctl->selected_rows().isEmpty());

    // The encoding task cannot be removed through the scheduler's single remove either.
    ctl->remove_task(task("b").id);
    EXPECT_EQ(toasts.back(), "该任务正在压缩中，请点行内的「取消」");

    // A press on a blank part of the actions cell selects the row and starts no drag.
    QTest::mousePress(table->viewport(), Qt::LeftButton, Qt::NoModifier, blank(0, 6));
    // The pointer goes on to the next row while the button is down. If the view had seen the
    // press, this would start a drag or extend the selection to "b".
    QTest::mouseMove(table->viewport(), blank(1, 2));
    QTest::mouseRelease(table->viewport(), Qt::LeftButton, Qt::NoModifier, blank(1, 2));
    EXPECT_EQ(selected_names(), QStringList{"a"});
    EXPECT_TRUE(table->drag_set().isEmpty()) << "the table never saw the press";

    // A press that the actions cell took never turns into the view's drag-selection, even
    // after an earlier press that the view did see.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, centre(1, 0));
    QTest::mousePress(table->viewport(), Qt::LeftButton, Qt::ControlModifier, blank(0, 6));
    QTest::mouseMove(table->viewport(), centre(1, 3));
    QTest::mouseRelease(table->viewport(), Qt::LeftButton, Qt::ControlModifier, centre(1, 3));
    // Here "b" was selected by the first click and Ctrl added "a" from its actions cell. The move
    // over "b" with the button still down must leave both as they are.
    EXPECT_EQ(selected_names(), QStringList({"a", "b"}));

    // A press on the button moved away before release clicks nothing.
    QTest::mousePress(table->viewport(), Qt::LeftButton, Qt::NoModifier, row_button(0));
    QTest::mouseMove(table->viewport(), blank(1, 2));
    QTest::mouseRelease(table->viewport(), Qt::LeftButton, Qt::NoModifier, blank(1, 2));
    EXPECT_EQ(tasks.size(), 2);
}

TEST_F(Shown, RemovingOneRowShiftsTheContextRowAndClearsTheAnchor) {
    add({"a.mp4", "b.mp4", "c.mp4", "d.mp4"});
    // The context row is "d" at 3. Removing "b" at 1 moves it up to 2, so the stored number has to
    // follow or it would point past the end. Removing "d" itself then leaves no context row.
    ctl->test_seam().ctx_row = 3;
    ctl->test_seam().anchor_row = 2;
    ctl->remove_task(task("b").id);
    EXPECT_EQ(ctl->test_seam().ctx_row, 2) << "the row above it went";
    EXPECT_FALSE(ctl->test_seam().anchor_row.has_value());
    ctl->remove_task(task("d").id);
    EXPECT_FALSE(ctl->test_seam().ctx_row.has_value()) << "its own row went";
    EXPECT_EQ(names(), QStringList({"a", "c"}));
}

TEST_F(Shown, TheDragImageIsTheBandFromTheFirstToTheLastDraggedRow) {
    add({"a.mp4", "b.mp4", "c.mp4", "d.mp4"});
    const auto image = table->make_drag_pixmap({1, 3});
    ASSERT_TRUE(image.has_value());
    // Rows 1 and 3 are dragged, and the picture also covers row 2 between them, so it is 3 rows
    // high. Sizes are compared in device independent pixels, so the check holds on a scaled screen
    // too.
    EXPECT_EQ(image->deviceIndependentSize().toSize(),
              QSize(table->viewport()->width(), 3 * TaskTable::ROW_HEIGHT));
    EXPECT_FALSE(table->make_drag_pixmap({}).has_value());
}

TEST_F(Shown, AButtonHeldWhileTheRowsAreReorderedActsOnNoOtherTask) {
    add({"c.mp4", "b.mp4", "a.mp4"});
    QTest::mousePress(table->viewport(), Qt::LeftButton, Qt::NoModifier, row_button(0));
    ctl->default_sort_by_name();  // an intake batch sorting the list meanwhile
    // The press began on "c", but after the sort "a" is under the same point. The button has to
    // remember the task it was pressed on and not the row, or the release would remove the wrong
    // file.
    QTest::mouseRelease(table->viewport(), Qt::LeftButton, Qt::NoModifier, row_button(0));
    EXPECT_EQ(names(), QStringList({"a", "b", "c"})) << "\"a\" now sits under the pointer";
    // A full click on the last row, now "c", still works, so the press that came to nothing left
    // no state behind.
    QTest::mousePress(table->viewport(), Qt::LeftButton, Qt::NoModifier, row_button(2));
    QTest::mouseRelease(table->viewport(), Qt::LeftButton, Qt::NoModifier, row_button(2));
    EXPECT_EQ(names(), QStringList({"a", "b"}));
}

// Clicks in the status and actions columns take a path of their own, so the selection rules are
// repeated there: Shift selects from the anchor to the clicked row, Ctrl toggles one row, and a
// plain click selects one row and moves the anchor.
TEST_F(Shown, ShiftAndCtrlWorkOnTheStatusCellsToo) {
    add({"0.mp4", "1.mp4", "2.mp4", "3.mp4", "4.mp4", "5.mp4"});
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, centre(2, 0));
    EXPECT_EQ(ctl->test_seam().anchor_row, 2);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::ShiftModifier, blank(5, 1));
    EXPECT_EQ(selected_names(), QStringList({"2", "3", "4", "5"}));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::ControlModifier, blank(0, 1));
    EXPECT_EQ(selected_names(), QStringList({"0", "2", "3", "4", "5"}));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::ControlModifier, blank(3, 6));
    EXPECT_EQ(selected_names(), QStringList({"0", "2", "4", "5"}));
    EXPECT_EQ(ctl->test_seam().anchor_row, 2) << "Ctrl and Shift keep the anchor";
    // Shift from the actions cell upward, then a plain press moves the anchor.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::ShiftModifier, blank(0, 6));
    // The range runs upward from the anchor at 2 to row 0 and replaces the earlier selection: 4
    // and 5 are no longer in it.
    EXPECT_EQ(selected_names(), QStringList({"0", "1", "2"}));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, blank(4, 1));
    EXPECT_EQ(selected_names(), QStringList{"4"});
    EXPECT_EQ(ctl->test_seam().anchor_row, 4);

    // Row 4 alone was selected, so inverting gives the five others.
    ctl->invert_selection();
    EXPECT_EQ(selected_names(), QStringList({"0", "1", "2", "3", "5"}));
}

TEST_F(Shown, SelectionFollowsTasksAcrossRebuilds) {
    add({"c.mp4", "a.mp4", "b.mp4"});
    select({0, 2});
    ctl->refresh_table();
    EXPECT_EQ(selected_names(), QStringList({"c", "b"}));
    // A click on the name column sorts the list. The selected tasks move from rows 0 and 2 to rows
    // 2 and 1, and the selection goes with them, now read in the new row order.
    ctl->on_header_clicked(0);
    EXPECT_EQ(names(), QStringList({"a", "b", "c"}));
    EXPECT_EQ(selected_names(), QStringList({"b", "c"}));
    // A set of ids given to the rebuild replaces the selection, and an empty set clears it. That
    // differs from passing nothing, which keeps what was selected.
    ctl->refresh_table(QSet<QString>{task("a").id});
    EXPECT_EQ(selected_names(), QStringList{"a"});
    ctl->refresh_table(QSet<QString>{});
    EXPECT_TRUE(selected_names().isEmpty());
    // A rebuild during an encode keeps the bar where it was.
    task("b").status = TaskStatus::Encoding;
    // The fraction on show is kept by task id outside the rows, so a rebuild can draw 0.42 again
    // as 42.00% instead of starting the bar at zero.
    ctl->test_seam().disp[task("b").id] = 0.42;
    ctl->refresh_table();
    EXPECT_EQ(cell(1, COL_PROGRESS), "42.00%");
}

TEST_F(Shown, RowsAppendedJoinTheTableWithoutARebuild) {
    // An add pass by pass: the rows already shown keep their selection and the view keeps its
    // place; the new ones are there to read at once.
    add({"a.mp4", "b.mp4"});
    select({1});
    // The two spies tell the cases apart: an insert leaves the selection and scroll position
    // alone, while a reset makes the view forget both.
    QSignalSpy resets(ctl->model(), &QAbstractItemModel::modelReset);
    QSignalSpy inserted(ctl->model(), &QAbstractItemModel::rowsInserted);
    for (const char* name : {"c.mp4", "d.mp4", "e.mp4"}) {
        tasks.append(tasks.make_task(QStringLiteral("/videos/") + name, {}, 5));
    }
    ctl->rows_appended();
    ctl->rows_appended();  // nothing new: nothing told
    EXPECT_EQ(resets.count(), 0);
    ASSERT_EQ(inserted.count(), 1);
    // The arguments of rowsInserted are parent, first and last. Rows 2 to 4 arrive in a single
    // insert although three tasks were added.
    EXPECT_EQ(inserted.at(0).at(1).toInt(), 2);
    EXPECT_EQ(inserted.at(0).at(2).toInt(), 4);
    EXPECT_EQ(table->model()->rowCount(), 5);
    EXPECT_EQ(cell(4, COL_NAME), "e.mp4");
    EXPECT_EQ(selected_names(), QStringList{"b"});
    EXPECT_TRUE(table->isVisible());

    // Rows gone from the list in the meantime, or others in their place: only a rebuild shows
    // the list as it is.
    tasks.remove_if([](const Task& t) { return t.input_name != QStringLiteral("e.mp4"); });
    ctl->rows_appended();
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(table->model()->rowCount(), 1);
    EXPECT_EQ(cell(0, COL_NAME), "e.mp4");
    tasks.clear();
    for (const char* name : {"f.mp4", "g.mp4"}) {
        tasks.append(tasks.make_task(QStringLiteral("/videos/") + name, {}, 5));
    }
    // One row is shown and the list holds two, which by count alone looks like one new row. But
    // "e" is gone and "f" stands in its place, so what is already shown has to be compared as
    // well, and the answer is again a reset.
    ctl->rows_appended();
    EXPECT_EQ(resets.count(), 2);
    EXPECT_EQ(table->model()->rowCount(), 2);
    EXPECT_EQ(cell(0, COL_NAME), "f.mp4");
}

TEST_F(Shown, JumpButtonOnASelectedRunMember) {
    add({"a.mp4", "b.mp4"});
    run.run_scope = true;
    run.running = true;
    run.run_ids = {task("a").id, task("b").id};
    // Both files belong to the run, but "a" is being encoded, so the waiting places are counted
    // from "b", which becomes number 1.
    task("a").status = TaskStatus::Encoding;
    ctl->sync_run_badges(true);
    EXPECT_EQ(cell(1, COL_STATUS), "排队1");
    const QRect status_cell = table->visualRect(table->model()->index(1, COL_STATUS));
    const QPoint jump = TaskDelegate::jump_button_rect(status_cell, table->font()).center();
    // A point of (-1, -1) means that no button is there; otherwise x is the column and y the row,
    // as in the check after the selection.
    EXPECT_EQ(table->button_at(jump), QPoint(-1, -1)) << "no button while unselected";
    ctl->select_row(1);
    EXPECT_EQ(table->button_at(jump), QPoint(COL_STATUS, 1));
    // What screen readers and copies read is what is painted: the button, not the number.
    EXPECT_EQ(cell(1, COL_STATUS), "⬆ 插队");
    EXPECT_EQ(cell(0, COL_STATUS), "压缩中");
    // The move without a press makes the table update its cursor, and the hand shows that the
    // button can be clicked.
    QTest::mouseMove(table->viewport(), jump);
    EXPECT_EQ(table->viewport()->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, jump);
    EXPECT_EQ(jumped, QStringList{task("b").id});
    ctl->select_row(0);
    EXPECT_EQ(table->button_at(jump), QPoint(-1, -1));
    EXPECT_EQ(cell(1, COL_STATUS), "排队1") << "unselected, the number again";
}

TEST_F(Shown, ContextMenuEntriesIdleAndDuringARun) {
    add({"a.mp4", "b.mp4"});
    // With cuts of its own the file gives the entry that clears them something to do. Without them
    // that entry would stay disabled even with the row selected, and the all-enabled list below
    // would not match.
    task("a").cuts = FileCuts{Segment{0, 90}, std::nullopt};
    const QStringList none_selected{"+全选",
                                    "+反选",
                                    "-删除选中（不删文件）",
                                    "-上移一行（提前压缩）",
                                    "-下移一行（延后压缩）",
                                    "-置顶",
                                    "-置底",
                                    "+按文件名排序",
                                    "+按源大小排序（小 → 大）",
                                    "+按状态排序（排队在前）",
                                    "+恢复添加顺序",
                                    "-清除本文件的片头片尾",
                                    "-查看文件信息",
                                    "-打开所在位置"};
    EXPECT_EQ(menu_state(), none_selected);
    select({0});
    // The same entries in the same order with every sign turned to +, so the two lists cannot
    // drift apart.
    QStringList all_on = none_selected;
    for (QString& s : all_on) {
        s[0] = '+';
    }
    EXPECT_EQ(menu_state(), all_on);
    {
        std::unique_ptr<QMenu> menu = ctl->build_menu();
        // The shortcut follows a tab in the entry's text, which is how Qt puts it in the
        // right-hand column. menu_state() cuts it off, so it is checked here.
        EXPECT_EQ(menu->actions().at(2)->text(), "删除选中（不删文件）\tDel");
    }
    // Either condition alone must disable every entry: workers still alive after a run has ended,
    // and a run that is marked as running.
    workers_alive = true;
    for (const QString& s : menu_state()) {
        EXPECT_TRUE(s.startsWith('-')) << s.toStdString();
    }
    workers_alive = false;
    run.running = true;
    for (const QString& s : menu_state()) {
        EXPECT_TRUE(s.startsWith('-')) << s.toStdString();
    }
}

TEST_F(Shown, OwnCutsMarkTheRowAndAreChangedOnlyOutsideARun) {
    const QStringList ids = add({"a.mp4", "b.mp4", "c.mp4"});
    const FileCuts cuts{Segment{0, 90}, 1330.0};
    task("a").cuts = cuts;
    // "a" and "c" have the same cuts and differ in status alone, which is what the checks on
    // changing and clearing them rest on. "b" starts without any.
    task("c").cuts = cuts;
    task("c").status = TaskStatus::Completed;
    ctl->refresh_table();
    const auto tip = [this](int row) {
        return table->model()->index(row, COL_NAME).data(Qt::ToolTipRole).toString();
    };
    const auto mark = [this](int row) {
        return table->model()->index(row, COL_NAME).data(Qt::DecorationRole);
    };
    // Times are shown in minutes and seconds: 90 s is 1:30 and 1330 s is 22:10. The cuts take the
    // first line of the tooltip.
    EXPECT_TRUE(tip(0).startsWith(QStringLiteral("✂ 本文件片头 0:00–1:30，片尾 22:10 起\n")))
        << tip(0).toStdString();
    EXPECT_TRUE(mark(0).isValid());
    EXPECT_FALSE(tip(1).contains(QStringLiteral("本文件")));
    EXPECT_FALSE(mark(1).isValid());

    // While a batch runs nothing is applied.
    run.running = true;
    ctl->apply_file_cuts({{ids[1], cuts}});
    EXPECT_FALSE(task("b").cuts.has_value());
    EXPECT_EQ(toasts.last(), QStringLiteral("正在压缩，暂不能修改片头片尾"));
    run.running = false;

    // A finished row keeps what it was made with; a waiting one takes the new cuts.
    ctl->apply_file_cuts({{ids[1], cuts}, {ids[2], FileCuts{std::nullopt, 5.0}}});
    EXPECT_EQ(task("b").cuts, cuts);
    EXPECT_EQ(task("c").cuts, cuts);
    EXPECT_EQ(toasts.last(),
              QStringLiteral("已更新 1 个文件的片头片尾（1 个已完成或正在压缩，未修改）"));
    EXPECT_TRUE(mark(1).isValid()) << "the row shows the change";

    // The menu drops them from the selected waiting rows, never from a finished one.
    select({2});
    // The selected row has cuts, but it is finished, so the entry is there and disabled.
    EXPECT_TRUE(menu_state().contains(QStringLiteral("-清除本文件的片头片尾")));
    select({0});
    // The menu is held here because its actions belong to it: it has to live until the entry has
    // been triggered.
    std::unique_ptr<QMenu> menu = ctl->build_menu();
    QAction* clear = nullptr;
    for (QAction* a : menu->actions()) {
        if (a->text() == QStringLiteral("清除本文件的片头片尾")) {
            clear = a;
        }
    }
    ASSERT_NE(clear, nullptr);
    ASSERT_TRUE(clear->isEnabled());
    clear->trigger();
    EXPECT_FALSE(task("a").cuts.has_value());
    // "b" has the same cuts but was not selected, so it keeps them.
    EXPECT_EQ(task("b").cuts, cuts);
    EXPECT_FALSE(mark(0).isValid());
}

TEST_F(Shown, RightClickSelectsAnUnselectedRowAndAnEmptyListOpensNoMenu) {
    int menus = 0;
    // The menu runs its own event loop and on_table_menu returns only after it closes. The timer
    // has to be started first, so that it fires inside that loop, counts the popup and closes it;
    // otherwise the test would hang.
    const auto close_menu = [&] {
        QTimer::singleShot(50, [&] {
            if (QWidget* popup = QApplication::activePopupWidget()) {
                ++menus;
                popup->close();
            }
        });
    };
    close_menu();
    ctl->on_table_menu(QPoint(10, 10));
    // With no menu open nothing runs the timer, so the test waits past its 50 ms. This also keeps
    // a late shot from closing and counting the menu of the next step.
    QTest::qWait(120);
    EXPECT_EQ(menus, 0);

    add({"a.mp4", "b.mp4", "c.mp4"});
    select({0, 1});
    close_menu();
    ctl->on_table_menu(centre(1, 0));
    EXPECT_EQ(menus, 1);
    EXPECT_EQ(selected_names(), QStringList({"a", "b"})) << "inside the selection: kept";
    close_menu();
    ctl->on_table_menu(centre(2, 0));
    EXPECT_EQ(menus, 2);
    EXPECT_EQ(selected_names(), QStringList{"c"});
}

TEST_F(Shown, RemovingTheSelectionKeepsEncodingTasks) {
    add({"e1.mp4", "q.mp4", "e2.mp4", "other.mp4"});
    ctl->remove_selected();
    EXPECT_EQ(toasts.back(), "请先选中要删除的文件");
    task("e1").status = TaskStatus::Encoding;
    task("e2").status = TaskStatus::Encoding;
    // Two encoding rows and a waiting one between them. Only the waiting one goes, and the toast
    // gives both counts; "other" was not selected and is left alone.
    select({0, 1, 2});
    ctl->test_seam().ctx_row = 1;
    ctl->remove_selected();
    EXPECT_EQ(toasts.back(), "已从列表移除 1 个（未删除磁盘文件）、2 个正在压缩，已保留");
    EXPECT_EQ(names(), QStringList({"e1", "e2", "other"}));
    EXPECT_TRUE(ctl->selected_rows().isEmpty());
    EXPECT_FALSE(ctl->test_seam().ctx_row.has_value());
    EXPECT_FALSE(ctl->test_seam().anchor_row.has_value());
    select({0});
    ctl->remove_selected();
    // Nothing was removed, so the toast has just the part about the kept file.
    EXPECT_EQ(toasts.back(), "1 个正在压缩，已保留");
    EXPECT_EQ(tasks.size(), 3);
}

TEST_F(Shown, KeysDoubleClicksAndTheContextTask) {
    add({"a.mp4", "b.mp4", "c.mp4"});
    // Key presses reach the table only in an active window with the focus on it, so the test stops
    // if the window cannot be activated.
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    table->setFocus();
    ctl->show_current_task_info();
    EXPECT_TRUE(opened.isEmpty()) << "no current row, no selection";

    // A widget double-click comes after the press and release of the first click.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, centre(1, 3));
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, centre(1, 3));
    EXPECT_EQ(opened, QStringList{task("b").id});
    EXPECT_EQ(ctl->test_seam().ctx_row, 1);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, blank(2, 6));
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, blank(2, 6));
    EXPECT_EQ(opened.size(), 1) << "the actions cell takes its own presses";

    QTest::keyClick(table, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(ctl->selected_rows().size(), 3);
    QTest::keyClick(table, Qt::Key_I, Qt::ControlModifier);
    EXPECT_TRUE(ctl->selected_rows().isEmpty());
    ctl->select_row(2);
    QTest::keyClick(table, Qt::Key_Return);
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened.back(), task("c").id);
    ASSERT_NE(ctl->ctx_task(), nullptr);
    EXPECT_EQ(ctl->ctx_task()->id, task("c").id);
    QTest::keyClick(table, Qt::Key_Delete);
    EXPECT_EQ(names(), QStringList({"a", "b"}));
    EXPECT_EQ(toasts.back(), "已从列表移除 1 个（未删除磁盘文件）");
    EXPECT_EQ(ctl->ctx_task(), nullptr) << "removal clears the context row and the selection";
    ctl->select_row(1);
    // Ctrl adds row 0 to the selection and makes it the current row. With both rows selected and
    // no context row, the current one decides, not the one selected first.
    ctl->select_row(0, Qt::ControlModifier);
    ASSERT_NE(ctl->ctx_task(), nullptr);
    EXPECT_EQ(ctl->ctx_task()->id, task("a").id) << "no context row: the current row";
}

TEST_F(Shown, FilesOfTheSameNameShowTheirFolders) {
    add({"旅行/clip.mp4", "家庭/clip.mp4", "家庭/2024/clip.mp4"});
    const QStringList folders{"/videos/旅行", "/videos/家庭", "/videos/家庭/2024"};
    QList<QImage> looks;
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        const QModelIndex name = table->model()->index(row, COL_NAME);
        EXPECT_EQ(name.data().toString(), "clip.mp4");
        // As the system writes the absolute folder (on Windows with the current drive).
        const QString folder = QDir::toNativeSeparators(QFileInfo(folders[row]).absoluteFilePath());
        EXPECT_EQ(name.data(TaskTableModel::FolderRole).toString(), folder);
        EXPECT_EQ(name.data(Qt::AccessibleDescriptionRole).toString(), folder)
            << "a screen reader hears the folder too";
        // The name is the same in all three rows, so the pictures can differ only if the folder is
        // painted too. Comparing the pixels checks this without fixing how it looks.
        looks << table->viewport()->grab(table->visualRect(name)).toImage();
    }
    EXPECT_NE(looks[0], looks[1]) << "the rows show which clip.mp4 is which";
    EXPECT_NE(looks[1], looks[2]);
    EXPECT_NE(looks[0], looks[2]);
    // A long folder keeps its last part in sight.
    add({QStringLiteral("一个很长很长的文件夹名字/再一个很长很长的文件夹名字/假期/clip.mp4")});
    QDir().mkpath(TORVIX_BUILD_DIR "/screens");
    EXPECT_TRUE(window.grab().save(TORVIX_BUILD_DIR "/screens/task_table_folders.png"));
}

// A re-queued row is one band of its tint across every column, with or without cuts of its own;
// the rows around it stay white.
TEST_F(Shown, AReQueuedRowIsTintedAcrossEveryColumn) {
    add({"a.mp4", "b.mp4", "c.mp4"});
    task("b").requeued = true;
    task("c").requeued = true;
    task("c").cuts = FileCuts{Segment{0, 90}, 1330.0};
    ctl->refresh_table();
    // One grab is used for every cell, so all the colours come from the same moment of painting.
    const QImage shot = table->viewport()->grab().toImage();
    for (int col = 0; col < COLUMN_COUNT; ++col) {
        SCOPED_TRACE(col);
        for (int row = 0; row < 3; ++row) {
            const QRect r = table->visualRect(table->model()->index(row, col));
            // A point just inside the corner of each cell is clear of text and bars and shows the
            // background alone. Going through each column finds a cell that paints over the tint.
            EXPECT_EQ(shot.pixelColor(r.left() + 1, r.top() + 1),
                      row == 0 ? QColor(Qt::white) : QColor(0xee, 0xf0, 0xff))
                << "row " << row;
        }
    }
}

TEST_F(Shown, PictureOfEveryRowState) {
    const long long mb = 1048576;
    add({"旅行_海边日落.mp4", "家庭聚会 2024.mov", "第2课 函数与变量.mkv", "第10课 递归.mp4",
         "wedding_highlights.mp4", "滑雪 GoPro 原片.mp4", "猫咪日常.mp4", "航拍 城市夜景.mp4",
         "会议录屏_0315.mp4", "短片_片头测试.mp4", "演唱会现场.mov", "下载的旧视频.avi"});
    // Sizes rise in even steps, from 37 MB in the first row to 37 + 53 × 11 = 620 MB in the last,
    // so the size column shows different values.
    for (int i = 0; i < tasks.size(); ++i) {
        tasks.at(i).source_size = (37 + 53 * i) * mb;
    }
    run.run_scope = true;
    run.running = true;
    for (const char* n :
         {"旅行_海边日落", "家庭聚会 2024", "第2课 函数与变量", "第10课 递归", "猫咪日常"}) {
        run.run_ids.insert(task(n).id);
    }
    task("wedding_highlights").status = TaskStatus::Encoding;
    ctl->test_seam().disp[task("wedding_highlights").id] = 0.4;
    task("滑雪 GoPro 原片").status = TaskStatus::Completed;
    task("滑雪 GoPro 原片").output_size = 61 * mb;
    task("航拍 城市夜景").status = TaskStatus::Completed;
    // The output, 26 MB, is larger than the 20 MB source, so the picture also has a finished row
    // that saved nothing.
    task("航拍 城市夜景").source_size = 20 * mb;
    task("航拍 城市夜景").output_size = 26 * mb;
    task("会议录屏_0315").status = TaskStatus::Failed;
    ctl->test_seam().disp[task("会议录屏_0315").id] = 0.63;
    task("演唱会现场").status = TaskStatus::Cancelled;
    task("下载的旧视频").requeued = true;
    task("第10课 递归").cuts = FileCuts{Segment{0, 90}, 1330.0};
    task("猫咪日常").cuts = FileCuts{std::nullopt, 60.0};
    settings.encode.trim = true;
    settings.encode.head_seconds = 5;
    settings.encode.tail_seconds = 5;
    // The file is 8 s long, and the batch cuts 5 s from each end, 10 s in all, so nothing would be
    // left. This row should get the warning colour checked below.
    task("短片_片头测试").media = MediaInfo{};
    task("短片_片头测试").media->duration = 8.0;
    // Statuses, run members and settings were set directly, so the badges have to be computed
    // again. The selected row then shows its jump button, and the trim warnings come last because
    // they read the settings.
    ctl->sync_run_badges(true);
    ctl->select_row(1);
    ctl->refresh_trim_badges();
    window.resize(1060, 640);
    // The pointer rests on the last row's button so that the picture includes a button in its
    // hover look.
    QTest::mouseMove(table->viewport(), row_button(11));
    QCoreApplication::processEvents();

    EXPECT_EQ(cell(0, COL_STATUS), "排队1");
    EXPECT_EQ(cell(4, COL_STATUS), "压缩中");
    EXPECT_EQ(table->model()->index(9, COL_NAME).data(Qt::ForegroundRole).value<QColor>(),
              QColor("#b45309"));
    QDir().mkpath(TORVIX_BUILD_DIR "/screens");
    EXPECT_TRUE(window.grab().save(TORVIX_BUILD_DIR "/screens/task_table_states.png"));
}

}  // namespace
}  // namespace torvix
