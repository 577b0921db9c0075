// Batch runs in the real main window (offscreen): from adding files to the summary, a reorder
// during a run, the open-folder command, the run lock and the shutdown countdown.
#include "app/float_toast.h"
#include "app/main_window.h"
#include "app/quiet_window.h"
#include "app/settings_panel.h"
#include "app/shutdown_countdown.h"
#include "app/status_bar.h"
#include "app/window_fixture.h"
#include "app/window_parts.h"
#include "core/settings_store.h"
#include "ffmpeg/media_fixture.h"
#include "ffmpeg/runner_helpers.h"
#include "queue/intake.h"
#include "support/failure_words.h"
#include "support/options_doc.h"
#include "support/platform_guard.h"
#include "support/qt_print.h"
#include "support/task_status_print.h"
#include "support/temp_app.h"
#include "table/formatting.h"
#include "table/table_controller.h"
#include "table/task_delegate.h"
#include "table/task_info_dialog.h"
#include "table/task_model.h"
#include "table/task_table.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

using namespace torvix;
using torvix::test::PlatformCalls;
using torvix::test::quiet_options;
using torvix::test::ScopedEnv;
using torvix::test::TempApp;

namespace {

// A program root with ffmpeg, a home whose desktop is a temporary folder, and the platform's
// reveal, open-folder and power-off calls recorded instead of carried out.
struct WindowRun : test::WindowFixture {
    // Only builds the path; nothing is created. An empty name gives the desktop folder itself with
    // a slash at its end, which is why the open-folder test compares such a path as a QDir and not
    // as text.
    QString desktop(const QString& name) const {
        return QDir(home.path()).filePath(QStringLiteral("Desktop/") + name);
    }
    // QFile::copy never overwrites, so using one name twice in a test fails the expectation here.
    // The path is returned even then, and the test goes on with whatever file lies there.
    QString copy(const QString& clip, const QString& name) const {
        const QString path = QDir(src.path()).filePath(name);
        EXPECT_TRUE(QFile::copy(clip, path));
        return path;
    }
    // qWaitFor keeps the event loop turning while it polls, and a run needs that to get on. It
    // returns as soon as the condition holds, or false after the limit; the long default leaves
    // room for real encodes, and callers assert the result.
    static bool wait(const std::function<bool()>& done, int ms = 60000) {
        return QTest::qWaitFor(done, ms);
    }
    // Goes through the model's display role, so the tests compare the words the table shows and
    // not the status stored in the task.
    static QString status_cell(MainWindow& w, int row) {
        return test::part<TableController>(w)->model()->index(row, COL_STATUS).data().toString();
    }
    // Meant for an empty list: it waits until the number of rows equals the number of paths added,
    // which rows already present would upset. The intake must also have nothing pending, so that a
    // test does not start while files are still being taken in.
    static void add_and_wait(MainWindow& w, const QStringList& paths) {
        w.add_files(paths);
        // A failed ASSERT leaves only this helper, not the test that called it, and it compiles
        // here only because the function returns void.
        ASSERT_TRUE(wait([&] {
            return w.test_seam().tasks.size() == paths.size() &&
                   test::part<Intake>(w)->pending() == 0;
        }));
    }
    // The folder is made first because saving a picture does not create missing directories. The
    // build directory is a string literal joined to the rest at compile time, so the macro has to
    // expand to a quoted string.
    static void save_shot(QWidget& w, const char* name) {
        QDir().mkpath(TORVIX_BUILD_DIR "/screens");
        EXPECT_TRUE(w.grab().save(QStringLiteral(TORVIX_BUILD_DIR "/screens/") + name));
    }
    // The space the kept outputs saved, read from the disk.
    static QString saved_on_disk(MainWindow& w) {
        // Gives the summaries a figure worked out apart from the program's own sums. Only
        // completed rows whose output was kept count: a source of 3,000,000 bytes with an output
        // of 1,000,000 adds 2,000,000, while failed, cancelled and dropped ones add nothing. The
        // files must still be on disk, since the size of a missing file reads as 0.
        long long saved = 0;
        for (const Task& t : w.test_seam().tasks) {
            if (t.status == TaskStatus::Completed && !t.larger_dropped && t.output_path) {
                saved += QFileInfo(t.input_path).size() - QFileInfo(*t.output_path).size();
            }
        }
        return fmt_mb(static_cast<double>(saved));
    }
    // visualRect answers in viewport coordinates, so the click has to go to the viewport and not
    // to the table around it. The name column is used because the status cell can hold a row
    // button, which would take the click for itself.
    static void click_row(MainWindow& w, int row, Qt::KeyboardModifiers mods = {}) {
        const QRect r = test::part<TaskTable>(w)->visualRect(
            test::part<TableController>(w)->model()->index(row, COL_NAME));
        QTest::mouseClick(test::part<TaskTable>(w)->viewport(), Qt::LeftButton, mods, r.center());
    }
};

TEST_F(WindowRun, ThreeClipsFromTheToolbarToTheSummaryAndTheRevealedOutput) {
    MainWindow w(quiet_options());
    w.show();
    // Added as b, a, c but listed as a, b, c: the click on row 1 near the end has to reveal the
    // output of b.
    add_and_wait(w, {copy(test::clips().clip, "b.mp4"), copy(test::clips().clip, "a.mp4"),
                     copy(test::clips().mpeg4_mkv, "c.mkv")});
    EXPECT_TRUE(test::named(w, "start_button")->isEnabled());
    EXPECT_EQ(test::named(w, "start_button")->text(), "▶  开始压缩");
    EXPECT_FALSE(test::named(w, "stop_button")->isEnabled());

    QTest::mouseClick(test::named(w, "start_button"), Qt::LeftButton);
    // Checked without waiting: the click itself must set the running flag and change the buttons
    // before control returns to the event loop. The first file is already encoding at that point
    // too.
    ASSERT_TRUE(w.test_seam().run.running.load());
    EXPECT_EQ(test::named(w, "start_button")->text(), "▶  压缩中…");
    EXPECT_FALSE(test::named(w, "start_button")->isEnabled());
    EXPECT_TRUE(test::named(w, "stop_button")->isEnabled());
    EXPECT_EQ(status_cell(w, 0), "压缩中");
    // Row 0 is the run's first file, so the file in row 1 is its second and shows the number 2
    // after the word for queued.
    EXPECT_EQ(status_cell(w, 1), "排队2") << "the waiting files carry their run numbers";
    save_shot(w, "window_run_started.png");

    ASSERT_TRUE(wait([&] { return !w.test_seam().run.running.load(); }));
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(status_cell(w, row), "完成")
            << test::error_of(w.test_seam().tasks.at(row)).value_or("").toStdString();
    }
    // Outputs take the source's base name with "_1" and end in .mp4 whatever the source was, so
    // c.mkv becomes c_1.mp4. The size check also catches an output that was created but left
    // empty.
    for (const char* name : {"a_1.mp4", "b_1.mp4", "c_1.mp4"}) {
        EXPECT_TRUE(QFileInfo(desktop(name)).size() > 0) << name;
    }
    // The saved figure is formatted by the same fmt_mb as in the program but summed from the
    // files, so the toast is held to what really lies on the disk.
    EXPECT_EQ(test::part<FloatToast>(w)->label()->text(),
              "本轮压缩完成：完成 3 个，节省 " + saved_on_disk(w));
    EXPECT_EQ(test::named(w, "start_button")->text(), "▶  开始压缩");
    EXPECT_TRUE(test::named(w, "start_button")->isEnabled());
    EXPECT_FALSE(test::named(w, "stop_button")->isEnabled());
    save_shot(w, "window_run_done.png");

