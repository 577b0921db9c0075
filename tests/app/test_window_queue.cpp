// The queue kept between runs, in the real main window (offscreen): a restart shows the list as
// it was left, a program killed during an encode leaves its row waiting and its temporary file
// is deleted at the next start, and a damaged queue file gives an empty list and a notice.
#include "app/main_window.h"
#include "app/quiet_window.h"
#include "app/status_bar.h"
#include "app/window_fixture.h"
#include "app/window_parts.h"
#include "core/app_paths.h"
#include "core/partial_output.h"
#include "ffmpeg/failure_reason.h"
#include "ffmpeg/media_fixture.h"
#include "queue/intake.h"
#include "queue/queue_file.h"
#include "queue/queue_saver.h"
#include "support/failure_words.h"
#include "support/platform_guard.h"
#include "support/task_status_print.h"
#include "support/temp_app.h"
#include "table/formatting.h"
#include "table/table_controller.h"
#include "table/task_model.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace torvix;
using torvix::test::quiet_options;
using torvix::test::read_file;
using torvix::test::ScopedEnv;
using torvix::test::TempApp;

namespace {

// A program root with ffmpeg, and a home whose desktop (the output folder) is a temporary folder.
struct WindowQueue : test::WindowFixture {
    QString desktop(const QString& name) const {
        return QDir(home.path()).filePath(QStringLiteral("Desktop/") + name);
    }
    QString copy(const QString& clip, const QString& name) const {
        const QString path = QDir(src.path()).filePath(name);
        EXPECT_TRUE(QFile::copy(clip, path));
        return path;
    }
    static bool wait(const std::function<bool()>& done, int ms = 60000) {
        return QTest::qWaitFor(done, ms);
    }
    static QString cell(MainWindow& w, int row, int column) {
        return test::part<TableController>(w)->model()->index(row, column).data().toString();
    }
    static void add_and_wait(MainWindow& w, const QStringList& paths) {
        const int before = w.test_seam().tasks.size();
        w.add_files(paths);
        ASSERT_TRUE(wait([&] {
            return w.test_seam().tasks.size() == before + paths.size() &&
                   test::part<Intake>(w)->pending() == 0;
        }));
    }
    // What the table shows, row by row.
    static QStringList rows_shown(MainWindow& w) {
        QStringList rows;
        for (int r = 0; r < test::part<TableController>(w)->model()->rowCount(); ++r) {
            QStringList cells;
            for (int c : {COL_NAME, COL_STATUS, COL_SOURCE, COL_OUTPUT, COL_RATIO}) {
                cells << cell(w, r, c);
            }
            rows << cells.join(u'|');
        }
        return rows;
    }
};

TEST_F(WindowQueue, ARestartShowsTheListAsItWasLeftAndAMissingSourceFailsWhenRun) {
    QStringList shown;
    std::vector<Task> before;
    {
        MainWindow w(quiet_options());
        w.show();
        add_and_wait(w, {copy(test::clips().clip, "b.mp4"), copy(test::clips().clip, "a.mp4")});
        w.start_queue();
        ASSERT_TRUE(wait([&] { return !w.test_seam().run.running.load(); }));
        // Added after the run: it waits for the next one.
        add_and_wait(w, {copy(test::clips().mpeg4_mkv, "c.mkv")});
        ASSERT_TRUE(wait([&] { return w.test_seam().tasks.at(2).media.has_value(); }));
        ASSERT_EQ(w.test_seam().tasks.at(0).status, TaskStatus::Completed);
        ASSERT_EQ(w.test_seam().tasks.at(1).status, TaskStatus::Completed);
        shown = rows_shown(w);
        before = w.test_seam().tasks.tasks();
        w.close();
    }
    ASSERT_TRUE(QFileInfo::exists(queue_path()));

    MainWindow again(quiet_options());
    again.show();
    ASSERT_EQ(again.test_seam().tasks.size(), 3);
    EXPECT_EQ(rows_shown(again), shown);
    for (int i = 0; i < 3; ++i) {
        const Task& t = again.test_seam().tasks.at(i);
        EXPECT_EQ(t.id, before[i].id);
        EXPECT_EQ(t.status, before[i].status);
        EXPECT_EQ(t.output_path, before[i].output_path);
        EXPECT_EQ(t.output_size, before[i].output_size);
        EXPECT_EQ(t.media, before[i].media);
    }
    EXPECT_EQ(cell(again, 0, COL_STATUS), "完成");
    EXPECT_EQ(cell(again, 2, COL_STATUS), "排队");

    // The waiting file's source went away while the program was closed: the row is there, and
    // the run says why it fails; the finished files are not encoded again.
    ASSERT_TRUE(QFile::remove(again.test_seam().tasks.at(2).input_path));
    again.start_queue();
    ASSERT_TRUE(wait([&] { return !again.test_seam().run.running.load(); }));
    const Task& gone = again.test_seam().tasks.at(2);
    EXPECT_EQ(gone.status, TaskStatus::Failed);
    EXPECT_EQ(
        explain_failure(gone.failure.value_or(Failure{}), QFileInfo::exists(gone.input_path)).cause,
        "源文件不存在（可能已被移动、改名或删除）");
    EXPECT_EQ(again.test_seam().tasks.at(0).output_path, before[0].output_path);
    EXPECT_FALSE(QFileInfo::exists(desktop("a_2.mp4")));
    EXPECT_FALSE(QFileInfo::exists(desktop("b_2.mp4")));
}

TEST_F(WindowQueue, AProgramKilledDuringAnEncodeLeavesItWaitingAndItsTemporaryFileGoes) {
    QByteArray saved_mid_encode;
    QString partial;
    QString final_name;
    {
        auto w = std::make_unique<MainWindow>(quiet_options());
        w->show();
        add_and_wait(*w, {copy(test::clips().long_clip, "long.mp4")});
        w->start_queue();
        const Task& t = w->test_seam().tasks.at(0);
        ASSERT_EQ(t.status, TaskStatus::Encoding);
        final_name = t.output_path.value_or("");
        partial = partial_output_path(final_name);
        ASSERT_TRUE(wait([&] { return t.progress > 0 && QFileInfo::exists(partial); }));
        // The window saves on its own within a second of the start.
        ASSERT_TRUE(wait([&] { return read_file(queue_path()).contains("partial_path"); }));
        saved_mid_encode = read_file(queue_path());
        // The window goes without its close, as in a kill: no save at the end. Its encode is
        // stopped (and its temporary file deleted) on the way, so both are put back below.
        w.reset();
        EXPECT_FALSE(QFileInfo::exists(partial)) << "the window's encode ended with it";
    }
    // What a killed program leaves: the queue as saved mid-encode and the half-written output.
    // Beside it, a file the user saved under the final name and another program run's leftover.
    app.write("torvix/queue.json", saved_mid_encode);
    const auto put = [](const QString& path, const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    put(partial, "half an output");
    put(final_name, "the user's own file");
    put(desktop(".other.torvix-part.mp4"), "not in this queue");

    MainWindow again(quiet_options());
    ASSERT_EQ(again.test_seam().tasks.size(), 1);
    const Task& t = again.test_seam().tasks.at(0);
    EXPECT_EQ(t.status, TaskStatus::Queued);
    EXPECT_EQ(t.progress, 0.0);
    EXPECT_EQ(cell(again, 0, COL_STATUS), "排队");
    EXPECT_FALSE(QFileInfo::exists(partial));
    EXPECT_EQ(read_file(final_name), "the user's own file");
    EXPECT_TRUE(QFileInfo::exists(desktop(".other.torvix-part.mp4")));
    EXPECT_TRUE(QFileInfo::exists(t.input_path));
}

// A queue file edited by hand: a waiting row claims a 100-byte source, a full bar and a media
// record of another file, and the same source is listed again under another id. The window shows
// the file as it is, and the run encodes it once.
TEST_F(WindowQueue, AnEditedQueueFileShowsTheFilesAsTheyAreAndEncodesASourceOnce) {
    const QString source = copy(test::clips().clip, "a.mp4");
    const long long size = QFileInfo(source).size();
    MediaInfo stale;
    stale.duration = 60.0;
    stale.width = 1920;
    stale.height = 1080;
    Json rows = Json::array();
    for (const char* id : {"t1", "t2"}) {
        Task t;
        t.id = id;
        t.seq = rows.size() + 1;
        t.input_path = source;
        t.input_name = "a.mp4";
        t.source_size = 100;
        t.progress = 1.0;
        t.media = stale;
        rows.push_back(queue_record(t));
    }
    app.write("torvix/queue.json",
              QByteArray::fromStdString(Json{{"version", 1}, {"seq", 2}, {"tasks", rows}}.dump()));

    MainWindow w(quiet_options());
    w.show();
    ASSERT_EQ(w.test_seam().tasks.size(), 1);
    EXPECT_EQ(cell(w, 0, COL_STATUS), "排队");
    EXPECT_EQ(cell(w, 0, COL_SOURCE), fmt_mb(static_cast<double>(size)));
    EXPECT_EQ(cell(w, 0, COL_PROGRESS), fmt_pct(0.0));
    ASSERT_TRUE(wait([&] {
        return w.test_seam().tasks.at(0).media && w.test_seam().tasks.at(0).media->duration > 0;
    }));
    EXPECT_NEAR(w.test_seam().tasks.at(0).media->duration, 2.0, 0.1) << "probed again";

    w.start_queue();
    ASSERT_TRUE(wait([&] { return !w.test_seam().run.running.load(); }));
    const Task& t = w.test_seam().tasks.at(0);
    EXPECT_EQ(cell(w, 0, COL_STATUS), "完成") << test::error_of(t).value_or("").toStdString();
    ASSERT_TRUE(t.output_size.has_value());
    EXPECT_EQ(cell(w, 0, COL_RATIO),
              QString::number(
                  (1.0 - static_cast<double>(*t.output_size) / static_cast<double>(size)) * 100.0,
                  'f', 1) +
                  u'%');
    EXPECT_TRUE(QFileInfo::exists(desktop("a_1.mp4")));
    EXPECT_FALSE(QFileInfo::exists(desktop("a_2.mp4"))) << "encoded once";
}

TEST_F(WindowQueue, ADamagedQueueFileGivesAnEmptyListANoticeAndABackup) {
    const QByteArray damaged = R"({"version":1,"seq":2,"tasks":[{"id":"t1","input_pa)";
    app.write("torvix/queue.json", damaged);
    MainWindow::Options o = quiet_options();
    o.boot_times = {0, 0};
    MainWindow w(o);
    EXPECT_EQ(w.test_seam().tasks.size(), 0);
    EXPECT_EQ(read_file(queue_path() + ".bad"), damaged);
    w.start_boot();
    ASSERT_TRUE(wait([&] { return w.isVisible(); }, 10000));
    EXPECT_TRUE(wait(
        [&] {
            return test::named<QLabel>(*test::part<StatusBar>(w), "sb_state")
                ->text()
                .contains("queue.json.bad");
        },
        10000))
        << test::named<QLabel>(*test::part<StatusBar>(w), "sb_state")->text().toStdString();

    // The list goes on being kept: what is added now is in the file after the close.
    add_and_wait(w, {copy(test::clips().clip, "a.mp4")});
    w.close();
    EXPECT_EQ(restore_queue(queue_path()).tasks.size(), 1u);
}

}  // namespace
