/*
 * Drives real main windows, and a few of their parts, through start-up, layout, settings,
 * encoding, toasts and update checks. Each test that opens a window declares its TempApp first, so
 * the window is destroyed before the folder that holds its files. Settings a test wants restored
 * are written before the window is constructed, and saved ones are read back from disk with
 * load_settings(). Parts inside the window are reached by type or object name, and its tasks and
 * options through test_seam(). Whatever depends on timers, threads or layout is waited for with
 * the event loop running, usually under a time limit.
 */
#include "app/float_toast.h"
#include "app/main_window.h"
#include "app/question_box.h"
#include "app/quiet_window.h"
#include "app/settings_panel.h"
#include "app/status_bar.h"
#include "app/window_fit.h"
#include "app/window_parts.h"
#include "core/app_paths.h"
#include "core/created_folders.h"
#include "core/partial_output.h"
#include "core/settings_store.h"
#include "ffmpeg/media_fixture.h"
#include "queue/encode_worker.h"
#include "support/options_doc.h"
#include "support/temp_app.h"
#include "table/sortable_header.h"
#include "table/task_table.h"
#include "update_ui/force_update_overlay.h"
#include "update_ui/update_flow.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QGraphicsEffect>
#include <QGuiApplication>
#include <QLabel>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScreen>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace torvix;
using torvix::test::read_file;
using torvix::test::TempApp;

using torvix::test::quiet_options;

TEST(MainWindow, BuildsTheWindowTheToolbarAndTheEmptyTable) {
    TempApp app;
    MainWindow w(quiet_options());
    EXPECT_EQ(w.windowTitle(), "托维视频压缩器 v2.10");
    EXPECT_EQ(w.minimumSize(), QSize(1120, 620));
    EXPECT_FALSE(w.isVisible()) << "construction never shows the window";

    const std::pair<QPushButton*, const char*> buttons[] = {
        {test::named(w, "add_files_button"), "➕  添加文件"},
        {test::named(w, "add_folder_button"), "📁  添加文件夹"},
        {test::named(w, "open_folder_button"), "📂  打开目录"},
        {test::named(w, "requeue_button"), "🔄  重新列队"},
        {test::named(w, "clear_button"), "🗑  清空"}};
    for (const auto& [button, text] : buttons) {
        EXPECT_EQ(button->text(), QString::fromUtf8(text));
        EXPECT_EQ(button->cursor().shape(), Qt::PointingHandCursor);
    }
    // The tooltip is compared line by line; value(1) yields an empty string when there is no
    // second line, so a shortened tooltip fails the comparison instead of crashing.
    EXPECT_EQ(test::named(w, "requeue_button")->toolTip().split('\n').size(), 2);
    EXPECT_EQ(test::named(w, "open_folder_button")->toolTip().split('\n').value(1),
              "  · 该文件为「排队 / 压缩中 / 失败」→ 打开并定位它的源文件");
    // With nothing in the list the list commands are off.
    EXPECT_FALSE(test::named(w, "clear_button")->isEnabled());
    EXPECT_FALSE(test::named(w, "requeue_button")->isEnabled());
    EXPECT_FALSE(test::named(w, "open_folder_button")->isEnabled());
    EXPECT_TRUE(test::named(w, "add_files_button")->isEnabled());

    // This has to be an assertion that stops the test, because the loop below reads exactly seven
    // header cells.
    ASSERT_EQ(test::part<TaskTable>(w)->model()->columnCount(), 7);
    QStringList headers;
    for (int c = 0; c < 7; ++c) {
        headers << test::part<TaskTable>(w)->model()->headerData(c, Qt::Horizontal).toString();
    }
    EXPECT_EQ(headers, task_table_headers());
    // Both sides are pointers: the table must use the very SortableHeader that the other checks
    // here inspect, not a second one.
    EXPECT_EQ(test::part<TaskTable>(w)->horizontalHeader(), test::part<SortableHeader>(w));
    EXPECT_EQ(test::part<SortableHeader>(w)->sectionSize(5), 140);
    EXPECT_EQ(test::part<SortableHeader>(w)->sectionResizeMode(0), QHeaderView::Stretch);
    EXPECT_EQ(test::part<SortableHeader>(w)->minimumSectionSize(), 60);
    EXPECT_TRUE(test::named<QLabel>(w, "empty_list_label")->text().startsWith("📥  把视频拖到这里"));

    // A child widget reports itself visible only when its window is shown, so the choice between
    // the hint label and the table can be checked only from here on.
    w.show();
    EXPECT_TRUE(test::named<QLabel>(w, "empty_list_label")->isVisible());
    EXPECT_FALSE(test::part<TaskTable>(w)->isVisible());
    // QPixmap::save() does not create folders, so the target has to exist first; mkpath() also
    // succeeds when it is already there.
    QDir().mkpath(TORVIX_BUILD_DIR "/screens");
    EXPECT_TRUE(w.grab().save(TORVIX_BUILD_DIR "/screens/main_window_empty.png"));
}