    // The click makes row 1 the row the open-folder button acts on. The reveal is recorded, not
    // carried out, so the exact path can be compared.
    click_row(w, 1);
    QTest::mouseClick(test::named(w, "open_folder_button"), Qt::LeftButton);
    EXPECT_EQ(calls.revealed, QStringList{desktop("b_1.mp4")});
}

// A "源目录" run leaves its outputs beside the sources; adding the folder again leaves them out
// while the panel's switch is on (the default) and takes them as sources once it is off.
TEST_F(WindowRun, AFolderAddedAgainAfterASourceFolderRunLeavesItsOutputsOut) {
    MainWindow w(quiet_options());
    w.show();
    copy(test::clips().clip, "a.mp4");
    EXPECT_TRUE(
        test::named<QCheckBox>(*test::part<SettingsPanel>(w), "chk_skip_outputs")->isChecked());
    // Switched before the run starts, so that this run writes beside its source: a.mp4 gives
    // a~1.mp4 in the same folder, not a_1.mp4 on the desktop.
    test::named<QCheckBox>(*test::part<SettingsPanel>(w), "chk_source_dir")->click();
    w.add_folder(src.path());
    ASSERT_TRUE(wait(
        [&] { return w.test_seam().tasks.size() == 1 && test::part<Intake>(w)->pending() == 0; }));
    QTest::mouseClick(test::named(w, "start_button"), Qt::LeftButton);
    ASSERT_TRUE(wait([&] { return !w.test_seam().run.running.load(); }));
    ASSERT_EQ(status_cell(w, 0), "完成")
        << test::error_of(w.test_seam().tasks.at(0)).value_or("").toStdString();
    // The rest of the test depends on this file: without it the second scan would find nothing to
    // leave out.
    ASSERT_TRUE(QFileInfo::exists(QDir(src.path()).filePath("a~1.mp4")));

    // The folder now holds two videos, and each is skipped for its own reason: a.mp4 is already a
    // row, and a~1.mp4 is recognised as an output. Hence one and one in the message, and still a
    // single row.
    w.add_folder(src.path());
    ASSERT_TRUE(wait([&] { return test::part<Intake>(w)->pending() == 0; }));
    EXPECT_EQ(test::named<QLabel>(*test::part<StatusBar>(w), "sb_state")->text(),
              "1 个已在列表中、1 个是本程序的压缩结果，已跳过");
    EXPECT_EQ(w.test_seam().tasks.size(), 1);

    // The switch must reach the stored settings at once, since they are read back right after the
    // click with no wait between.
    test::named<QCheckBox>(*test::part<SettingsPanel>(w), "chk_skip_outputs")->click();
    EXPECT_EQ(load_settings()["skip_compressed"], false);
    // With the switch off only the duplicate check is left: a.mp4 is still refused as a row
    // already present, while a~1.mp4 becomes the second row.
    w.add_folder(src.path());
    ASSERT_TRUE(wait([&] { return test::part<Intake>(w)->pending() == 0; }));
    EXPECT_EQ(test::named<QLabel>(*test::part<StatusBar>(w), "sb_state")->text(),
              "已加入 1 个视频（来自文件夹）、1 个已在列表中");
    ASSERT_EQ(w.test_seam().tasks.size(), 2);
    EXPECT_EQ(w.test_seam().tasks.at(1).input_name, "a~1.mp4");
}

