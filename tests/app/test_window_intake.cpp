// Files reaching the window: drops from outside, the command line, probes and the status bar.
#include "app/main_window.h"
#include "app/quiet_window.h"
#include "app/status_bar.h"
#include "app/window_parts.h"
#include "core/app_paths.h"
#include "core/profiles.h"
#include "ffmpeg/media_fixture.h"
#include "queue/intake.h"
#include "queue/prober.h"
#include "support/options_doc.h"
#include "support/temp_app.h"
#include "table/sortable_header.h"
#include "table/table_controller.h"
#include "table/task_info_dialog.h"
#include "table/task_model.h"
#include "table/task_table.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QDragEnterEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace torvix;
using torvix::test::quiet_options;
using torvix::test::TempApp;

namespace {

// Missing parent folders are created first, so a test can name a nested path directly. The ten
// bytes are not a video: such a file passes through the intake by its name, while tests that look
// at probed media copy a real clip instead. The path comes back so that the call can stand inside
// a URL or a file list.
QString touch(const QString& path) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("0123456789");
    return path;
}

// The window's work arrives through the event loop, so waiting must keep that loop running; a
// plain sleep would hold up the very change being waited for. A failed ASSERT here returns from
// this helper alone, so after a timeout the calling test still runs on.
void wait_for(const std::function<bool()>& done) {
    QDeadlineTimer deadline(30000);
    while (!done() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    // The condition is asked once more after the loop, so one that turns true just as the 30
    // seconds run out still passes.
    ASSERT_TRUE(done()) << "timed out";
}

// Delivers a drag of `mime` the way the system does: enter, move, drop, at `pos` of `target`.
bool drag_onto(QWidget* target, QPoint pos, QMimeData* mime) {
    // The events carry just a pointer to the mime data. sendEvent() delivers before it returns, so
    // a QMimeData on the caller's stack lives long enough.
    QDragEnterEvent enter(pos, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    // A target that refuses the enter gets no move or drop, so false can mean refused at the
    // border as well as refused at the drop.
    if (!enter.isAccepted()) {
        return false;
    }
    QDragMoveEvent move(pos, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &move);
    QDropEvent drop(QPointF(pos), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

// Names come in the order of the task list, so comparing them with a literal list checks the
// sorting as well as the contents.
QStringList names(MainWindow& w) {
    QStringList out;
    for (const Task& t : w.test_seam().tasks) {
        out << t.input_name;
    }
    return out;
}

// Members are built from top to bottom and destroyed in reverse: the window starts after the
// application setup and the media folder exist, and is gone before either is taken down. Keep `w`
// last.
struct WindowIntake : ::testing::Test {
    TempApp app;
    QTemporaryDir media;
    MainWindow w{quiet_options()};
    WindowIntake() {
        w.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&w));
    }
    // Waits for the intake alone. Probes may still be running afterwards, so a test that reads
    // `media` has to wait for that separately.
    void settle() {
        wait_for([this] { return test::part<Intake>(w)->pending() == 0; });
    }
    QString state() const {
        return test::named<QLabel>(*test::part<StatusBar>(w), "sb_state")->text();
    }
};

TEST_F(WindowIntake, FilesAndFoldersDroppedOnTheWindowAreAddedAndSorted) {
    const QString loose1 = touch(media.filePath("第10课.mp4"));
    const QString loose2 = touch(media.filePath("第2课.mp4"));
    touch(media.filePath("trip/day1/c.mov"));
    touch(media.filePath("trip/readme.txt"));
    QMimeData mime;
    // Four URLs that should give three videos: two loose files and trip/day1/c.mov from inside the
    // folder. The text file in the folder and the web address add nothing, hence "3 videos, 1 from
    // a folder" in the message below.
    mime.setUrls({QUrl::fromLocalFile(loose1), QUrl::fromLocalFile(media.filePath("trip")),
                  QUrl::fromLocalFile(loose2), QUrl("https://example.com/v.mp4")});
    EXPECT_TRUE(drag_onto(&w, w.rect().center(), &mime));
    settle();
    // Compared character by character, 第10课 would come before 第2课, because '1' is less than '2'.
    // The number has to be compared as a number to give 2 before 10.
    EXPECT_EQ(names(w), QStringList({"c.mov", "第2课.mp4", "第10课.mp4"}))
        << "natural order by name";
    // The relative folder starts with the dropped folder's own name: trip/day1, not day1.
    EXPECT_EQ(w.test_seam().tasks.at(0).rel_dir,
              QDir::toNativeSeparators(QStringLiteral("trip/day1")));
    EXPECT_EQ(state(), "已加入 3 个视频（1 个来自文件夹）") << "one message for the whole drop";
    EXPECT_EQ(test::part<SortableHeader>(w)->glyph_for(0), "▲");
    EXPECT_TRUE(test::part<TaskTable>(w)->isVisible());
    EXPECT_TRUE(test::named(w, "clear_button")->isEnabled());
    EXPECT_TRUE(test::named(w, "requeue_button")->isEnabled());
    EXPECT_TRUE(test::named(w, "open_folder_button")->isEnabled());
    EXPECT_EQ(test::named<QLabel>(*test::part<StatusBar>(w), "sb_count")->text(), "共 3 个");

    // The same files again, once with a different spelling of the path.
    QMimeData again;
    // trip/../第2课.mp4 leads to the same file as the second loose one, so it counts as a duplicate
    // only if the path is normalised before it is compared.
    again.setUrls({QUrl::fromLocalFile(media.filePath("trip/../第2课.mp4"))});
    EXPECT_TRUE(drag_onto(&w, w.rect().center(), &again));
    settle();
    EXPECT_EQ(state(), "1 个已在列表中");
    EXPECT_EQ(w.test_seam().tasks.size(), 3);
}

TEST_F(WindowIntake, NothingUsableInADropSaysSo) {
    QMimeData remote;
    // Neither entry can be added: one is not local and the other does not exist. The drag is still
    // accepted, since it does carry URLs; that nothing was usable is said afterwards in the status
    // bar.
    remote.setUrls(
        {QUrl("https://example.com/v.mp4"), QUrl::fromLocalFile(media.filePath("missing.mp4"))});
    EXPECT_TRUE(drag_onto(&w, w.rect().center(), &remote));
    settle();
    EXPECT_EQ(state(), "没有识别到可加入的文件（请从资源管理器拖入本地文件或文件夹）");
    QMimeData text;
    text.setText("hello");
    EXPECT_FALSE(drag_onto(&w, w.rect().center(), &text)) << "only drags that carry URLs";
}

// Windows names are UTF-16: every name dropped there can be named.
#ifndef Q_OS_WIN
TEST_F(WindowIntake, ADroppedNameThatIsNotUtf8IsCountedNotLost) {
    QList<QUrl> urls;
    for (int i = 1; i <= 8; ++i) {
        urls << QUrl::fromLocalFile(touch(media.filePath(QStringLiteral("第%1课.mp4").arg(i))));
    }
    // A Latin-1 name, as a file manager hands it over: its bytes percent-encoded in the URL.
    const QByteArray bad = QFile::encodeName(media.path()) + "/caf\xe9.mp4";
    // The file is made with the system call because the lone byte 0xE9 is not valid UTF-8 and
    // would not survive the trip through a QString path.
    const int fd = ::open(bad.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    ::close(fd);
    // Slashes are left as they are and the odd byte becomes %E9. The entry goes in at index 4,
    // between the fourth and fifth good files, so the test also shows that the files after it are
    // still taken.
    urls.insert(4, QUrl::fromEncoded("file://" + bad.toPercentEncoding("/")));
    QMimeData mime;
    mime.setUrls(urls);
    EXPECT_TRUE(drag_onto(&w, w.rect().center(), &mime));
    settle();
    EXPECT_EQ(w.test_seam().tasks.size(), 8);
    EXPECT_EQ(test::named<QLabel>(*test::part<StatusBar>(w), "sb_count")->text(), "共 8 个");
    EXPECT_EQ(state(), "已加入 8 个视频、1 个文件名无法识别，已跳过");
    ::unlink(bad.constData());  // the temporary folder cannot name it either
}
#endif

TEST_F(WindowIntake, FilesDraggedOntoTheTableReachTheIntake) {
    w.add_files({touch(media.filePath("a.mp4"))});
    settle();
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(touch(media.filePath("b.mp4")))});
    // Over the list a drop lands on the table's viewport and not on the window itself, so this
    // goes through a different receiver than the drops in the tests above.
    EXPECT_TRUE(drag_onto(test::part<TaskTable>(w)->viewport(),
                          test::part<TaskTable>(w)->viewport()->rect().center(), &mime));
    settle();
    EXPECT_EQ(names(w), QStringList({"a.mp4", "b.mp4"}));
}

TEST_F(WindowIntake, ProbesFillTheEstimateAndTheTrimWarning) {
    // A real 2 s clip and a trim longer than it: the name turns orange once probed.
    BatchOptions o = w.test_seam().store.options();
    // Head and tail together cut 1.5 + 1.0 = 2.5 seconds from a clip of about 2 seconds, so
    // nothing would be left. The warning can't be known until the probe has given the duration.
    o.encode.trim = true;
    o.encode.head_seconds = 1.5;
    o.encode.tail_seconds = 1.0;
    w.set_batch_options(o);
    const QString clip = media.filePath("clip.mp4");
    ASSERT_TRUE(QFile::copy(test::clips().clip, clip));
    w.add_files({clip});
    settle();
    const QModelIndex name = test::part<TaskTable>(w)->model()->index(0, COL_NAME);
    // A spy records just what is emitted after it is made, so it has to be in place before the
    // wait that lets the probe's answer in.
    QSignalSpy changed(test::part<TaskTable>(w)->model(), &QAbstractItemModel::dataChanged);
    wait_for([&] { return w.test_seam().tasks.at(0).media.has_value(); });
    EXPECT_NEAR(w.test_seam().tasks.at(0).media->duration, 2.0, 0.1);
    EXPECT_EQ(name.data(Qt::ForegroundRole).value<QColor>(), QColor("#b45309"));
    EXPECT_TRUE(name.data(Qt::ToolTipRole).toString().startsWith("⚠ 该文件无法去片头/片尾"));
    // The output cell of the row is refreshed, so its estimate now uses the probed media.
    bool output_refreshed = false;
    for (const QList<QVariant>& args : changed) {
        const auto from = args.at(0).value<QModelIndex>();
        const auto to = args.at(1).value<QModelIndex>();
        // dataChanged names a rectangle by its top left and bottom right cells. Row 0 of the
        // output column may be refreshed alone or as part of a larger block, so the check is
        // whether the rectangle contains that cell.
        output_refreshed |= from.row() <= 0 && to.row() >= 0 && from.column() <= COL_OUTPUT &&
                            to.column() >= COL_OUTPUT;
    }
    EXPECT_TRUE(output_refreshed);
}

TEST_F(WindowIntake, DoubleClickOpensTheInfoDialogProbingAFileNotProbedYet) {
    const QString clip = media.filePath("clip.mp4");
    ASSERT_TRUE(QFile::copy(test::clips().clip, clip));
    w.add_files({clip});
    settle();
    // Finishing the pool is not enough: an answer may still be queued for this thread. Both steps
    // come before the reset, or a late answer could fill `media` again and hide whether the double
    // click probes.
    test::part<Prober>(w)->pool()->waitForDone();
    QCoreApplication::processEvents();
    w.test_seam().tasks.at(0).media.reset();  // as if the background probe had not answered yet
    QString shown_status;
    // Set before the clicks because the dialog runs its own event loop inside the double click;
    // the timer fires there, reads the dialog and closes it. If no dialog is up, `shown_status`
    // stays empty and the check below fails.
    QTimer::singleShot(0, [&] {
        if (auto* dialog = qobject_cast<TaskInfoDialog*>(w.info_dialog())) {
            shown_status = test::named<QLabel>(*dialog, "status_badge")->text();
            EXPECT_EQ(dialog->test_seam().path_field->text(), clip);
            test::named<QPushButton>(*dialog, "close_button")->click();
        }
    });
    const QPoint name = test::part<TaskTable>(w)
                            ->visualRect(test::part<TaskTable>(w)->model()->index(0, COL_NAME))
                            .center();
    // An item view reports a double click just for the cell it last saw pressed, so a plain click
    // on the same spot goes first.
    QTest::mouseClick(test::part<TaskTable>(w)->viewport(), Qt::LeftButton, Qt::NoModifier, name);
    QTest::mouseDClick(test::part<TaskTable>(w)->viewport(), Qt::LeftButton, Qt::NoModifier, name);
    EXPECT_EQ(shown_status, "排队") << "the dialog opened and closed";
    ASSERT_TRUE(w.test_seam().tasks.at(0).media.has_value()) << "probed before the dialog opened";
    EXPECT_EQ(w.test_seam().tasks.at(0).media->width, 320);
    EXPECT_EQ(w.info_dialog(), nullptr);
}

TEST(WindowCommandLine, PathsArriveAsOneDropOnceTheWindowIsShown) {
    TempApp app;
    QTemporaryDir media;
    MainWindow::Options o = quiet_options();
    o.boot_times = {0, 0};
    MainWindow w(o);
    const QString file = touch(media.filePath("from_explorer.mkv"));
    touch(media.filePath("folder/inside.mp4"));
    // Three paths are handed over but gone.mp4 was not created, so two tasks are expected. They
    // must not be added yet, as the window is still hidden.
    w.open_when_shown({file, media.filePath("folder"), media.filePath("gone.mp4")});
    EXPECT_EQ(w.test_seam().tasks.size(), 0);
    w.start_boot();
    // A pending count of zero is also true before the paths have been handed on, so the wait asks
    // for the two tasks as well.
    wait_for([&] {
        return w.isVisible() && test::part<Intake>(w)->pending() == 0 &&
               w.test_seam().tasks.size() == 2;
    });
    EXPECT_EQ(names(w), QStringList({"from_explorer.mkv", "inside.mp4"}));
}

TEST(WindowClose, WaitingProbesAndFolderReadsDoNotHoldTheCloseUp) {
    TempApp app;
    QTemporaryDir media;
    for (int i = 0; i < 400; ++i) {
        // The files are spread over ten folders by the last digit: number 13 becomes d3/v13.mp4.
        // The folder read therefore has subfolders to go through.
        touch(media.filePath(QStringLiteral("d%1/v%2.mp4").arg(i % 10).arg(i)));
    }
    MainWindow w(quiet_options());
    w.show();
    w.add_folder(media.path());
    wait_for([&] { return w.test_seam().tasks.size() == 400; });
    // Probes of empty files are now queued on the pool; closing drops them.
    w.close();
    // Checked straight after close() with no waiting: the close itself must have left no probe
    // running on a worker thread.
    EXPECT_EQ(test::part<Prober>(w)->pool()->activeThreadCount(), 0);
    w.add_folder(media.path());
    QCoreApplication::processEvents();
    EXPECT_EQ(test::part<Intake>(w)->pending(), 0) << "nothing is read after the close";
}

}  // namespace