TEST(MainWindow, AtTheSizeANewWindowOpensWithTheFileNameHasTheWidestColumn) {
    TempApp app;
    MainWindow w(quiet_options());
    // The default-constructed WindowSize supplies the first-start size, so the test follows that
    // default instead of repeating its numbers.
    const WindowSize first_start;
    w.resize(first_start.w, first_start.h);
    Task t = w.test_seam().tasks.make_task(QStringLiteral("/videos/abcdefghijklmnopqrstuvwxyz.avi"),
                                           {}, 1);
    w.test_seam().tasks.append(std::move(t));
    // The task was put straight into the task list through the seam, so the table is told to pick
    // it up before the window is measured.
    test::part<TableController>(w)->refresh_table();
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // Section sizes are only meaningful after the pending resize and layout events have been
    // handled.
    QCoreApplication::processEvents();
    // Column 0 stretches and so gets whatever width the others leave. The comparison is strict, so
    // another column that merely ties with it fails too.
    for (int c = 1; c < 7; ++c) {
        EXPECT_GT(test::part<SortableHeader>(w)->sectionSize(0),
                  test::part<SortableHeader>(w)->sectionSize(c))
            << "column " << c;
    }
    EXPECT_TRUE(w.grab().save(TORVIX_BUILD_DIR "/screens/main_window_first_size.png"));
}

// Covers the four glyph results: a sortable column without a sort shows ⇅, the sorted one shows ▼
// for true and ▲ for false, and column 6, which is outside the sortable set, shows nothing.
// Setting a sort on column 2 must leave column 3 alone, and clearing it resets sort_column() to
// -1.
TEST(SortableHeader, EverySortableColumnCarriesAGlyph) {
    SortableHeader header;
    header.set_sortable({0, 1, 2, 3, 4, 5});
    for (int c = 0; c <= 5; ++c) {
        EXPECT_EQ(header.glyph_for(c), "⇅") << c;
    }
    EXPECT_EQ(header.glyph_for(6), "");
    header.set_sort_state(2, true);
    EXPECT_EQ(header.glyph_for(2), "▼");
    EXPECT_EQ(header.glyph_for(3), "⇅");
    header.set_sort_state(2, false);
    EXPECT_EQ(header.glyph_for(2), "▲");
    header.clear_sort_state();
    EXPECT_EQ(header.glyph_for(2), "⇅");
    EXPECT_EQ(header.sort_column(), -1);
}

TEST(MainWindow, RestoresTheWindowSizeWithinTheMinimum) {
    // What each file asks for; the window then keeps to the screen and to its minimum size.
    struct Case {
        const char* file;
        QSize wanted;
    };
    // Width and height are judged separately: a zero, a null or a string falls back to 1180 or 740
    // for that side alone, so 1500 by 0 gives 1500 by 740. A fraction is cut off, not rounded, so
    // 1300.7 becomes 1300. Values below the minimum are still accepted as wanted sizes and raised
    // later, as with 610, which ends up as 620.
    const Case cases[] = {
        {R"({"window": {"w": 800, "h": 900}})", {800, 900}},
        {R"({"version": 2})", {1180, 740}},
        {R"({"window": {"w": 1500, "h": 0}})", {1500, 740}},
        {R"({"window": {"w": "wide", "h": null}})", {1180, 740}},
        {R"({"window": {"w": 1300.7, "h": 610}})", {1300, 610}},
        {R"({"window": "big"})", {1180, 740}},
    };
    // The frame around the client area is estimated before the window is shown.
    const QSize room = QGuiApplication::primaryScreen()->availableSize().shrunkBy(FRAME_ESTIMATE);
    for (const Case& c : cases) {
        // A fresh TempApp for each case keeps settings saved by one window from reaching the next.
        TempApp app;
        app.write("torvix/settings.json", c.file);
        MainWindow w(quiet_options());
        // The screen limit is applied first and the minimum last, so the minimum wins on a screen
        // too small for it. The case of 800 by 900 ends as 1120 by 900 where the screen has room
        // for 900.
        const QSize expected(std::max(std::min(c.wanted.width(), room.width()), 1120),
                             std::max(std::min(c.wanted.height(), room.height()), 620));
        EXPECT_EQ(w.size(), expected) << c.file;
    }
}