// The pause button: usable only during a run, it holds the encode (its ffmpeg stopped) and
// lets it go on; a stop during a pause ends the run with no ffmpeg left, and the button is reset.
TEST_F(WindowRun, PauseHoldsTheRunUntilContinuedAndAStopEndsIt) {
    MainWindow w(quiet_options());
    w.show();
    // The long clip comes first so that its encode lasts through two pauses and a stop. The short
    // one waits behind it and would show up as a new process if the run went on by mistake.
    add_and_wait(w,
                 {copy(test::clips().long_clip, "a_long.mp4"), copy(test::clips().clip, "b.mp4")});
    // The steps below poll row 0 for progress, so the order of the rows is settled here first.
    ASSERT_EQ(w.test_seam().tasks.at(0).input_name, "a_long.mp4");
    test::ChildPids pids;
    EXPECT_FALSE(test::named(w, "pause_button")->isEnabled());
    EXPECT_EQ(test::named(w, "pause_button")->text(), "⏸ 暂停");

    QTest::mouseClick(test::named(w, "start_button"), Qt::LeftButton);
    ASSERT_TRUE(w.test_seam().run.running.load());
    EXPECT_TRUE(test::named(w, "pause_button")->isEnabled());
    // The encode of the long file, told from the probes by the temporary output it writes.
    const auto encode_pid = [&] { return pids.pid_with_argument(QStringLiteral(".a_long")); };
    // Both conditions matter: progress above zero shows that the encode has really begun, and a
    // valid process id is needed for the state checks that follow.
    ASSERT_TRUE(wait([&] { return w.test_seam().tasks.at(0).progress > 0.0 && encode_pid() > 0; }));
    const qint64 ffmpeg = encode_pid();
    // The mark for the end of the test: an ffmpeg started for b.mp4 during the pause or the stop
    // would raise this count.
    const qsizetype children = pids.pids().size();

    // The spy has to exist before the click, or the repaint that the click sets off would be
    // missed.
    QSignalSpy repainted(test::part<TableController>(w)->model(), &QAbstractItemModel::dataChanged);
    QTest::mouseClick(test::named(w, "pause_button"), Qt::LeftButton);
    EXPECT_EQ(test::named(w, "pause_button")->text(), "▶ 继续");
    // The badge is repainted: nothing else would, with the encode standing still.
    EXPECT_TRUE(std::any_of(repainted.begin(), repainted.end(), [](const QList<QVariant>& args) {
        // The signal carries the top-left and bottom-right cells of the changed area, and the area
        // must contain row 0 and the status column. A change running from row 0 to row 1 over the
        // whole width passes; one for row 1 alone fails, because its first row is greater than 0.
        const auto from = args.at(0).value<QModelIndex>();
        const auto to = args.at(1).value<QModelIndex>();
        return from.row() <= 0 && to.row() >= 0 && from.column() <= COL_STATUS &&
               to.column() >= COL_STATUS;
    }));
    EXPECT_EQ(test::named<QLabel>(*test::part<StatusBar>(w), "sb_state")->text(), "状态：已暂停");
    // 'T' is the state letter of a stopped process. The button text changes within the click, but
    // the signal reaches ffmpeg in its own time, so the state is waited for.
    ASSERT_TRUE(wait([&] { return test::process_state(ffmpeg) == 'T'; }));
    EXPECT_EQ(status_cell(w, 0), "已暂停");
    save_shot(w, "window_run_paused.png");

    QTest::mouseClick(test::named(w, "pause_button"), Qt::LeftButton);
    EXPECT_EQ(test::named(w, "pause_button")->text(), "⏸ 暂停");
    EXPECT_EQ(test::named<QLabel>(*test::part<StatusBar>(w), "sb_state")->text(), "状态：运行中");
    EXPECT_EQ(status_cell(w, 0), "压缩中");
    // Any state but 'T' will do: an ffmpeg at work may be running or briefly asleep when it is
    // looked at, so asking for one certain letter could fail by chance.
    ASSERT_TRUE(wait([&] { return test::process_state(ffmpeg) != 'T'; }));

    // Paused a second time on purpose, so that the stop finds ffmpeg standing still. A stopped
    // process does not act on an ordinary request to end until it is continued, so this is the
    // case in which a stop could leave one behind.
    QTest::mouseClick(test::named(w, "pause_button"), Qt::LeftButton);
    ASSERT_TRUE(wait([&] { return test::process_state(ffmpeg) == 'T'; }));
    QTest::mouseClick(test::named(w, "stop_button"), Qt::LeftButton);
    ASSERT_TRUE(wait([&] { return !w.test_seam().run.running.load(); }));
    // The run's flag may fall before the system has cleared the process away, so its end gets a
    // wait of its own, with a shorter limit.
    EXPECT_TRUE(wait([&] { return !test::process_exists(ffmpeg); }, 10000));
    EXPECT_EQ(pids.pids().size(), children) << "nothing started during the pause or the stop";
    EXPECT_FALSE(test::named(w, "pause_button")->isEnabled());
    EXPECT_EQ(test::named(w, "pause_button")->text(), "⏸ 暂停");
    EXPECT_NE(test::named<QLabel>(*test::part<StatusBar>(w), "sb_state")->text(), "状态：已暂停");
    // A stopped file is not a failed one: it goes back to the queue, and with no run on its badge
    // shows the plain word without a number.
    EXPECT_EQ(status_cell(w, 0), "排队");
}

TEST_F(WindowRun, TheRunLeavesTheUsersSelectionAndCurrentRowAlone) {
    MainWindow w(quiet_options());
    w.show();
    add_and_wait(w, {copy(test::clips().clip, "a.mp4"), copy(test::clips().clip, "b.mp4"),
                     copy(test::clips().clip, "c.mp4"), copy(test::clips().clip, "d.mp4")});
    // The plain click selects row 1 alone, and the click with Ctrl adds row 3 and makes it the
    // current row. Two selected rows with the current one last let the test tell selection and
    // current row apart.
    click_row(w, 1);
    click_row(w, 3, Qt::ControlModifier);
    // Ids and not row numbers are kept, so the comparisons follow the files even if rows move.
    const QSet<QString> picked{w.test_seam().tasks.at(1).id, w.test_seam().tasks.at(3).id};
    const QString current = w.test_seam().tasks.at(3).id;
    ASSERT_EQ(test::part<TableController>(w)->selected_ids(), picked);

    // What the table showed shortly after one encode began: the selected ids and the id of the
    // current row, which is empty if there was none.
    struct Seen {
        QSet<QString> selected;
        QString current;
    };
    QList<Seen> at_starts;
    QObject::connect(test::part<Scheduler>(w), &Scheduler::encode_started, &w, [&] {
        // After the window has handled the start too.
        QTimer::singleShot(0, &w, [&] {
            const QModelIndex cur = test::part<TaskTable>(w)->currentIndex();
            at_starts << Seen{test::part<TableController>(w)->selected_ids(),
                              cur.isValid() ? w.test_seam().tasks.at(cur.row()).id : QString()};
        });
    });
    QTest::mouseClick(test::named(w, "start_button"), Qt::LeftButton);
    ASSERT_TRUE(wait([&] { return !w.test_seam().run.running.load(); }));
    // One sample for each of the four files. Without this check, a signal that never came would
    // leave the loop below with nothing to compare, and it would pass.
    ASSERT_EQ(at_starts.size(), 4);
    for (const Seen& seen : at_starts) {
        EXPECT_EQ(seen.selected, picked);
        EXPECT_EQ(seen.current, current);
    }

    // "重新列队" takes the rows the user picked, not the last one encoded.
    QTest::mouseClick(test::named(w, "requeue_button"), Qt::LeftButton);
    QStringList statuses;
    for (int row = 0; row < 4; ++row) {
        statuses << status_cell(w, row);
    }
    // Only rows 1 and 3 were picked, so they alone go back to the queue. Had the run moved the
    // selection to its last file, row 3 alone would have changed.
    EXPECT_EQ(statuses, (QStringList{"完成", "排队", "完成", "排队"}));

    // Del during the next run removes the picked file that waits and keeps the one encoding.
    QTest::mouseClick(test::named(w, "start_button"), Qt::LeftButton);
    // Rows 0 and 2 are finished, so this run starts with row 1, the first one waiting. The picked
    // pair is now one file encoding and one waiting, which is the mix the Delete key is tried on.
    ASSERT_EQ(w.test_seam().tasks.at(1).status, TaskStatus::Encoding);
    ASSERT_EQ(test::part<TableController>(w)->selected_ids(), picked);
    test::part<TaskTable>(w)->setFocus();  // the start button took the keyboard
    QTest::keyClick(test::part<TaskTable>(w), Qt::Key_Delete);
    EXPECT_EQ(test::named<QLabel>(*test::part<StatusBar>(w), "sb_state")->text(),
              "已从列表移除 1 个（未删除磁盘文件）、1 个正在压缩，已保留");
    // Row 3 is removed and row 1 stays although both were selected: four rows less one.
    EXPECT_EQ(w.test_seam().tasks.size(), 3);
    ASSERT_TRUE(wait([&] { return !w.test_seam().run.running.load(); }));
}