namespace {

// Answers the next add dialog: notes the folder it opened in, then picks `pick` (or cancels).
void answer_file_dialog(QString* opened_in, const QString& pick) {
    // The add dialog blocks its caller, so this must be called before the dialog is opened; the
    // timer then fires inside the dialog's own event loop. `opened_in` is written from there and
    // has to outlive it.
    QTimer::singleShot(0, [opened_in, pick] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr) {
            answer_file_dialog(opened_in, pick);  // not up yet
            return;
        }
        *opened_in = dialog->directory().absolutePath();
        if (pick.isEmpty()) {
            dialog->reject();
        } else {
            dialog->selectFile(pick);
            // accept() is protected in QFileDialog but public in QDialog. The cast makes the call
            // possible, and since the function is virtual the file dialog's own version still
            // runs.
            static_cast<QDialog*>(dialog)->accept();  // QFileDialog::accept() reads the pick
        }
    });
}

}  // namespace

// The add dialogs open on the desktop at first, then where the user last added from, also
// after a restart.
TEST(AddDialogs, OpenWhereTheUserLastAddedFrom) {
    TempApp app;
    QTemporaryDir videos;
    const QString clip = touch(QDir(videos.path()).filePath("片段/a.mp4"));
    QString opened_in;
    {
        // The inner scope destroys the first window before the second is built, which stands for a
        // restart. Both share one TempApp, so what the first one stored is there for the second.
        MainWindow w(quiet_options());
        answer_file_dialog(&opened_in, clip);
        w.on_add_files();
        EXPECT_EQ(opened_in, desktop_dir());
        wait_for([&] { return w.test_seam().tasks.size() == 1; });
    }
    MainWindow again(quiet_options());
    // An empty pick cancels the dialog; just the folder it opened in matters. The file was added
    // through the files dialog and this is the folder dialog, so the two share one remembered
    // place.
    answer_file_dialog(&opened_in, {});
    again.on_add_folder();
    EXPECT_EQ(opened_in, QFileInfo(clip).absolutePath());
}