TEST(MainWindow, ARestoredSizeIsLimitedToTheScreen) {
    TempApp app;
    app.write("torvix/settings.json", R"({"window": {"w": 99999, "h": 99999}})");
    MainWindow w(quiet_options());
    const QSize room = QGuiApplication::primaryScreen()->availableSize().shrunkBy(FRAME_ESTIMATE);
    // Both sides exceed the available room, so the result is the room itself, or the minimum size
    // where the room is smaller.
    EXPECT_EQ(w.size(), QSize(std::max(room.width(), 1120), std::max(room.height(), 620)));
}

TEST(MainWindow, CloseStoresTheWindowSize) {
    TempApp app;
    {
        // The inner scope destroys the window before the settings are read, so the check sees what
        // closing left on disk. The new size is above the minimum on both sides and therefore not
        // adjusted.
        MainWindow w(quiet_options());
        w.show();
        w.resize(1400, 800);
        w.close();
    }
    const Settings saved = load_settings();
    EXPECT_EQ(saved["window"]["w"], 1400);
    EXPECT_EQ(saved["window"]["h"], 800);
}

// The program's start takes back the output folders a killed run listed and left empty.
TEST(MainWindow, TheStartRemovesTheEmptyFoldersAKilledRunLeft) {
    TempApp app;
    QTemporaryDir out;
    const QString left = QDir(out.path()).filePath("Trip/Day1");
    {
        // Imitates the killed run: create_for() takes the path of a future output file, makes the
        // folders above it and returns nullopt on success. No output is written, and the folders
        // remain after this object is gone, as the next assertion confirms.
        CreatedFolders killed(created_folders_path());
        ASSERT_EQ(killed.create_for(QDir(left).filePath("a_1.mp4")), std::nullopt);
    }
    ASSERT_TRUE(QFileInfo(left).isDir());
    MainWindow w(quiet_options());
    // Checking the upper folder covers both levels, since Trip can disappear only together with
    // Day1. The list of created folders has to go as well.
    EXPECT_FALSE(QFileInfo::exists(QDir(out.path()).filePath("Trip")));
    EXPECT_FALSE(QFileInfo::exists(created_folders_path()));
}

TEST(MainWindow, ClosingDuringAnEncodeCancelsItWaitsAndLeavesNoPartialFile) {
    TempApp app;
    ASSERT_TRUE(test::place_program(test::real_ffmpeg(), app.path("ffmpeg")));
    QTemporaryDir out;
    // The worker pointer and the partial path live outside the window's scope because both are
    // checked after the window is destroyed. QPointer turns null when the worker is deleted, which
    // makes that deletion observable.
    QPointer<EncodeWorker> worker;
    QString partial;
    {
        MainWindow w(quiet_options());
        BatchOptions o = w.test_seam().store.options();
        o.output_dir = out.path();
        w.set_batch_options(o);
        Task task = w.test_seam().tasks.make_task(test::clips().long_clip, QString(), 1);
        MediaInfo media;
        media.duration = 60.0;
        task.media = media;
        // The list receives a copy of the task, so later changes such as progress and output path
        // are visible only by looking the task up by id.
        const QString id = task.id;
        w.test_seam().tasks.append(task);
        test::part<TableController>(w)->refresh_table();
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        QCoreApplication::processEvents();  // the window has settled on the screen
        w.resize(1300, 700);
        w.start_queue();
        ASSERT_EQ(test::part<Scheduler>(w)->workers().size(), 1);
        worker = test::part<Scheduler>(w)->workers().first();
        // The output path is read after start_queue(), and the temporary name is derived from it.
        partial =
            partial_output_path(w.test_seam().tasks.find(id)->output_path.value_or(QString()));
        // Closing before any progress would not prove much; waiting for progress makes sure ffmpeg
        // is in the middle of the encode and has a partial file to remove.
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return w.test_seam().tasks.find(id)->progress > 0; }, 30000));
        ASSERT_TRUE(QFileInfo::exists(partial)) << "ffmpeg writes the temporary name";
        // The user confirms the question that a close during a run asks.
        set_question_answerer([](QMessageBox&) { return QMessageBox::Yes; });
        w.close();
        // The answerer outlives this window, so it is cleared to keep later tests from having
        // their questions confirmed automatically.
        set_question_answerer({});
        // The worker must still exist here for the next two checks to read it; its own deletion
        // comes only when the event loop runs again.
        ASSERT_NE(worker, nullptr);
        EXPECT_TRUE(worker->isFinished()) << "close returned before the worker ended";
        EXPECT_TRUE(worker->cancelled());
    }
    EXPECT_FALSE(QFileInfo::exists(partial)) << "the half-written output was left behind";
    EXPECT_TRUE(QFileInfo::exists(test::clips().long_clip));
    EXPECT_EQ(load_settings()["window"]["w"], 1300);
    // The worker deletes itself once its thread has ended and the loop runs.
    EXPECT_TRUE(QTest::qWaitFor([&] { return worker == nullptr; }, 5000));
}