TEST_F(WindowRun, AQueueJumpKeepsTheSelectionOnTheSameFiles) {
    MainWindow w(quiet_options());
    w.show();
    add_and_wait(w, {copy(test::clips().long_clip, "a_long.mp4"), copy(test::clips().clip, "b.mp4"),
                     copy(test::clips().clip, "c.mp4"), copy(test::clips().clip, "d.mp4")});
    // The long clip in row 0 keeps the run busy while the mouse works on the waiting rows; with a
    // short one, d could be taken before its button is clicked.
    w.start_queue();
    ASSERT_EQ(w.test_seam().tasks.at(0).status, TaskStatus::Encoding);
    click_row(w, 1);
    click_row(w, 3, Qt::ControlModifier);
    const QString b = w.test_seam().tasks.at(1).id;
    const QString d = w.test_seam().tasks.at(3).id;

    // d's own "⬆ 插队" button, clicked with the mouse.
    const QRect cell = test::part<TaskTable>(w)->visualRect(
        test::part<TableController>(w)->model()->index(3, COL_STATUS));
    // The rectangle comes from the delegate's own function, fed with the cell and the table's
    // font, so the click follows the drawn button if its size changes.
    const QPoint jump =
        TaskDelegate::jump_button_rect(cell, test::part<TaskTable>(w)->font()).center();
    // button_at answers with the column as x and the row as y. Asserting it first tells a click
    // that missed the button apart from a jump that did not work.
    ASSERT_EQ(test::part<TaskTable>(w)->button_at(jump), QPoint(COL_STATUS, 3));
    QTest::mouseClick(test::part<TaskTable>(w)->viewport(), Qt::LeftButton, {}, jump);
    // Index 0 belongs to the file being encoded, so 1 is the first place a jump can reach. d moves
    // from 3 to 1 and b slides from 1 to 2; a selection kept by row number would now point at the
    // wrong files.
    ASSERT_EQ(w.test_seam().tasks.index_of(d), 1) << "d is next";
    EXPECT_EQ(test::part<TableController>(w)->selected_ids(), (QSet<QString>{b, d}));
    ASSERT_TRUE(test::part<TaskTable>(w)->currentIndex().isValid());
    EXPECT_EQ(w.test_seam().tasks.at(test::part<TaskTable>(w)->currentIndex().row()).id, d);
    ASSERT_NE(test::part<TableController>(w)->ctx_task(), nullptr);
    EXPECT_EQ(test::part<TableController>(w)->ctx_task()->id, d)
        << "the row last clicked is still d";
    // Everything of interest has been checked, so the run is stopped instead of being waited out.
    test::named(w, "stop_button")->click();
    ASSERT_TRUE(wait([&] { return !w.test_seam().run.running.load(); }));
}

TEST_F(WindowRun, FailedFilesSayWhyInTheBadgeTooltipAndTheInfoDialog) {
    MainWindow w(quiet_options());
    w.show();
    const QString text = copy(test::clips().corrupt, "a_text.mp4");
    const QString cut = src.filePath("b_cut.mp4");
    {
        // Half of a real clip stands for a recording or transfer that was cut short. The inner
        // block closes both files, so the written half is complete on disk before the window reads
        // it.
        QFile whole(test::clips().long_clip);
        ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
        QFile part(cut);
        ASSERT_TRUE(part.open(QIODevice::WriteOnly));
        part.write(whole.read(whole.size() / 2));
    }
    const QString gone = copy(test::clips().clip, "c_gone.mp4");
    add_and_wait(w, {text, cut, gone});
    // Removed only after the intake has finished with it, so the row exists and the failure comes
    // from the run, not from adding the file.
    ASSERT_TRUE(QFile::remove(gone));
    w.start_queue();
    ASSERT_TRUE(wait([&] { return !w.test_seam().run.running.load(); }));

    // In row order: a_text, b_cut, c_gone. The letters at the front of the names fix that order,
    // and the loop and the dialog check both index this list by row.
    const QStringList causes{QStringLiteral("不是视频文件，或格式无法识别"),
                             QStringLiteral("文件已损坏或不完整（可能没有录完或没有传完）"),
                             QStringLiteral("源文件不存在（可能已被移动、改名或删除）")};
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(w.test_seam().tasks.at(row).input_name.toStdString());
        EXPECT_EQ(status_cell(w, row), "失败");
        EXPECT_EQ(test::part<TableController>(w)
                      ->model()
                      ->index(row, COL_STATUS)
                      .data(Qt::ToolTipRole)
                      .toString(),
                  QStringLiteral("失败原因：") + causes[row] + "\n（双击查看详细信息）");
    }

    QString copied;
    QStringList on_screen;
    // Armed before the double click because it has to fire inside it, in the event loop of the
    // open dialog: the texts it gathers are read straight after the click. It also presses the
    // close button, without which the double click would not return.
    QTimer::singleShot(0, [&] {
        if (auto* dialog = qobject_cast<TaskInfoDialog*>(w.info_dialog())) {
            copied = dialog->copy_text();
            for (QLabel* label : dialog->findChildren<QLabel*>()) {
                on_screen << label->text();
            }
            save_shot(*dialog, "info_dialog_failed.png");
            test::named<QPushButton>(*dialog, "close_button")->click();
        }
    });
    // Row 1 is the cut file, the case in which ffmpeg has lines of its own to show.
    const QPoint name = test::part<TaskTable>(w)
                            ->visualRect(test::part<TaskTable>(w)->model()->index(1, COL_NAME))
                            .center();
    QTest::mouseClick(test::part<TaskTable>(w)->viewport(), Qt::LeftButton, Qt::NoModifier, name);
    QTest::mouseDClick(test::part<TaskTable>(w)->viewport(), Qt::LeftButton, Qt::NoModifier, name);
    EXPECT_TRUE(on_screen.contains("失败原因"));
    EXPECT_TRUE(on_screen.contains(causes[1]));
    // Holds the heading, the cause and the start of ffmpeg's output together in this order;
    // checking the three apart would let them drift into different sections.
    EXPECT_TRUE(copied.contains("【失败原因】\n失败原因：" + causes[1] + "\nffmpeg 输出："))
        << copied.toStdString();
    EXPECT_TRUE(copied.contains("moov atom not found")) << "ffmpeg's own last lines";
    EXPECT_FALSE(copied.contains("预估节省")) << "a failed file saved nothing";
}