namespace {

// The names the open add dialog lists in `dir` under its chosen filter, once it has read the
// folder; the dialog is then cancelled.
void list_file_dialog(const QString& dir, QStringList* listed) {
    QTimer::singleShot(0, [dir, listed] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr) {
            list_file_dialog(dir, listed);  // not up yet
            return;
        }
        auto* files = dialog->findChild<QFileSystemModel*>();
        auto* view = dialog->findChild<QListView*>(QStringLiteral("listView"));
        ASSERT_NE(files, nullptr) << "Qt's own dialog, whose list can be read";
        ASSERT_NE(view, nullptr);
        // The spy comes before setDirectory(), or a quick load could finish unnoticed and the wait
        // would time out.
        QSignalSpy loaded(files, &QFileSystemModel::directoryLoaded);
        dialog->setDirectory(dir);
        wait_for([&] { return !loaded.isEmpty(); });
        QCoreApplication::processEvents();  // the model's queued updates for that folder
        const QModelIndex root = view->rootIndex();
        for (int row = 0; row < view->model()->rowCount(root); ++row) {
            const QModelIndex index = view->model()->index(row, 0, root);
            // The rows come from the view's model, whose indexes may not belong to the file system
            // model, so the entry is looked up there again by its path. Folders are left out
            // because the comparison is about files.
            if (!files->isDir(files->index(dir + '/' + index.data().toString()))) {
                listed->append(index.data().toString());
            }
        }
        dialog->reject();
    });
}

}  // namespace