TEST(MainWindow, ClosingDoesNotWaitForAStuckUpdateCheckAndItsLateAnswerLandsNowhere) {
    TempApp app;
    // The semaphore starts at zero, so the checker blocks in acquire() until the test releases it.
    // The flags are atomic because the checker runs on another thread while this one keeps
    // processing events.
    QSemaphore answer;
    std::atomic<bool> asked{false};
    std::atomic<bool> returned{false};
    MainWindow::Options o = quiet_options();
    o.update_checker = [&](const QString&, const QString&) {
        asked.store(true);
        answer.acquire();  // a server that never answers, as far as the window can tell
        // The late answer announces a forced update, the kind that would put up a blocking screen
        // if it still reached a window.
        UpdateInfo info;
        info.update = true;
        info.latest = QStringLiteral("9.0");
        info.upgrade_mode = QStringLiteral("force");
        returned.store(true);
        return info;
    };
    {
        MainWindow w(o);
        ASSERT_TRUE(QTest::qWaitFor([&] { return asked.load(); }, 5000));
        w.close();
    }  // without a bound this would wait for the answer for ever
    // Still false after the window's destructor has run, which proves that closing did not wait
    // for the checker.
    EXPECT_FALSE(returned.load());
    answer.release();
    // The checker captures this test's local variables by reference, so the test must not end
    // before the checker is past its last use of them.
    ASSERT_TRUE(QTest::qWaitFor([&] { return returned.load(); }, 5000));
    QTest::qWait(50);  // the late answer has nowhere to go, and nothing breaks
}

TEST(MainWindow, FillingThePanelSavesNothingAndAChangeSavesAtOnce) {
    TempApp app;
    MainWindow w(quiet_options());
    QSignalSpy changed(test::part<SettingsPanel>(w), &SettingsPanel::options_changed);
    BatchOptions hevc = w.test_seam().store.options();
    hevc.encode.preset = QStringLiteral("hevc");
    // Filling the controls from code must not count as a user's change: no signal, no write to
    // disk, and the store keeps its own preset.
    test::part<SettingsPanel>(w)->apply_options_to_controls(hevc);
    EXPECT_EQ(changed.count(), 0);
    // The settings file need not exist yet, so its existence is tested first and load_settings()
    // runs only when there is something to read.
    EXPECT_FALSE(QFileInfo::exists(settings_path()) && load_settings()["preset"] == "hevc");
    EXPECT_EQ(w.test_seam().store.options().encode.preset, "compact");
    // Selecting an entry in the combo box stands for the user's change. The entry is found by its
    // data value, so neither its position nor its visible text matters.
    test::named<QComboBox>(*test::part<SettingsPanel>(w), "cb_preset")
        ->setCurrentIndex(
            test::named<QComboBox>(*test::part<SettingsPanel>(w), "cb_preset")->findData("high"));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(w.test_seam().store.options().encode.preset, "high");
    // The file is read with no event processing in between, so a delayed save would fail here.
    EXPECT_EQ(load_settings()["preset"], "high");
}