// A file replaced after its row was probed is encoded, and shown, as it is at the run: a longer
// one, a shorter one, and one of the very same size that only its modification time gives away
// (a shorter clip padded with an MP4 "free" box).
TEST_F(WindowRun, ASourceReplacedAfterItsProbeIsEncodedAndShownAsItIsNow) {
    // Uses EXPECT and not ASSERT because a lambda that returns a value cannot leave through
    // ASSERT. An unreadable file gives empty bytes, which the size check further down then
    // rejects.
    const auto bytes_of = [](const QString& path) {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    };
    const QByteArray two_s = bytes_of(test::clips().clip);
    const QByteArray one_s = bytes_of(test::size_clips().small);
    // The filler box needs at least 8 bytes for its header, 4 for the length and 4 for the type,
    // so the shorter clip must be that much smaller.
    ASSERT_GE(two_s.size(), one_s.size() + 8);
    QByteArray one_s_padded = one_s;
    const qint64 pad = two_s.size() - one_s.size();
    // The length of an MP4 box is written with its highest byte first and includes the header. A
    // gap of 1000 bytes gives 00 00 03 E8, then "free", then 992 zeros, 1000 in all. Players skip
    // such a box, so the padded clip still lasts one second.
    for (int shift : {24, 16, 8, 0}) {
        one_s_padded.append(static_cast<char>((pad >> shift) & 0xff));
    }
    one_s_padded.append("free");
    one_s_padded.append(QByteArray(pad - 8, '\0'));
    ASSERT_EQ(one_s_padded.size(), two_s.size());

    const struct {
        const char* name;
        QByteArray added;
        QByteArray replaced_by;
        // The length expected after the run, that of the replacement and not of the file first
        // added.
        double seconds;
    } cases[] = {
        {"a_longer.mp4", one_s, two_s, 2.0},
        {"b_shorter.mp4", two_s, one_s, 1.0},
        {"c_same_size.mp4", two_s, one_s_padded, 1.0},
    };
    // The modification time is set by hand on each write, so the test does not hang on the clock
    // or on how finely the file system keeps times.
    const auto put = [](const QString& path, const QByteArray& data, const QDateTime& when) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(data), data.size());
        ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
    };
    const QDateTime added_at = QDateTime::fromSecsSinceEpoch(1600000000);
    QStringList paths;
    for (const auto& c : cases) {
        paths << src.filePath(c.name);
        put(paths.back(), c.added, added_at);
    }
    MainWindow w(quiet_options());
    w.show();
    add_and_wait(w, paths);
    // An empty intake is not enough here: each row must hold the length of its first file, or
    // there would be no stale probe for the run to correct.
    ASSERT_TRUE(wait([&] {
        return std::all_of(w.test_seam().tasks.begin(), w.test_seam().tasks.end(),
                           [](const Task& t) { return t.media && t.media->duration > 0; });
    }));
    // An hour later than the first write. For c_same_size.mp4 the byte count has not changed, so
    // this is the only difference visible without reading the file.
    for (int i = 0; i < 3; ++i) {
        put(paths[i], cases[i].replaced_by, added_at.addSecs(3600));
    }

    w.start_queue();
    ASSERT_TRUE(wait([&] { return !w.test_seam().run.running.load(); }));
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(cases[i].name);
        // Rows are looked up by path, so their order does not matter. The search halts at the last
        // row even without a match, which keeps the index valid, and the assertion after it
        // reports the miss.
        int row = 0;
        while (row < w.test_seam().tasks.size() - 1 &&
               w.test_seam().tasks.at(row).input_path != paths[i]) {
            ++row;
        }
        const Task& t = w.test_seam().tasks.at(row);
        ASSERT_EQ(t.input_path, paths[i]);
        EXPECT_EQ(status_cell(w, row), "完成") << test::error_of(t).value_or("").toStdString();
        // Read from the disk now, after the replacement, so a size remembered from the first probe
        // fails for the first two files.
        const long long size = QFileInfo(paths[i]).size();
        EXPECT_EQ(t.source_size, size);
        EXPECT_EQ(test::part<TableController>(w)->model()->index(row, COL_SOURCE).data().toString(),
                  fmt_mb(static_cast<double>(size)));
        ASSERT_TRUE(t.media.has_value());
        // Encoders and containers round a clip's length a little, so a tenth of a second is
        // allowed; the two clips lie a whole second apart and cannot be confused.
        EXPECT_NEAR(t.media->duration, cases[i].seconds, 0.1);
        ASSERT_TRUE(t.output_size.has_value());
        // The share saved, against the present size of the source: an output of 250 bytes from
        // 1000 gives (1 - 0.25) * 100, shown as "75.0%".
        EXPECT_EQ(
            test::part<TableController>(w)->model()->index(row, COL_RATIO).data().toString(),
            QString::number(
                (1.0 - static_cast<double>(*t.output_size) / static_cast<double>(size)) * 100.0,
                'f', 1) +
                u'%');
    }
}

// A run in which one of two files failed says so at its end: in the toast, in the status bar's
// overall progress (the run is over) and, with the automatic shutdown on, in the countdown.
struct RunEnd : WindowRun, ::testing::WithParamInterface<bool> {};

TEST_P(RunEnd, WithAFailureSaysWhatHappened) {
    const bool shutdown = GetParam();
    MainWindow w(quiet_options());
    w.show();
    add_and_wait(w, {copy(test::clips().clip, "a.mp4"), copy(test::clips().corrupt, "b_text.mp4")});
    // Starts from the window's current options, so everything but the shutdown switch and its
    // seconds stays as the fixture set it. Thirty seconds keep the countdown from reaching zero
    // while its texts are read.
    BatchOptions o = w.test_seam().store.options();
    o.shutdown = shutdown;
    o.countdown_secs = 30;
    w.set_batch_options(o);
    QTest::mouseClick(test::named(w, "start_button"), Qt::LeftButton);
    ASSERT_TRUE(wait([&] { return !w.test_seam().run.running.load(); }));
    ASSERT_EQ(status_cell(w, 0), "完成");
    ASSERT_EQ(status_cell(w, 1), "失败");
    const QString outcome = "完成 1 个，失败 1 个，节省 " + saved_on_disk(w);
    EXPECT_EQ(test::named<QLabel>(*test::part<StatusBar>(w), "sb_total")->text(), "总进度 100.00%")
        << "nothing is left to do";
    // With the switch off the toast carries the whole summary and no countdown may exist. The test
    // ends here, since everything below needs the dialog.
    if (!shutdown) {
        ASSERT_EQ(w.countdown(), nullptr);
        EXPECT_EQ(test::part<FloatToast>(w)->label()->text(), "本轮压缩结束：" + outcome);
        save_shot(w, "window_run_failed_summary.png");
        return;
    }
    ASSERT_NE(w.countdown(), nullptr);
    QStringList texts;
    for (const QLabel* l : w.countdown()->findChildren<QLabel*>()) {
        // The label binds numbers to their units with no-break spaces, which would make a
        // comparison with ordinary text fail.
        texts << l->text().replace(QChar(0x00A0), u' ');  // its numbers keep to their units
    }
    EXPECT_TRUE(
        texts.contains("⏻  即将自动关机\n本轮已结束：完成 1 个，失败 1 个。\n"
                       "如无需关机，请点击取消。"))
        << texts.join(" | ").toStdString();
    save_shot(*w.countdown(), "shutdown_countdown_failed.png");
    // Cancelling has to leave the recorded number of power-offs at zero although the shutdown was
    // due.
    QTest::mouseClick(test::named<QPushButton>(*w.countdown(), "cancel_button"), Qt::LeftButton);
    EXPECT_EQ(calls.power_offs, 0);
}

