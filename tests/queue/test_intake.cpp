// Intake: path keys, messages, the folder walk and the reader thread feeding the task list.
#include "core/normal_path.h"
#include "core/output_paths.h"
#include "ffmpeg/media_fixture.h"
#include "ffmpeg/runner_helpers.h"
#include "platform/file_names.h"
#include "queue/intake.h"
#include "queue/prober.h"
#include "support/task_status_print.h"
#include "table/engine_text.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace torvix {
namespace {

QString touch(const QString& path, const QByteArray& bytes = "x") {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) {
        ADD_FAILURE() << "cannot write " << path.toStdString();
    }
    f.write(bytes);
    return path;
}

#ifndef Q_OS_WIN
// A file whose name is the given bytes exactly (not necessarily UTF-8), made the POSIX way since
// no QString can spell it; returns the raw path.
QByteArray raw_file(const QString& dir, const QByteArray& name) {
    const QByteArray path = QFile::encodeName(dir) + '/' + name;
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) {
        ADD_FAILURE() << "cannot create " << path.toStdString();
        return path;
    }
    EXPECT_EQ(::write(fd, "x", 1), 1);
    ::close(fd);
    return path;
}
#endif

// Waits until `done` holds, pumping events; fails the test after 20 s.
template <typename Pred>
void pump_until(Pred done) {
    // Each pass handles events for at most about 20 ms, so the condition and the deadline are
    // looked at often even when events keep coming.
    QDeadlineTimer deadline(20000);
    while (!done() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    // The condition is asked once more, so one that came true in the last pass still counts after
    // the deadline. ASSERT leaves only this function; the calling test carries on after a timeout.
    ASSERT_TRUE(done()) << "timed out";
}

// An intake over a real task list whose hooks record what they are asked to do.
struct IntakeFixture : ::testing::Test {
    TaskList tasks;
    QStringList toasts;
    QList<bool> grew;  // true: sorted by name
    std::vector<QString> probed;
    RunState run;
    BatchOptions options;
    Intake intake{tasks, run, options};
    QTemporaryDir dir;

    IntakeFixture() {
        QObject::connect(&intake, &Intake::list_grew, &intake, [this](bool sort) { grew << sort; });
        QObject::connect(&intake, &Intake::probes_wanted, &intake,
                         [this](const std::vector<QString>& ids) {
                             probed.insert(probed.end(), ids.begin(), ids.end());
                         });
        QObject::connect(&intake, &Intake::notice, &intake,
                         [this](const Notice& n) { toasts << notice_text(n); });
    }
    QString file(const QString& rel) { return touch(dir.filePath(rel)); }
    void wait() {
        pump_until([this] { return intake.pending() == 0; });
    }
    QStringList names() const {
        QStringList out;
        for (const Task& t : tasks) {
            out << t.input_name;
        }
        return out;
    }
};

TEST(PathKey, WindowsFormFoldsCaseAndSlashes) {
    const QString cwd = QStringLiteral("C:\\Users\\me");
    const struct {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        {"C:\\Videos\\Trip.MP4", "c:/videos/trip.mp4", true},
        {"C:\\Videos\\Trip.mp4", "C:\\Videos\\.\\sub\\..\\Trip.mp4", true},
        {"clip.mp4", "C:\\Users\\ME\\CLIP.mp4", true},
        {"\\\\nas\\share\\a.mp4", "//NAS/Share/A.MP4", true},
        {"C:\\Videos\\a.mp4", "D:\\Videos\\a.mp4", false},
        {"C:\\Videos\\a.mp4", "C:\\Videos\\a.mp4.mkv", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(normal_path_windows(QString::fromUtf8(c.a), cwd) ==
                      normal_path_windows(QString::fromUtf8(c.b), cwd),
                  c.same)
            << c.a << " vs " << c.b;
    }
    EXPECT_EQ(normal_path_windows(QString(), cwd), QString());
}

// The running system's form: exact on Linux, the Windows form above on Windows.
#ifndef Q_OS_WIN
TEST(PathKey, LinuxFormIsExactAndAbsolute) {
    EXPECT_NE(normal_path("/v/Trip.mp4"), normal_path("/v/trip.mp4"));
    EXPECT_EQ(normal_path("/v/x/../Trip.mp4"), "/v/Trip.mp4");
    EXPECT_EQ(normal_path("rel.mp4"), QDir::current().absoluteFilePath("rel.mp4"));
    EXPECT_EQ(normal_path(QString()), QString());
}
#else
TEST(PathKey, WindowsFormIsTheSystemsForm) {
    EXPECT_EQ(normal_path("C:/v/Trip.mp4"), normal_path("c:\\v\\x\\..\\trip.MP4"));
    EXPECT_NE(normal_path("C:/v/Trip.mp4"), normal_path("D:/v/Trip.mp4"));
    EXPECT_EQ(normal_path("rel.mp4"), normal_path(QDir::current().absoluteFilePath("rel.mp4")));
    EXPECT_EQ(normal_path(QString()), QString());
}
#endif

TEST(IntakeText, VideoExtensionsAndMessages) {
    EXPECT_TRUE(is_video("/a/B.MP4"));
    EXPECT_TRUE(is_video("/a/x.tar.rmvb"));
    EXPECT_FALSE(is_video("/a/notes.txt"));
    EXPECT_FALSE(is_video("/a/mp4"));
    EXPECT_FALSE(is_video("/a.mp4/readme"));

    EXPECT_EQ(files_message(2, 0, 1), "已加入 2 个视频、1 个非视频已忽略");
    EXPECT_EQ(files_message(0, 1, 0), "1 个已在列表中");
    EXPECT_EQ(files_message(3, 2, 1), "已加入 3 个视频、2 个已在列表中、1 个非视频已忽略");
    EXPECT_EQ(files_message(0, 0, 0), "");
    EXPECT_EQ(folder_message(4, 1), "已加入 4 个视频（来自文件夹）、1 个已在列表中");
    EXPECT_EQ(folder_message(0, 0), "这个文件夹里没有找到视频文件");
    EXPECT_EQ(files_message(8, 0, 0, 0, 1), "已加入 8 个视频、1 个文件名无法识别，已跳过");
    EXPECT_EQ(files_message(1, 0, 1, 2, 3),
              "已加入 1 个视频、1 个非视频已忽略、2 个文件不是普通文件，已跳过、"
              "3 个文件名无法识别，已跳过");
    EXPECT_EQ(folder_message(0, 2, 0, 1), "2 个已在列表中、1 个文件名无法识别，已跳过");
    EXPECT_EQ(folder_message(0, 0, 0, 1), "1 个文件名无法识别，已跳过");
    EXPECT_EQ(folder_message(0, 0, 0, 0, 2), "2 个是本程序的压缩结果，已跳过");
    EXPECT_EQ(nothing_dropped_message(),
              "没有识别到可加入的文件（请从资源管理器拖入本地文件或文件夹）");
}

TEST_F(IntakeFixture, FolderWalkGivesRelativeFoldersAndSkipsLinksAndOtherFiles) {
    file("trip/a.mp4");
    file("trip/notes.txt");
    file("trip/.hidden.mkv");
    file("trip/day1/b.MOV");
    file("trip/day1/deep/c.webm");
    file("elsewhere/linked.mp4");
    ASSERT_TRUE(QFile::link(dir.filePath("elsewhere"), dir.filePath("trip/link")));
    std::atomic<bool> abort{false};
    const std::vector<IntakeEntry> found = walk_folder(dir.filePath("trip"), abort);
    QMap<QString, QString> rel;
    for (const IntakeEntry& e : found) {
        rel[QFileInfo(e.path).fileName()] = e.rel_dir;
        EXPECT_EQ(e.size, 1);
    }
    // Folders written as the system writes them.
    const QMap<QString, QString> want{{"a.mp4", "trip"},
                                      {".hidden.mkv", "trip"},
                                      {"b.MOV", QDir::toNativeSeparators("trip/day1")},
                                      {"c.webm", QDir::toNativeSeparators("trip/day1/deep")}};
    EXPECT_EQ(rel, want) << "the directory link is not followed; text files are not taken";
    // Top-down: a folder's own files come before those of its subfolders.
    ASSERT_EQ(found.size(), 4u);
    EXPECT_EQ(found.back().rel_dir, QDir::toNativeSeparators("trip/day1/deep"));
}

TEST_F(IntakeFixture, AddsFilesCountsNonVideosAndSortsFromTheSecondRecord) {
    intake.add_files({file("第10课.mp4")});
    wait();
    EXPECT_EQ(grew, QList<bool>{false}) << "one record: no sort";
    EXPECT_EQ(toasts.back(), "已加入 1 个视频");

    // The list goes from one record to three here, so the hook now asks for a sort. The text file
    // is counted in the message but gets neither a record nor a probe.
    intake.add_files({file("第2课.mp4"), file("readme.txt"), file("第1课.mkv")});
    wait();
    EXPECT_EQ(grew.back(), true);
    EXPECT_EQ(toasts.back(), "已加入 2 个视频、1 个非视频已忽略");
    ASSERT_EQ(tasks.size(), 3);
    EXPECT_EQ(probed.size(), 3u) << "every new record is probed once";
    // Records are made in the order given; seq counts every record ever made.
    EXPECT_EQ(names(), QStringList({"第10课.mp4", "第2课.mp4", "第1课.mkv"}));
    EXPECT_EQ(tasks.at(2).seq, 3);
    EXPECT_EQ(tasks.at(0).status, TaskStatus::Queued);
    EXPECT_TRUE(tasks.at(0).id.startsWith('t'));
    // The size is filled in when the record is made, while media stays empty until a probe stores
    // it. The fixture's hook only notes the ids, so no probe runs in these tests.
    EXPECT_EQ(tasks.at(0).source_size, 1);
    EXPECT_FALSE(tasks.at(0).media.has_value());
}

TEST_F(IntakeFixture, DuplicatesAreCountedByPathAcrossAndWithinBatches) {
    const QString a = file("a.mp4");
    const QString same_name_elsewhere = file("other/a.mp4");
    // Three paths, two distinct: the repeated one is counted as already listed, while the file of
    // the same name in another folder is a record of its own.
    intake.add_files({a, a, same_name_elsewhere});
    wait();
    EXPECT_EQ(toasts.back(), "已加入 2 个视频、1 个已在列表中");
    // A different spelling of the first path: "./other/../a.mp4" reduces to "a.mp4", so it must be
    // recognised as the same file.
    intake.add_files({dir.filePath("./other/../a.mp4")});
    wait();
    EXPECT_EQ(toasts.back(), "1 个已在列表中");
    EXPECT_EQ(grew.back(), false) << "nothing added: rebuild only";

    // A folder that holds a file already in the list.
    file("other/b.mp4");
    intake.add_folder(dir.filePath("other"));
    wait();
    EXPECT_EQ(toasts.back(), "已加入 1 个视频（来自文件夹）、1 个已在列表中");
    EXPECT_EQ(tasks.size(), 3);
    // Files found through a folder remember that folder; files added singly have an empty relative
    // folder, even when they lie in a subfolder.
    EXPECT_EQ(tasks.at(2).rel_dir, "other");
    EXPECT_TRUE(tasks.at(0).rel_dir.isEmpty());
}

TEST_F(IntakeFixture, RequestsInQuickSuccessionLoseAndDuplicateNothing) {
    // More files than one pass of the event loop makes records for.
    for (int i = 0; i < 2500; ++i) {
        // The remainder spreads the files over seven folders while the clip number keeps each path
        // unique. File 1 lands in f1, so the loose path below names a file that already exists.
        file(QStringLiteral("big/f%1/clip%2.mp4").arg(i % 7).arg(i));
    }
    const QString loose = file("big/f1/clip1.mp4");  // also inside the folder
    intake.add_folder(dir.filePath("big"));
    intake.add_files({loose});
    intake.add_folder(dir.filePath("big"));
    // No event has been handled since the calls, so all three requests still count as pending.
    EXPECT_EQ(intake.pending(), 3);
    wait();
    EXPECT_EQ(tasks.size(), 2500);
    // The order of the toasts shows that requests are finished in the order they were made. Of the
    // 5001 paths offered, the first folder supplies all 2500 records and the other two requests
    // only duplicates.
    EXPECT_EQ(toasts, QStringList({"已加入 2500 个视频（来自文件夹）", "1 个已在列表中",
                                   "2500 个已在列表中"}));
    QSet<QString> paths;
    for (const Task& t : tasks) {
        paths.insert(t.input_path);
    }
    EXPECT_EQ(paths.size(), 2500);
    EXPECT_EQ(grew.count(true), 1) << "one sort, at the end of the first batch";
    EXPECT_EQ(probed.size(), 2500u);
}

TEST_F(IntakeFixture, ARowRemovedBetweenThePassesOfALargeAddCanBeAddedAgain) {
    for (int i = 0; i < 2500; ++i) {
        file(QStringLiteral("big/clip%1.mp4").arg(i));
    }
    QString removed;
    // After the first pass the user removes a row that is in, and drops its file again.
    QObject::connect(&intake, &Intake::list_grew, &intake, [&](bool) {
        if (removed.isEmpty() && !tasks.empty()) {
            removed = tasks.at(0).input_path;
            tasks.remove_if([&](const Task& t) { return t.input_path == removed; });
            intake.add_files({removed});
        }
    });
    intake.add_folder(dir.filePath("big"));
    wait();
    ASSERT_FALSE(removed.isEmpty());
    EXPECT_EQ(tasks.size(), 2500);
    EXPECT_EQ(std::count_if(tasks.begin(), tasks.end(),
                            [&](const Task& t) { return t.input_path == removed; }),
              1);
    EXPECT_EQ(toasts.back(), "已加入 1 个视频") << toasts.join(" | ").toStdString();
}

TEST_F(IntakeFixture, ARowSwappedForAnotherBetweenThePassesCanStillBeAddedAgain) {
    for (int i = 0; i < 2500; ++i) {
        file(QStringLiteral("big/clip%1.mp4").arg(i));
    }
    const QString other = file(QStringLiteral("other.mp4"));
    QString removed;
    // After the first pass the user removes a row and adds another: the list is as long as before,
    // yet the removed file is no longer in it and may come in again.
    QObject::connect(&intake, &Intake::list_grew, &intake, [&](bool) {
        if (removed.isEmpty() && !tasks.empty()) {
            removed = tasks.at(0).input_path;
            tasks.remove_if([&](const Task& t) { return t.input_path == removed; });
            tasks.append(tasks.make_task(other, {}, 1));
            intake.add_files({removed});
        }
    });
    intake.add_folder(dir.filePath("big"));
    wait();
    ASSERT_FALSE(removed.isEmpty());
    EXPECT_EQ(tasks.size(), 2501);
    EXPECT_EQ(std::count_if(tasks.begin(), tasks.end(),
                            [&](const Task& t) { return t.input_path == removed; }),
              1);
}

TEST_F(IntakeFixture, PipesAndDevicesAreSkippedWithTheirCount) {
#ifdef Q_OS_WIN
    GTEST_SKIP() << "a Windows folder holds no pipes or devices under a file name";
#endif
    // A pipe nobody writes would hold ffmpeg for ever; a device never ends. Each way in refuses
    // them and says how many.
    enum class Way { Files, Folder, Drop };
    const struct {
        const char* name;
        Way way;
        bool with_video;
        const char* message;
    } cases[] = {
        {"files", Way::Files, true, "已加入 1 个视频、2 个文件不是普通文件，已跳过"},
        {"folder", Way::Folder, true,
         "已加入 1 个视频（来自文件夹）、2 个文件不是普通文件，已跳过"},
        {"drop", Way::Drop, true, "已加入 1 个视频、2 个文件不是普通文件，已跳过"},
        {"folder_of_pipes", Way::Folder, false, "2 个文件不是普通文件，已跳过"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString sub = dir.filePath(QString::fromLatin1(c.name));
        ASSERT_TRUE(QDir().mkpath(sub));
        const QString pipe = test::stalled_source(sub, "stalled.mp4");
        ASSERT_FALSE(pipe.isEmpty());
        const QString device = sub + "/device.mkv";  // a link to a device counts as the device
        ASSERT_TRUE(QFile::link("/dev/zero", device));
        QStringList paths{pipe, device};
        if (c.with_video) {
            paths.prepend(touch(sub + "/real.mp4"));
        }
        tasks.clear();
        probed.clear();
        switch (c.way) {
            case Way::Files:
                intake.add_files(paths);
                break;
            case Way::Folder:
                intake.add_folder(sub);
                break;
            case Way::Drop:
                intake.add_paths(paths);
                break;
        }
        wait();
        EXPECT_EQ(toasts.back(), QString::fromUtf8(c.message));
        EXPECT_EQ(names(), c.with_video ? QStringList{"real.mp4"} : QStringList{});
        EXPECT_EQ(probed.size(), c.with_video ? 1u : 0u) << "nothing is probed for a skipped path";
    }
}

// Windows names are UTF-16: every name a folder holds there can be named.
#ifndef Q_OS_WIN
TEST_F(IntakeFixture, NamesThatAreNotUtf8AreSkippedWithTheirCount) {
    // Eight good names (Chinese included) and one Latin-1 name that is not valid UTF-8.
    const QString folder = dir.filePath("mixed");
    ASSERT_TRUE(QDir().mkpath(folder));
    QStringList good;
    for (int i = 1; i <= 7; ++i) {
        good << touch(folder + QStringLiteral("/clip%1.mp4").arg(i));
    }
    good << touch(folder + QStringLiteral("/第8课.mp4"));
    const QByteArray bad = raw_file(folder, "caf\xe9.mp4");
    ASSERT_FALSE(platform::name_bytes_representable("caf\xe9.mp4"));
    ASSERT_TRUE(platform::name_bytes_representable("第8课.mp4"));

    intake.add_folder(folder);
    wait();
    EXPECT_EQ(tasks.size(), 8);
    EXPECT_EQ(toasts.back(), "已加入 8 个视频（来自文件夹）、1 个文件名无法识别，已跳过");
    EXPECT_EQ(probed.size(), 8u);

    // The same nine dropped: the URLs carry the bytes, the lost name is counted, not dropped
    // silently. Alone it is still said.
    QList<QUrl> urls;
    for (const QString& path : good) {
        urls << QUrl::fromLocalFile(path);
    }
    urls << QUrl::fromEncoded("file://" + bad.toPercentEncoding("/"));
    tasks.clear();
    intake.add_paths(local_paths(urls));
    wait();
    EXPECT_EQ(tasks.size(), 8);
    EXPECT_EQ(toasts.back(), "已加入 8 个视频、1 个文件名无法识别，已跳过");
    intake.add_paths(local_paths({urls.back()}));
    wait();
    EXPECT_EQ(toasts.back(), "1 个文件名无法识别，已跳过");
    // A command line decodes its arguments the same way.
    intake.add_paths({QFile::decodeName(bad)});
    wait();
    EXPECT_EQ(toasts.back(), "1 个文件名无法识别，已跳过");
    EXPECT_EQ(tasks.size(), 8);
    ::unlink(bad.constData());  // the temporary folder cannot name it either
}
#endif

TEST_F(IntakeFixture, EmptyFoldersOutputsLookalikesAndRunningBatches) {
    file("empty/readme.txt");
    intake.add_folder(dir.filePath("empty"));
    wait();
    EXPECT_EQ(toasts.back(), "这个文件夹里没有找到视频文件");

    // Files named like earlier outputs are taken like any other.
    intake.add_files({file("clip_1.mp4"), file("clip~2.mp4"), file("clip_compressed.mp4")});
    wait();
    EXPECT_EQ(tasks.size(), 3);
    EXPECT_EQ(grew.back(), true);

    run.running = true;
    intake.add_files({file("new.mp4")});
    wait();
    EXPECT_EQ(grew.back(), false) << "no automatic sort during a run";
    EXPECT_EQ(tasks.at(3).input_name, "new.mp4") << "joins at the bottom";
}

TEST_F(IntakeFixture, OutputsBesideTheirSourcesAreSkippedWhileTheSwitchIsOn) {
    options.skip_compressed = true;
    // What a "源目录" batch leaves beside its sources, named by the program's own rule.
    BatchOptions beside;
    beside.output_to_source = true;
    const QString source = file("trip/clip.MOV");
    const QString out1 = touch(compute_output_path(source, {}, beside));
    const QString out2 = touch(compute_output_path(source, {}, beside));
    const QString again = touch(compute_output_path(out1, {}, beside));  // an output re-compressed
    ASSERT_EQ(QFileInfo(out2).fileName(), "clip~2.mp4");
    // Names that only look like outputs: no video of that name beside them, or an output
    // folder's separator (never used beside a source).
    file("trip/lone~3.mp4");
    file("trip/notes.txt");
    file("trip/notes~1.mp4");
    file("trip/IMG.mp4");
    file("trip/IMG_1.mp4");
    file("trip/day1/clip~1.mp4");

    intake.add_folder(dir.filePath("trip"));
    wait();
    EXPECT_EQ(toasts.back(), "已加入 6 个视频（来自文件夹）、3 个是本程序的压缩结果，已跳过");
    QStringList added = names();
    added.sort();
    EXPECT_EQ(added, QStringList({"IMG.mp4", "IMG_1.mp4", "clip.MOV", "clip~1.mp4", "lone~3.mp4",
                                  "notes~1.mp4"}));

    // Files picked one by one and a drop follow the same rule.
    intake.add_files({out1, again});
    wait();
    EXPECT_EQ(toasts.back(), "2 个是本程序的压缩结果，已跳过");
    intake.add_paths({out2});
    wait();
    EXPECT_EQ(toasts.back(), "1 个是本程序的压缩结果，已跳过");
    EXPECT_EQ(tasks.size(), 6);

    // Switched off, they are videos like any other.
    options.skip_compressed = false;
    intake.add_paths({out1, dir.filePath("trip")});
    wait();
    // One message for the whole drop, the file and the folder together.
    EXPECT_EQ(toasts.back(), "已加入 3 个视频（2 个来自文件夹）、7 个已在列表中");
    EXPECT_EQ(tasks.size(), 9);
}

TEST_F(IntakeFixture, UnreadableSizeGivesZeroAndShutdownDropsWaitingRequests) {
    // This path was never created. Adding files directly still makes a record for it, with size 0,
    // whereas a drop leaves missing paths out.
    intake.add_files({dir.filePath("vanished.mp4")});
    wait();
    ASSERT_EQ(tasks.size(), 1);
    EXPECT_EQ(tasks.at(0).source_size, 0);

    intake.shutdown();
    // A request made after the shutdown is ignored outright, so nothing is pending and the list
    // keeps its single record.
    intake.add_files({file("late.mp4")});
    QCoreApplication::processEvents();
    EXPECT_EQ(intake.pending(), 0);
    EXPECT_EQ(tasks.size(), 1);
}

TEST_F(IntakeFixture, ADropAddsItsFilesFirstThenEachFolderAndSaysWhenNothingIsUsable) {
    const QString loose = file("loose.mp4");
    file("f1/a.mp4");
    file("f2/readme.txt");
    intake.add_paths({dir.filePath("f1"), dir.filePath("missing.mp4"), loose, dir.filePath("f2")});
    intake.add_paths({dir.filePath("gone.mp4"), QString()});
    wait();
    EXPECT_EQ(toasts,
              QStringList({"已加入 2 个视频（1 个来自文件夹）",
                           "没有识别到可加入的文件（请从资源管理器拖入本地文件或文件夹）"}));
    EXPECT_EQ(names(), QStringList({"loose.mp4", "a.mp4"}));
}

// A drop or a start with several folders, or files and folders, says once what it added in all.
TEST_F(IntakeFixture, ARequestOfManyPartsSaysOnceWhatAllOfThemAdded) {
    for (int i = 0; i < 8; ++i) {
        file(QStringLiteral("s1/e%1.mp4").arg(i));
        file(QStringLiteral("s2/e%1.mkv").arg(i));
    }
    file("s3/notes.txt");
    file("s4/notes.txt");
    file("loose.mp4");
    const QString text = file("readme.txt");
    const QString listed = file("listed.mp4");
    intake.add_files({listed});
    wait();
    const struct {
        const char* what;
        QStringList parts;
        const char* message;
        int added;
    } cases[] = {
        {"two folders", {"s1", "s2"}, "已加入 16 个视频（来自文件夹）", 16},
        {"the same folders again", {"s1", "s2"}, "16 个已在列表中", 0},
        {"two folders without videos", {"s3", "s4"}, "这些文件夹里没有找到视频文件", 0},
        {"files and folders",
         {"loose.mp4", "readme.txt", "listed.mp4", "s1", "s3"},
         "已加入 1 个视频、9 个已在列表中、1 个非视频已忽略",
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QStringList paths;
        for (const QString& part : c.parts) {
            paths << dir.filePath(part);
        }
        const int before = tasks.size();
        toasts.clear();
        intake.add_paths(paths);
        wait();
        EXPECT_EQ(toasts, QStringList{QString::fromUtf8(c.message)});
        EXPECT_EQ(tasks.size() - before, c.added);
    }
    // Files and a folder that adds some of its own.
    file("s5/new.mp4");
    file("s5/other.mov");
    toasts.clear();
    intake.add_paths({dir.filePath("s5"), text, dir.filePath("s6_missing")});
    wait();
    EXPECT_EQ(toasts, QStringList{"已加入 2 个视频（2 个来自文件夹）、1 个非视频已忽略"});
}

TEST(DropSplit, DirectoriesFilesAndMissingPaths) {
    QTemporaryDir dir;
    const QString f = touch(dir.filePath("a.mp4"));
    const QString t = touch(dir.filePath("b.txt"));
    QDir().mkpath(dir.filePath("sub"));
#ifndef Q_OS_WIN
    // A link to nothing is missing too (a Windows link is a shortcut, a file of its own).
    ASSERT_TRUE(QFile::link(dir.filePath("nowhere.mp4"), dir.filePath("dangling.mp4")));
#endif
    const DropSplit split = classify_paths({f, dir.filePath("sub"), dir.filePath("missing.mp4"), t,
                                            QString(), dir.filePath("dangling.mp4")});
    EXPECT_EQ(split.files, QStringList({f, t}));
    EXPECT_EQ(split.folders, QStringList({dir.filePath("sub")}));
    EXPECT_EQ(local_paths({QUrl::fromLocalFile(f), QUrl("https://example.com/x.mp4")}),
              QStringList({f}));
}

TEST(Prober, ShutdownStopsAProbeThatWouldNeverEnd) {
    // ffmpeg blocks opening a FIFO that nobody writes, like a file on a stalled share.
    QTemporaryDir dir;
    const QString fifo = test::stalled_source(dir.path(), "stuck.mp4");
    ASSERT_FALSE(fifo.isEmpty());
    TaskList tasks;
    int changed = 0;
    Prober prober(tasks);
    QObject::connect(&prober, &Prober::media_changed, &prober, [&](const QString&) { ++changed; });
    prober.set_finder([] { return test::real_ffmpeg(); });
    tasks.append(tasks.make_task(fifo, {}, 0));
    prober.queue_probes({tasks.at(0).id});
    QTest::qWait(300);
    EXPECT_EQ(prober.pool()->activeThreadCount(), 1);
    prober.shutdown();  // returns once ffmpeg is killed
    EXPECT_EQ(prober.pool()->activeThreadCount(), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(changed, 0) << "a stopped probe reports nothing";
    EXPECT_FALSE(tasks.at(0).media.has_value());
    prober.queue_probes({tasks.at(0).id});
    EXPECT_EQ(prober.pool()->activeThreadCount(), 0) << "nothing starts after the shutdown";
}

// Pipes nobody writes, one for each probe thread, named like videos.
QStringList stuck_files(const QTemporaryDir& dir) {
    QStringList out;
    for (int i = 0; i < PROBE_THREADS; ++i) {
        const QString path = test::stalled_source(dir.path(), QStringLiteral("stuck%1.mp4").arg(i));
        if (path.isEmpty()) {
            ADD_FAILURE() << "no stalled source " << i;
        }
        out << path;
    }
    return out;
}

TEST(Prober, StuckFilesEndAtTheDeadlineAndTheOthersAreStillProbed) {
    // As many stalled files as probe threads, ahead of two good ones: without a deadline every
    // thread would wait on a stalled file and the good ones would never be probed.
    QTemporaryDir dir;
    TaskList tasks;
    QStringList changed;
    test::ChildPids children;
    Prober prober(tasks);
    QObject::connect(&prober, &Prober::media_changed, &prober,
                     [&](const QString& id) { changed << id; });
    prober.set_finder([] { return test::real_ffmpeg(); });
    // Far above what a healthy file takes even on a busy machine.
    prober.set_probe_deadline(3000);
    std::vector<QString> ids;
    for (const QString& path :
         stuck_files(dir) + QStringList{test::clips().clip, test::clips().mpeg4_mkv}) {
        tasks.append(tasks.make_task(path, {}, 0));
        ids.push_back(tasks.at(tasks.size() - 1).id);
    }
    // Queued one by one, each stalled file is a batch of its own; the good ones share one.
    for (int i = 0; i < PROBE_THREADS; ++i) {
        prober.queue_probes({ids[static_cast<size_t>(i)]});
    }
    prober.queue_probes({ids.begin() + PROBE_THREADS, ids.end()});
    pump_until([&] { return changed.size() == static_cast<int>(ids.size()); });
    ASSERT_TRUE(prober.pool()->waitForDone(5000));
    for (int i = 0; i < tasks.size(); ++i) {
        const Task& t = tasks.at(i);
        SCOPED_TRACE(t.input_name.toStdString());
        ASSERT_TRUE(t.media.has_value());
        if (i < PROBE_THREADS) {
            EXPECT_EQ(*t.media, MediaInfo{}) << "a stuck file stays unprobed";
        } else {
            EXPECT_EQ(t.media->width, 320);
            EXPECT_NEAR(t.media->duration, 2.0, 0.1);
        }
    }
    ASSERT_FALSE(children.pids().isEmpty());
    for (qint64 pid : children.pids()) {
        EXPECT_FALSE(test::process_exists(pid)) << "ffmpeg " << pid << " is still there";
    }
}

TEST(Prober, ClearingStopsRunningProbesAtOnceAndLaterFilesAreProbed) {
    QTemporaryDir dir;
    TaskList tasks;
    QStringList changed;
    test::ChildPids children;
    Prober prober(tasks);
    QObject::connect(&prober, &Prober::media_changed, &prober,
                     [&](const QString& id) { changed << id; });
    prober.set_finder([] { return test::real_ffmpeg(); });
    std::vector<QString> ids;
    for (const QString& path : stuck_files(dir) + QStringList{test::clips().clip}) {
        tasks.append(tasks.make_task(path, {}, 0));
        ids.push_back(tasks.at(tasks.size() - 1).id);
    }
    // Queued one by one, each stalled file is a batch of its own on its own thread.
    for (const QString& id : ids) {
        prober.queue_probes({id});
    }
    ASSERT_TRUE(children.wait_for(PROBE_THREADS)) << "the probes never started";
    // Every thread waits on a stalled file, far from its deadline; the good file waits its turn.
    QElapsedTimer clock;
    clock.start();
    tasks.clear();
    prober.cancel_probes();
    ASSERT_TRUE(prober.pool()->waitForDone(10000));
    EXPECT_LT(clock.elapsed(), 1000) << "the probes ended within a second";
    ASSERT_EQ(children.pids().size(), PROBE_THREADS) << "the waiting probe never started";
    for (qint64 pid : children.pids()) {
        EXPECT_FALSE(test::process_exists(pid)) << "ffmpeg " << pid << " is still there";
    }
    QCoreApplication::processEvents();
    EXPECT_TRUE(changed.isEmpty()) << "a cancelled probe reports nothing";

    // The list goes on: a file added afterwards is probed.
    tasks.append(tasks.make_task(test::clips().clip, {}, 1));
    const QString later = tasks.at(0).id;
    prober.queue_probes({later});
    pump_until([&] { return changed.contains(later); });
    ASSERT_TRUE(tasks.at(0).media.has_value());
    EXPECT_EQ(tasks.at(0).media->width, 320);
}

TEST(TaskList, AnIdIsNeverHandedOutTwice) {
    TaskList list;
    QSet<QString> ids;
    // Make, append and remove in a tight loop: the length repeats within one millisecond.
    for (int i = 0; i < 200; ++i) {
        // The list is empty each time a record is made, so an id built from the time and the list
        // length alone would repeat within a millisecond.
        Task t = list.make_task("/v/a.mp4", {}, 1);
        EXPECT_FALSE(ids.contains(t.id)) << t.id.toStdString();
        ids.insert(t.id);
        list.append(std::move(t));
        list.clear();
    }
}

TEST(TaskList, FindsRowsByIdThroughEveryChange) {
    TaskList list;
    for (const char* name : {"a.mp4", "b.mp4", "c.mp4", "d.mp4"}) {
        list.append(list.make_task(QStringLiteral("/v/") + name, {}, 1));
        // Ids carry the list length, so records made in the same millisecond differ.
    }
    QStringList ids;
    for (const Task& t : list) {
        ids << t.id;
    }
    EXPECT_EQ(QSet<QString>(ids.begin(), ids.end()).size(), 4);
    // Each entry names the old row that moves to that place: a, b, c, d becomes d, b, a, c.
    // Removing b then leaves d, a, c, which puts a at row 1.
    list.reorder_by_indices({3, 1, 0, 2});
    EXPECT_EQ(list.index_of(ids[3]), 0);
    EXPECT_EQ(list.index_of(ids[2]), 3);
    list.remove_if([&](const Task& t) { return t.id == ids[1]; });
    EXPECT_EQ(list.index_of(ids[1]), -1);
    EXPECT_EQ(list.index_of(ids[0]), 1);
    EXPECT_EQ(list.find(ids[2])->input_name, "c.mp4");
    list.clear();
    // Four records were made before, so the next number is 5 even though the list is empty.
    EXPECT_EQ(list.make_task("/v/e.mp4", {}, 0).seq, 5) << "clearing never resets the counter";
}

TEST(Prober, StoresMediaAndIgnoresRemovedTasksAndMissingFfmpeg) {
    TaskList tasks;
    QStringList changed;
    Prober prober(tasks);
    QObject::connect(&prober, &Prober::media_changed, &prober,
                     [&](const QString& id) { changed << id; });
    prober.set_finder([] { return test::real_ffmpeg(); });
    tasks.append(tasks.make_task(test::clips().clip, {}, 1));
    tasks.append(tasks.make_task(test::clips().corrupt, {}, 1));
    tasks.append(tasks.make_task(test::clips().mpeg4_mkv, {}, 1));
    const QString kept = tasks.at(0).id;
    const QString corrupt = tasks.at(1).id;
    const QString removed = tasks.at(2).id;
    prober.queue_probes({kept, corrupt, removed});
    tasks.remove_if([&](const Task& t) { return t.id == removed; });
    prober.pool()->waitForDone();
    pump_until([&] { return changed.size() == 2; });
    QCoreApplication::processEvents();
    EXPECT_EQ(QSet<QString>(changed.begin(), changed.end()), QSet<QString>({kept, corrupt}));
    ASSERT_TRUE(tasks.find(kept)->media.has_value());
    EXPECT_EQ(tasks.find(kept)->media->width, 320);
    EXPECT_NEAR(tasks.find(kept)->media->duration, 2.0, 0.1);
    ASSERT_TRUE(tasks.find(corrupt)->media.has_value()) << "a failed probe stores an empty record";
    EXPECT_EQ(tasks.find(corrupt)->media->width, 0);

    // Without ffmpeg nothing is probed, and the next request searches again.
    int searches = 0;
    QTemporaryDir gone;
    const QString moved_ffmpeg = gone.filePath("ffmpeg");
    ASSERT_TRUE(QFile::copy(test::real_ffmpeg(), moved_ffmpeg));
    prober.set_finder([&]() -> QString {
        ++searches;
        return moved_ffmpeg;
    });
    EXPECT_EQ(prober.ensure_ffmpeg(), moved_ffmpeg);
    EXPECT_EQ(prober.ensure_ffmpeg(), moved_ffmpeg);
    EXPECT_EQ(searches, 1) << "a cached path is reused while it exists";
    QFile::remove(moved_ffmpeg);
    prober.set_finder([&]() -> QString {
        ++searches;
        throw std::runtime_error("no ffmpeg");
    });
    EXPECT_FALSE(prober.ensure_ffmpeg().has_value());
    EXPECT_FALSE(prober.ensure_ffmpeg().has_value());
    EXPECT_EQ(searches, 3);
    tasks.append(tasks.make_task(test::clips().clip, {}, 1));
    prober.queue_probes({tasks.at(tasks.size() - 1).id});
    EXPECT_EQ(prober.pool()->activeThreadCount(), 0);
    EXPECT_FALSE(tasks.at(tasks.size() - 1).media.has_value());
}

}  // namespace
}  // namespace torvix