// A settings.json that had to be replaced is reported once the window is up, not before.
TEST(MainWindow, ADamagedSettingsFileIsReportedWhenTheWindowShows) {
    TempApp app;
    app.write("torvix/settings.json", "{\"preset\": oops");
    MainWindow::Options o = quiet_options();
    o.boot_times = {50, 5000};
    MainWindow w(o);
    EXPECT_FALSE(
        test::named<QLabel>(*test::part<StatusBar>(w), "sb_state")->text().contains("设置文件"));
    w.start_boot();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.isVisible(); }, 5000));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return test::named<QLabel>(*test::part<StatusBar>(w), "sb_state")
                ->text()
                .startsWith("设置文件已损坏，已恢复默认设置");
        },
        5000))
        << test::named<QLabel>(*test::part<StatusBar>(w), "sb_state")->text().toStdString();
    // The backup must hold the damaged text unchanged, so the user's original content is not lost
    // when the defaults replace it.
    EXPECT_EQ(read_file(settings_backup_path()), "{\"preset\": oops");
}

TEST(Toast, WritesTheStateFieldAndFloatsAtTheBottomCentre) {
    TempApp app;
    MainWindow w(quiet_options());
    w.show();
    w.toast("输出目录已恢复为默认（桌面）");
    EXPECT_EQ(test::named<QLabel>(*test::part<StatusBar>(w), "sb_state")->text(),
              "输出目录已恢复为默认（桌面）");
    QLabel* label = test::part<FloatToast>(w)->label();
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->isVisible());
    EXPECT_EQ(label->objectName(), "floatToast");
    EXPECT_TRUE(label->testAttribute(Qt::WA_TransparentForMouseEvents));
    // The label is placed relative to its parent widget: centred horizontally and 30 pixels above
    // the bottom edge. A label 200 wide in a host 1000 wide sits at x = 400.
    const QWidget* host = label->parentWidget();
    EXPECT_EQ(label->x(), (host->width() - label->width()) / 2);
    EXPECT_EQ(label->y(), host->height() - label->height() - 30);
    EXPECT_EQ(test::part<FloatToast>(w)->timer()->interval(), FLOAT_TOAST_MS);

    w.resize(1500, 900);
    // Lets the resize reach the host and the label before the same two formulas are checked
    // against the new size.
    QApplication::processEvents();
    EXPECT_EQ(label->x(), (host->width() - label->width()) / 2);
    EXPECT_EQ(label->y(), host->height() - label->height() - 30);
    EXPECT_TRUE(w.grab().save(TORVIX_BUILD_DIR "/screens/main_window_toast.png"));
    // The next status refresh takes the state field back.
    test::part<StatusBar>(w)->update_status();
    EXPECT_EQ(test::named<QLabel>(*test::part<StatusBar>(w), "sb_state")->text(), "状态：空闲");
}

TEST(Toast, ShortRequestsGetTheFloorAndANewToastInterruptsAFade) {
    TempApp app;
    MainWindow w(quiet_options());
    w.show();
    FloatToast* t = test::part<FloatToast>(w);
    // The requested 100 is below the floor, so the timer takes FLOAT_TOAST_MIN_MS instead.
    w.float_toast("快", 100);
    EXPECT_EQ(t->timer()->interval(), FLOAT_TOAST_MIN_MS);
    EXPECT_TRUE(t->timer()->isActive());

    // Starting the fade directly avoids waiting for the timer and guarantees that the second toast
    // arrives while the animation is running.
    t->fade_float();
    EXPECT_EQ(t->animation()->state(), QAbstractAnimation::Running);
    w.float_toast("第二条");
    EXPECT_NE(t->animation()->state(), QAbstractAnimation::Running);
    // Stopping the animation alone would leave the label partly transparent, so the new toast also
    // has to restore full opacity and restart with the default duration.
    EXPECT_EQ(t->label()->graphicsEffect()->property("opacity").toDouble(), 1.0);
    EXPECT_EQ(t->timer()->interval(), FLOAT_TOAST_MS);
    EXPECT_TRUE(t->label()->isVisible());

    // Left alone, the toast fades and hides itself.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !t->label()->isVisible(); }, 5000));
}