// Bool() yields false and then true, and the function turns them into readable test names in place
// of bare indexes.
INSTANTIATE_TEST_SUITE_P(ShutdownOffOrOn, RunEnd, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Countdown" : "Toast"; });

// "■ 停止" counts the files of the run that went back to the queue: not a file cancelled
// earlier in the run, which stays "已取消".
TEST_F(WindowRun, AStopCountsTheFilesItPutBackInTheQueue) {
    MainWindow w(quiet_options());
    w.show();
    // Two long clips, so that there is time to cancel the first and still catch the second in the
    // middle of its encode.
    add_and_wait(w, {copy(test::clips().long_clip, "a_long.mp4"),
                     copy(test::clips().long_clip, "b_long.mp4"), copy(test::clips().clip, "c.mp4"),
                     copy(test::clips().clip, "d.mp4")});
    QTest::mouseClick(test::named(w, "start_button"), Qt::LeftButton);
    ASSERT_TRUE(wait([&] { return w.test_seam().tasks.at(0).progress > 0.0; }));
    test::part<TableController>(w)->on_row_button(
        w.test_seam().tasks.at(0).id);  // the row's "取消"
    // Waiting for progress on the second file shows that the run went on after the cancel, so the
    // stop has a half-done encode to put back.
    ASSERT_TRUE(wait([&] { return w.test_seam().tasks.at(1).progress > 0.0; }));
    ASSERT_EQ(w.test_seam().tasks.at(0).status, TaskStatus::Cancelled);
    QTest::mouseClick(test::named(w, "stop_button"), Qt::LeftButton);
    ASSERT_TRUE(wait([&] { return !w.test_seam().run.running.load(); }));
    QStringList statuses;
    for (int row = 0; row < 4; ++row) {
        statuses << status_cell(w, row);
    }
    ASSERT_EQ(statuses, (QStringList{"已取消", "排队", "排队", "排队"}));
    // One cancelled and three back in the queue: b_long, which was interrupted, and c and d, which
    // never started. Counting all four as unfinished would be the mistake this text guards
    // against.
    EXPECT_EQ(test::part<FloatToast>(w)->label()->text(),
              "已停止压缩：取消 1 个；3 个未完成已回到排队，临时文件已清理");
}

// The last run's figures in the status bar go with its rows: a list emptied or put back in the
// queue between runs shows none of them.
TEST_F(WindowRun, AClearOrARequeueAfterARunResetsItsFigures) {
    MainWindow w(quiet_options());
    w.show();
    // Runs the list to its end and checks that the figures are really there, for otherwise their
    // reset could not be seen. A failed ASSERT inside leaves only the lambda, and the test goes
    // on.
    const auto finish_a_run = [&] {
        QTest::mouseClick(test::named(w, "start_button"), Qt::LeftButton);
        ASSERT_TRUE(wait([&] { return !w.test_seam().run.running.load(); }));
        ASSERT_EQ(status_cell(w, 0), "完成");
        ASSERT_EQ(test::named<QLabel>(*test::part<StatusBar>(w), "sb_total")->text(),
                  "总进度 100.00%");
        ASSERT_NE(test::named<QLabel>(*test::part<StatusBar>(w), "sb_elapsed")->text(),
                  "总用时：—");
    };
    add_and_wait(w, {copy(test::clips().long_clip, "a_long.mp4")});
    finish_a_run();
    QTest::mouseClick(test::named(w, "requeue_button"), Qt::LeftButton);
    ASSERT_EQ(status_cell(w, 0), "排队");
    EXPECT_EQ(test::named<QLabel>(*test::part<StatusBar>(w), "sb_total")->text(), "总进度 0.00%");
    EXPECT_EQ(test::named<QLabel>(*test::part<StatusBar>(w), "sb_elapsed")->text(), "总用时：—");

    // A second run over the requeued row brings the figures back, so the clear is tried on a full
    // status bar and not on one the requeue has already reset.
    finish_a_run();
    QTest::mouseClick(test::named(w, "clear_button"), Qt::LeftButton);
    ASSERT_EQ(w.test_seam().tasks.size(), 0);
    EXPECT_EQ(test::named<QLabel>(*test::part<StatusBar>(w), "sb_total")->text(), "总进度 0.00%");
    EXPECT_EQ(test::named<QLabel>(*test::part<StatusBar>(w), "sb_elapsed")->text(), "总用时：—");
    EXPECT_EQ(test::named<QLabel>(*test::part<StatusBar>(w), "sb_teta")->text(), "总剩余：—");
}

TEST_F(WindowRun, DraggingAFileUpDuringARunMakesItTheNextEncode) {
    MainWindow w(quiet_options());
    w.show();
    add_and_wait(w, {copy(test::clips().long_clip, "long.mp4"), copy(test::clips().clip, "a.mp4"),
                     copy(test::clips().clip, "b.mp4")});
    // The list stands as a, b, long after the intake; moving row 2 to the front gives long, a, b.
    // The ids are taken after this move, so each name stands for its own file.
    ASSERT_TRUE(test::part<TableController>(w)->handle_drop({2}, 0));  // long first
    const QString lng = w.test_seam().tasks.at(0).id;
    const QString a = w.test_seam().tasks.at(1).id;
    const QString b = w.test_seam().tasks.at(2).id;
    w.start_queue();
    ASSERT_TRUE(wait([&] { return w.test_seam().tasks.find(lng)->progress > 0; }));

    // Turns long, a, b into long, b, a while the first is encoding. From here on files are found
    // by id, since the row numbers no longer match the order in which they were added.
    ASSERT_TRUE(test::part<TableController>(w)->handle_drop({2}, 1));  // b above a
    click_row(w, 2);  // a waiting file of the run offers its jump button
    // This local rectangle hides the fixture's status_cell function for the rest of the test, so
    // the later checks read the status from the task.
    const QRect status_cell = test::part<TaskTable>(w)->visualRect(
        test::part<TableController>(w)->model()->index(2, COL_STATUS));
    EXPECT_EQ(test::part<TaskTable>(w)->button_at(status_cell.center()), QPoint(COL_STATUS, 2));
    save_shot(w, "window_run_jump_button.png");
    test::part<TableController>(w)->on_row_button(lng);  // the row's "取消"
    // Cancelling the long file frees the encoder. The first sign that b has left the queue is the
    // moment to look at a, which must still be waiting.
    ASSERT_TRUE(wait([&] { return w.test_seam().tasks.find(b)->status != TaskStatus::Queued; }));
    EXPECT_EQ(w.test_seam().tasks.find(a)->status, TaskStatus::Queued) << "b was taken before a";
    ASSERT_TRUE(wait([&] { return !w.test_seam().run.running.load(); }));
    EXPECT_EQ(w.test_seam().tasks.find(lng)->status, TaskStatus::Cancelled);
    EXPECT_EQ(test::part<FloatToast>(w)->label()->text(),
              "本轮压缩结束：完成 2 个，取消 1 个，节省 " + saved_on_disk(w));
}

TEST_F(WindowRun, OpenFolderShowsTheFileBehindTheRowOrTheOutputFolder) {
    MainWindow w(quiet_options());
    w.show();
    const QString source = copy(test::clips().clip, "a.mp4");
    const QString output = desktop("a_1.mp4");
    // A plain copy stands in for a finished encode: only the presence of the file matters here, so
    // no run is needed.
    ASSERT_TRUE(QFile::copy(source, output));
    // Puts a row straight into the list in the wanted state, past the intake and the probe. That
    // allows states that are hard to reach otherwise, such as two rows for one source, or a source
    // that never existed.
    const auto add = [&](const QString& path, TaskStatus status, const QString& out) {
        Task t = w.test_seam().tasks.make_task(path, QString(), 1);
        t.status = status;
        t.output_path = out;
        w.test_seam().tasks.append(t);
    };
    add(source, TaskStatus::Completed, output);                       // 0: finished, output on disk
    add(source, TaskStatus::Completed, desktop("gone_1.mp4"));        // 1: finished, output deleted
    add(source, TaskStatus::Queued, QString());                       // 2: waiting, source on disk
    add(src.filePath("missing.mp4"), TaskStatus::Failed, QString());  // 3: source gone
    // The rows were appended behind the controller's back, so the table has to be told to catch up
    // before a row number is used.
    test::part<TableController>(w)->refresh_table();

    // One press of the open-folder command. In each case just one of revealed, opened and message
    // is filled, and the empty ones mean that this outcome must not occur; an empty row means that
    // no row is chosen.
    struct Case {
        const char* name;
        std::optional<int> row;
        const char* patch;  // settings changed for the case
        QString revealed;
        QString opened;
        QString message;
    };
    const QList<Case> cases{
        {"finished row", 0, "{}", output, {}, {}},
        {"finished row, output deleted", 1, "{}", {}, {}, "被压缩文件不存在"},
        {"waiting row", 2, "{}", source, {}, {}},
        {"failed row, source gone", 3, "{}", {}, {}, "被压缩文件不存在"},
        {"no row, source-folder mode",
         std::nullopt,
         R"({"output_to_source":true})",
         {},
         {},
         "当前为「源目录」模式：结果保存在各自源文件旁边"},
        {"no row, custom folder gone",
         std::nullopt,
         R"({"output_dir":{"enabled":true,"path":"/nonexistent/out"}})",
         {},
         {},
         "暂无可打开的输出目录"},
        {"no row, the desktop", std::nullopt, "{}", {}, desktop(""), {}},
    };
    const BatchOptions base = w.test_seam().store.options();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Back to the starting options before each patch. The patch is merged into the stored
        // document, so without this the source-folder switch of one case would still be on in the
        // next.
        w.set_batch_options(base);
        w.set_batch_options(
            options_from(deep_merge(w.test_seam().store.document(), Settings::parse(c.patch))));
        test::part<TableController>(w)->test_seam().ctx_row = c.row;
        calls.revealed.clear();
        calls.opened.clear();
        // The label does not exist until a first toast has been shown. Clearing it keeps a message
        // left by an earlier case from passing for this one.
        if (QLabel* label = test::part<FloatToast>(w)->label()) {
            label->clear();
        }
        w.on_open_dir();
        EXPECT_EQ(calls.revealed, c.revealed.isEmpty() ? QStringList() : QStringList{c.revealed});
        // Compared as QDir because the expected path ends in a slash and the opened one may not.
        // The count is checked apart, and the guard below keeps first() off an empty list.
        EXPECT_EQ(calls.opened.size(), c.opened.isEmpty() ? 0 : 1);
        if (!c.opened.isEmpty() && !calls.opened.isEmpty()) {
            EXPECT_EQ(QDir(calls.opened.first()), QDir(c.opened));
        }
        if (!c.message.isEmpty()) {
            ASSERT_NE(test::part<FloatToast>(w)->label(), nullptr);
            EXPECT_EQ(test::part<FloatToast>(w)->label()->text(), c.message);
        }
    }

    // Failures of the file manager are reported with its own words.
    w.set_batch_options(base);
    calls.reveal_error = "没有文件管理器";
    test::part<TableController>(w)->test_seam().ctx_row = 0;
    w.on_open_dir();
    EXPECT_EQ(test::named<QLabel>(*test::part<StatusBar>(w), "sb_state")->text(),
              "打开失败：没有文件管理器");
    calls.open_error = "xdg-open 不可用";
    // Without a row the command opens the output folder instead of revealing a file, so the second
    // error is the one reported although the first is still set; the two messages differ in their
    // opening words.
    test::part<TableController>(w)->test_seam().ctx_row.reset();
    w.on_open_dir();
    EXPECT_EQ(test::named<QLabel>(*test::part<StatusBar>(w), "sb_state")->text(),
              "打开目录失败：xdg-open 不可用");
}