// "添加文件" offers every file a drop would add, and only those.
TEST(AddDialogs, TheFileDialogListsWhatADropAccepts) {
    TempApp app;
    QTemporaryDir folder;
    QStringList videos;
    for (const char* ext : VIDEO_EXT()) {
        videos << touch(folder.filePath(QStringLiteral("clip.") + QLatin1String(ext)));
    }
    // clip.mp4.part has a video extension in the middle of its name, so it catches a filter that
    // searches the name instead of looking at its end.
    for (const char* other : {"notes.txt", "cover.jpg", "sound.mp3", "clip.mp4.part"}) {
        touch(folder.filePath(QLatin1String(other)));
    }

    MainWindow w(quiet_options());
    QStringList listed;
    list_file_dialog(folder.path(), &listed);
    w.on_add_files();

    MainWindow dropped_on(quiet_options());
    dropped_on.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dropped_on));
    QMimeData mime;
    // The folder is dropped, not its files one by one, so the intake has to choose by extension
    // just as the dialog's filter does.
    mime.setUrls({QUrl::fromLocalFile(folder.path())});
    EXPECT_TRUE(drag_onto(&dropped_on, dropped_on.rect().center(), &mime));
    wait_for([&] { return test::part<Intake>(dropped_on)->pending() == 0; });
    QStringList taken = names(dropped_on);

    listed.sort();
    taken.sort();
    EXPECT_EQ(taken.size(), videos.size()) << "a drop takes every accepted extension";
    // The comparison below would still hold if both sides lost the same extension, so a few less
    // common ones are named outright.
    for (const char* name : {"clip.m2ts", "clip.mxf", "clip.ogv", "clip.divx", "clip.dv"}) {
        EXPECT_TRUE(listed.contains(QLatin1String(name))) << name;
    }
    EXPECT_EQ(listed, taken);
}