TEST(UpdateCheck, AForcedUpdateKeepsTheWindowHiddenAndStoresTheInterval) {
    TempApp app;
    UpdateInfo info;
    info.update = true;
    info.latest = "3.0";
    // The spaces and capitals are deliberate: the mode has to be recognised regardless of case and
    // surrounding blanks.
    info.upgrade_mode = " FORCE ";
    info.check_interval = 7200;
    MainWindow::Options o = quiet_options(info);
    o.boot_times = {50, 5000};
    MainWindow w(o);
    w.start_boot();
    // The forced-update screen takes over from the splash; the window itself is never shown.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // The overlay does not exist until the check has reported, so the null test must come
            // before the visibility test.
            return test::part<UpdateFlow>(w)->force_overlay() != nullptr &&
                   test::part<UpdateFlow>(w)->force_overlay()->isVisible();
        },
        5000));
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return test::part<BootSequence>(w)->update_checked(); }, 5000));
    EXPECT_TRUE(w.test_seam().force_pending.load());
    EXPECT_EQ(test::part<BootSequence>(w)->splash(), nullptr);
    QTest::qWait(100);  // past the boot's floor
    EXPECT_FALSE(w.isVisible());
    // The window is disabled as well as hidden while the forced update is pending; the quit button
    // enables it again.
    EXPECT_FALSE(w.isEnabled());
    EXPECT_FALSE(test::part<BootSequence>(w)->ceiling_released());
    // "退出软件" closes the window and quits.
    test::part<UpdateFlow>(w)->force_overlay()->btn_quit->click();
    EXPECT_TRUE(w.isEnabled());
    const Settings saved = load_settings();
    EXPECT_EQ(saved["update_check"]["interval"], 7200);
    // The time of the last check is stored in Unix seconds. 1.7e9 falls in November 2023, so a
    // larger value shows that a real current time was written, not zero or a small counter.
    EXPECT_GT(saved["update_check"]["last"].get<double>(), 1.7e9);
}

TEST(UpdateCheck, NoUpdateShowsTheWindowOnceTheCheckReported) {
    TempApp app;
    std::atomic<int> calls{0};
    MainWindow::Options o = quiet_options(UpdateInfo{}, &calls);
    // The second boot time is far longer than the five-second wait below, so the window has to
    // appear because the check reported and not because the boot gave up waiting.
    o.boot_times = {50, 60000};
    MainWindow w(o);
    w.start_boot();
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.isVisible(); }, 5000));
    EXPECT_EQ(calls.load(), 1);
    EXPECT_FALSE(w.test_seam().force_pending.load());
    EXPECT_EQ(test::part<BootSequence>(w)->splash(), nullptr);
}

TEST(UpdateCheck, AnUnforcedCheckRespectsTheStoredInterval) {
    TempApp app;
    // 4102444800 is the start of the year 2100 in Unix seconds, so by the file the 3600-second
    // interval has not passed at start-up, and the forced check has to go out regardless.
    app.write("torvix/settings.json",
              R"({"update_check": {"last": 4102444800, "interval": 3600}})");
    std::atomic<int> calls{0};
    MainWindow w(quiet_options(UpdateInfo{}, &calls));
    EXPECT_EQ(test::part<UpdateFlow>(w)->get_check_interval(), 3600);
    // The forced check at start-up asks the service whatever the interval says.
    ASSERT_TRUE(QTest::qWaitFor([&] { return calls.load() == 1; }, 5000));
    // The counter rises when the service is asked, which is earlier than the report reaching the
    // window; waiting for the report keeps the two checks from overlapping.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return test::part<BootSequence>(w)->update_checked(); }, 5000));
    // An unforced check inside the interval reports at once, without a request.
    test::part<UpdateFlow>(w)->start_update_check(false);
    EXPECT_TRUE(test::part<BootSequence>(w)->update_checked());
    // Gives a request started by mistake time to reach the counter before it is read.
    QTest::qWait(100);
    EXPECT_EQ(calls.load(), 1) << "a throttled check still asked the service";
}

TEST(UpdateCheck, IntervalFallsBackToSixHours) {
    // 21600 seconds are six hours. A missing, negative or non-numeric interval falls back to it,
    // and the string "60" is not converted. Zero is a valid value and is kept, so the fallback
    // must not treat it as missing.
    const std::pair<const char*, long long> cases[] = {
        {R"({})", 21600},
        {R"({"update_check": {"interval": -5}})", 21600},
        {R"({"update_check": {"interval": "60"}})", 21600},
        {R"({"update_check": {"interval": 0}})", 0},
        {R"({"update_check": {"interval": 90}})", 90},
    };
    for (const auto& [file, expected] : cases) {
        TempApp app;
        app.write("torvix/settings.json", file);
        MainWindow w(quiet_options());
        EXPECT_EQ(test::part<UpdateFlow>(w)->get_check_interval(), expected) << file;
    }
}