// ---- the shutdown countdown -------------------------------------------------------------------

TEST(ShutdownCountdownDialog, CountsFiveToZeroAndPowersOff) {
    PlatformCalls calls;
    QWidget owner;
    // A QPointer, because the dialog deletes itself once it has closed; it turns null then, where
    // a plain pointer would dangle.
    QPointer<ShutdownCountdown> d = new ShutdownCountdown(5, &owner);
    d->show();
    EXPECT_EQ(d->windowTitle(), "自动关机");
    EXPECT_EQ(d->size(), QSize(330, 240));
    EXPECT_TRUE(d->isModal());
    EXPECT_EQ(test::named<QTimer>(*d, "countdown_timer")->interval(), 1000);
    EXPECT_TRUE(test::named<QTimer>(*d, "countdown_timer")->isActive());
    QStringList shown{test::named<QLabel>(*d, "seconds")->text()};
    // The ticks are called by hand and no event loop runs between them, so the real timer cannot
    // add one of its own. The first text and five ticks make the six values from 5 to 0.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(calls.power_offs, 0) << "not before zero";
        d->sd_tick();
        shown << test::named<QLabel>(*d, "seconds")->text();
    }
    EXPECT_EQ(shown, (QStringList{"5", "4", "3", "2", "1", "0"}));
    // Exactly one power-off, on the tick that reaches zero, and the timer has to stop with it so
    // that no later tick asks again.
    EXPECT_EQ(calls.power_offs, 1);
    EXPECT_FALSE(test::named<QTimer>(*d, "countdown_timer")->isActive());
    EXPECT_FALSE(d->isVisible());
}

TEST(ShutdownCountdownDialog, TextsButtonsAndLooks) {
    QWidget owner;
    ShutdownCountdown d(60, &owner);
    d.show();
    // The layout is walked by position, so the order is held too: the text at 0, the seconds at 1
    // and the row of buttons at 2.
    const auto* col = qobject_cast<QVBoxLayout*>(d.layout());
    ASSERT_NE(col, nullptr);
    EXPECT_EQ(col->contentsMargins(), QMargins(22, 20, 22, 20));
    EXPECT_EQ(col->spacing(), 10);
    const auto* text = qobject_cast<QLabel*>(col->itemAt(0)->widget());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(
        text->text(),
        "⏻  即将自动关机\n全部任务已完成。如无需关机，请点击取消。");
    EXPECT_TRUE(text->wordWrap());
    EXPECT_EQ(text->styleSheet(), "color:#334155;font-size:13px;");
    EXPECT_EQ(col->itemAt(1)->widget(), test::named<QLabel>(d, "seconds"));
    EXPECT_EQ(test::named<QLabel>(d, "seconds")->text(), "60");
    EXPECT_EQ(test::named<QLabel>(d, "seconds")->alignment(), Qt::AlignCenter);
    EXPECT_EQ(test::named<QLabel>(d, "seconds")->styleSheet(),
              "font-size:38px;font-weight:800;color:#ef4444;");
    // The third item is a nested layout and not a widget, so it is asked for as one.
    const QLayout* row = col->itemAt(2)->layout();
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->itemAt(0)->widget(), test::named<QPushButton>(d, "shutdown_now_button"))
        << "立即关机 first, then 取消";
    EXPECT_EQ(row->itemAt(1)->widget(), test::named<QPushButton>(d, "cancel_button"));
    EXPECT_EQ(test::named<QPushButton>(d, "shutdown_now_button")->text(), "立即关机");
    EXPECT_EQ(test::named<QPushButton>(d, "cancel_button")->text(), "取消");
    EXPECT_EQ(test::named<QPushButton>(d, "shutdown_now_button")->styleSheet(),
              "background:#ef4444;color:#ffffff;border:none;border-radius:10px;padding:8px;"
              "font-weight:700;");
    EXPECT_EQ(test::named<QPushButton>(d, "cancel_button")->styleSheet(),
              "border:1px solid #e2e8f0;border-radius:10px;padding:8px;background:#ffffff;");
    for (const QPushButton* b : {test::named<QPushButton>(d, "shutdown_now_button"),
                                 test::named<QPushButton>(d, "cancel_button")}) {
        EXPECT_EQ(b->cursor().shape(), Qt::PointingHandCursor);
        EXPECT_FALSE(b->autoDefault()) << "Return must not power the machine off";
    }
    QDir().mkpath(TORVIX_BUILD_DIR "/screens");
    EXPECT_TRUE(d.grab().save(TORVIX_BUILD_DIR "/screens/shutdown_countdown.png"));
    d.reject();
}

TEST(ShutdownCountdownDialog, EveryWayToStopItAtThreeMeansNoShutdownEver) {
    // The cancel button, the Escape key and the window's close button reach the dialog by
    // different routes, and each has to stop the timer as well as hide the window.
    const QList<std::pair<const char*, std::function<void(ShutdownCountdown*)>>> ways{
        {"取消",
         [](ShutdownCountdown* d) {
             QTest::mouseClick(test::named<QPushButton>(*d, "cancel_button"), Qt::LeftButton);
         }},
        {"Escape", [](ShutdownCountdown* d) { QTest::keyClick(d, Qt::Key_Escape); }},
        {"close button", [](ShutdownCountdown* d) { d->close(); }},
    };
    for (const auto& [name, stop] : ways) {
        SCOPED_TRACE(name);
        // Made anew for each way, so a power-off in one round cannot be carried into the next.
        PlatformCalls calls;
        QWidget owner;
        QPointer<ShutdownCountdown> d = new ShutdownCountdown(5, &owner);
        d->show();
        d->sd_tick();
        d->sd_tick();
        ASSERT_EQ(test::named<QLabel>(*d, "seconds")->text(), "3");
        stop(d);
        EXPECT_FALSE(test::named<QTimer>(*d, "countdown_timer")->isActive());
        EXPECT_FALSE(d->isVisible());
        // The dialog and its timer are gone for good.
        EXPECT_TRUE(QTest::qWaitFor([&] { return d == nullptr; }, 2000));
        EXPECT_EQ(calls.power_offs, 0);
    }
}

TEST(ShutdownCountdownDialog, ShutDownNowAndTheWindowsCountdownLimits) {
    PlatformCalls calls;
    TempApp app;
    MainWindow w(quiet_options());
    // Splices the raw JSON text into a patch, so values of the wrong type can be stored as well:
    // "1000" becomes a number, while the text with quotes inside it becomes a JSON string.
    const auto stored_countdown = [&w](const char* value) {
        w.set_batch_options(options_from(deep_merge(
            w.test_seam().store.document(),
            Settings::parse(std::string(R"({"shutdown": {"countdown_secs": )") + value + "}}"))));
    };
    stored_countdown("1000");
    // Sends the scheduler's signal directly, so the window's answer can be checked without a run.
    emit test::part<Scheduler>(w)->shutdown_due();
    ASSERT_NE(w.countdown(), nullptr);
    EXPECT_TRUE(w.countdown()->isVisible());
    EXPECT_EQ(test::named<QLabel>(*w.countdown(), "seconds")->text(), "600")
        << "limited like the panel's box";
    // A string is no usable number of seconds, so the countdown falls back to 60. The first dialog
    // has not been dismissed yet, so this also shows that countdown() gives the one for the latest
    // signal.
    stored_countdown(R"("abc")");
    emit test::part<Scheduler>(w)->shutdown_due();
    EXPECT_EQ(test::named<QLabel>(*w.countdown(), "seconds")->text(), "60");
    QTest::mouseClick(test::named<QPushButton>(*w.countdown(), "shutdown_now_button"),
                      Qt::LeftButton);
    // One request in all, although two countdowns were started.
    EXPECT_EQ(calls.power_offs, 1);
}

}  // namespace
