// One window per user: a later start hands its paths to the running window and ends; a socket
// left by a crashed start, a running start that does not answer and the self-test are handled.
// One process per contents folder: a start that can neither hand over nor take the folder's
// lock ends without writing there; the lock of a start that died is taken over.
// The later starts are the real program in a child process, under a name of this test's own.
#include "app/contents_lock.h"
#include "app/main_window.h"
#include "app/quiet_window.h"
#include "app/single_instance.h"
#include "app/status_bar.h"
#include "app/translations.h"
#include "app/window_parts.h"
#include "ffmpeg/media_fixture.h"
#include "platform/message_box.h"
#include "queue/intake.h"
#include "support/chinese_system.h"
#include "support/temp_app.h"

#include <gtest/gtest.h>

#include <QtGlobal>
#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#endif
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLocalServer>
#include <QLockFile>
#include <QMap>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>
#include <cstring>

using namespace torvix;
using torvix::test::quiet_options;
using torvix::test::read_file;
using torvix::test::TempApp;

namespace {

// A name no other test (nor the user's own program) uses.
QString unique_name() {
    static int n = 0;
    return QStringLiteral("torvix-test-%1-%2").arg(QCoreApplication::applicationPid()).arg(++n);
}

// A small file that the intake takes for a video by its name.
QString touch(const QString& path) {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not really a video");
    return path;
}

// A stale or hung name is a Unix socket file on Linux; on Windows a name is a named pipe, which
// ends with the process that made it.
#ifndef Q_OS_WIN
// Where QLocalServer keeps a name on Linux.
QByteArray socket_path(const QString& name) {
    return QFile::encodeName(QDir::temp().filePath(name));
}

// A Unix socket bound under `name`: left as a crashed start leaves it (`listening` false), or
// listening without ever accepting, like a start that hangs. Closed and removed on destruction.
class RawSocket {
public:
    RawSocket(const QString& name, bool listening) : path_(socket_path(name)) {
        fd_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, path_.constData(), sizeof(addr.sun_path) - 1);
        EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
        if (listening) {
            EXPECT_EQ(::listen(fd_, 4), 0);
        } else {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~RawSocket() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        ::unlink(path_.constData());
    }
    RawSocket(const RawSocket&) = delete;
    RawSocket& operator=(const RawSocket&) = delete;

private:
    QByteArray path_;
    int fd_ = -1;
};
#else
// A name that is listened on and never answered, like a start that hangs: a named pipe under
// QLocalServer's name that nobody reads. Windows keeps no stale name of a crashed start.
class RawSocket {
public:
    RawSocket(const QString& name, bool listening) {
        EXPECT_TRUE(listening) << "a Windows pipe name ends with its process";
        const QString path = QStringLiteral("\\\\.\\pipe\\") + name;
        pipe_ = CreateNamedPipeW(reinterpret_cast<LPCWSTR>(path.utf16()), PIPE_ACCESS_DUPLEX,
                                 PIPE_TYPE_BYTE | PIPE_WAIT, PIPE_UNLIMITED_INSTANCES, 4096, 4096,
                                 0, nullptr);
        EXPECT_NE(pipe_, INVALID_HANDLE_VALUE);
    }
    ~RawSocket() {
        if (pipe_ != INVALID_HANDLE_VALUE) {
            CloseHandle(pipe_);
        }
    }
    RawSocket(const RawSocket&) = delete;
    RawSocket& operator=(const RawSocket&) = delete;

private:
    HANDLE pipe_ = INVALID_HANDLE_VALUE;
};
#endif  // !Q_OS_WIN

// The real program installed in a temporary folder, started as a later start would be.
class Program {
public:
    Program() {
        EXPECT_TRUE(QFile::copy(QStringLiteral(TORVIX_BUILD_DIR "/") + EXE, exe_));
        EXPECT_TRUE(QDir().mkpath(dir_.filePath("torvix")));
    }
    // Starts it with `args` under the instance `name`, from `cwd`, without waiting; a box it
    // shows is written to its error channel (the boxes' test seam; no display either).
    void start(QProcess& p, const QString& name, const QStringList& args,
               const QString& cwd = {}) const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(INSTANCE_NAME_ENV), name);
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("HOME", dir_.path());
        env.insert(QString::fromLatin1(platform::BOXES_TO_STDERR_ENV), "1");
        env.remove("TORVIX_DEV_RUN");
        test::as_chinese_system(env);
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(cwd.isEmpty() ? dir_.path() : cwd);
        p.start(exe_, args);
    }
    // Starts it and waits (events running) for its end; the exit code, or -1 when it did not
    // end in time.
    int run(const QString& name, const QStringList& args, const QString& cwd = {}) {
        QProcess p;
        start(p, name, args, cwd);
        if (!p.waitForStarted(10000)) {
            return -1;
        }
        if (!QTest::qWaitFor([&] { return p.state() == QProcess::NotRunning; }, 60000)) {
            p.kill();
            p.waitForFinished();
            return -1;
        }
        // Windows writes its error channel as text, lines ending in CR LF.
        errors_ = QString::fromUtf8(p.readAllStandardError())
                      .replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
    }
    QString root(const QString& rel) const { return dir_.filePath(rel); }
    // What the last run() wrote to its error channel.
    QString errors() const { return errors_; }

private:
    QTemporaryDir dir_;
#ifdef Q_OS_WIN
    static constexpr const char* EXE = "torvix-compressor.exe";
#else
    static constexpr const char* EXE = "torvix-compressor";
#endif
    QString exe_ = dir_.filePath(EXE);
    QString errors_;
};

// The names and contents of the files in `dir`.
QMap<QString, QByteArray> files_in(const QString& dir) {
    QMap<QString, QByteArray> out;
    for (const QFileInfo& f : QDir(dir).entryInfoList(QDir::Files | QDir::Hidden)) {
        QFile file(f.filePath());
        out[f.fileName()] = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("?");
    }
    return out;
}

TEST(SingleInstance, ALaterStartHandsItsPathsToTheRunningWindowAndEnds) {
    TempApp app;
    QTemporaryDir media;
    touch(media.filePath("第1课.mp4"));
    touch(media.filePath("b.mp4"));
    const QString name = unique_name();
    MainWindow w(quiet_options());
    InstanceServer server;
    ASSERT_TRUE(server.listen(name));
    QObject::connect(&server, &InstanceServer::paths_received, &w,
                     &MainWindow::open_from_other_start);
    QSignalSpy received(&server, &InstanceServer::paths_received);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.showMinimized();

    Program later;
    // One path relative to the later start's own folder, one absolute.
    EXPECT_EQ(later.run(name, {QStringLiteral("第1课.mp4"), media.filePath("b.mp4")}, media.path()),
              0);
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received.at(0).at(0).toStringList(),
              (QStringList{media.filePath("第1课.mp4"), media.filePath("b.mp4")}));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return w.test_seam().tasks.size() == 2 && test::part<Intake>(w)->pending() == 0; },
        20000));
    EXPECT_EQ(test::named<QLabel>(*test::part<StatusBar>(w), "sb_state")->text(),
              "已加入 2 个视频");
    EXPECT_FALSE(w.isMinimized()) << "the window comes back to the front";

    // A start without paths only brings the window forward.
    EXPECT_EQ(later.run(name, {}), 0);
    ASSERT_EQ(received.size(), 2);
    EXPECT_TRUE(received.at(1).at(0).toStringList().isEmpty());
    EXPECT_EQ(w.test_seam().tasks.size(), 2);
}

TEST(SingleInstance, PathsSentBeforeTheWindowIsShownArriveWhenItIs) {
    TempApp app;
    QTemporaryDir media;
    const QString clip = touch(media.filePath("a.mp4"));
    MainWindow w(quiet_options());
    w.open_from_other_start({clip});
    QCoreApplication::processEvents();
    EXPECT_EQ(w.test_seam().tasks.size(), 0) << "nothing while the start-up cover is up";
    w.start_boot();
    test::part<BootSequence>(w)->on_boot_hard();  // the cover's ceiling: the window shows
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.test_seam().tasks.size() == 1; }, 20000));
}

#ifndef Q_OS_WIN
TEST(SingleInstance, ASocketLeftByACrashedStartIsTakenOver) {
    const QString name = unique_name();
    RawSocket stale(name, false);
    ASSERT_TRUE(QFileInfo::exists(QFile::decodeName(socket_path(name))));
    EXPECT_EQ(hand_over(name, {"/x.mp4"}, 2000), HandOver::NoPrimary);

    InstanceClaim claim = claim_instance(name, {}, 2000);
    EXPECT_FALSE(claim.handed_over);
    ASSERT_NE(claim.server, nullptr) << "the stale socket was not replaced";
    // A second claim now finds the first and hands over (its answer needs this loop).
    QStringList got;
    QObject::connect(claim.server.get(), &InstanceServer::paths_received,
                     [&](const QStringList& p) { got = p; });
    Program later;
    EXPECT_EQ(later.run(name, {"/tmp/some file.mp4"}), 0);
    EXPECT_EQ(got, QStringList{"/tmp/some file.mp4"});
}
#endif  // !Q_OS_WIN

#ifndef Q_OS_WIN
TEST(SingleInstance, ARunningStartThatDoesNotAnswerLeavesTheLaterOneOnItsOwn) {
    const QString name = unique_name();
    RawSocket hung(name, true);
    EXPECT_EQ(hand_over(name, {"/x.mp4"}, 300), HandOver::NoAnswer);
    const InstanceClaim claim = claim_instance(name, {"/x.mp4"}, 300);
    EXPECT_FALSE(claim.handed_over) << "the later start runs rather than doing nothing";
    EXPECT_EQ(claim.server, nullptr) << "the running start keeps its name";
    EXPECT_TRUE(QFileInfo::exists(QFile::decodeName(socket_path(name))));
}
#endif  // !Q_OS_WIN

TEST(SingleInstance, AStartThatCanNeitherHandOverNorTakeTheFolderSaysSoAndWritesNothing) {
    // The box speaks the stored language: the program's texts as the English catalogue has them.
    QTranslator english_catalogue;
    ASSERT_TRUE(english_catalogue.load(QString::fromLatin1(ENGLISH_CATALOGUE)));
    ASSERT_TRUE(QCoreApplication::installTranslator(&english_catalogue));
    const QString english = contents_busy_text();
    QCoreApplication::removeTranslator(&english_catalogue);
    ASSERT_NE(english, contents_busy_text());
    struct Case {
        const char* what;
        const char* language;  // the stored choice, as settings.json holds it
        QString text;
    };
    for (const Case& c : {Case{"nothing chosen on a Chinese system", "", contents_busy_text()},
                          Case{"English chosen", R"(, "ui_language": "en")", english}}) {
        SCOPED_TRACE(c.what);
        const QString name = unique_name();
        Program later;
        const QString contents = later.root("torvix");
        // The running window: busy (its socket takes no paths) and holding the folder.
        RawSocket busy(name, true);
        const ContentsLock running = lock_contents(contents);
        ASSERT_NE(running.file, nullptr);
        {
            QFile settings(QDir(contents).filePath("settings.json"));
            ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
            settings.write(QByteArray(R"({"crf": 30, "window": {"w": 1200, "h": 800})") +
                           c.language + "}");
            QFile queue(QDir(contents).filePath("queue.json"));
            ASSERT_TRUE(queue.open(QIODevice::WriteOnly));
            queue.write(R"({"version":1,"seq":1,"tasks":[{"id":"t1","input_path":"/v/a.mp4"}]})");
        }
        auto before = files_in(contents);

        EXPECT_EQ(later.run(name, {"/v/b.mp4"}), 1) << "it ends instead of opening a window";
        EXPECT_TRUE(later.errors().contains(c.text)) << later.errors().toStdString();
        auto after = files_in(contents);
        // Its own log is the only file it may touch.
        before.remove("torvix.log");
        after.remove("torvix.log");
        EXPECT_EQ(after, before);
    }
}

TEST(SingleInstance, TheFolderOfAStartThatIsAliveIsHeldAndOfOneThatDiedIsTakenOver) {
    const QString name = unique_name();
    Program first;
    const QString contents = first.root("torvix");
    QProcess running;
    first.start(running, name, {});
    const auto guard = qScopeGuard([&] {
        running.kill();
        running.waitForFinished();
    });
    ASSERT_TRUE(running.waitForStarted(10000));
    const QString lock = QDir(contents).filePath(QString::fromLatin1(CONTENTS_LOCK_NAME));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(lock); }, 30000))
        << "the running window holds no lock on its folder";
    {
        const ContentsLock second = lock_contents(contents);
        EXPECT_EQ(second.file, nullptr);
        EXPECT_TRUE(second.held_elsewhere);
    }
    EXPECT_EQ(running.state(), QProcess::Running);

    // Killed: its lock stays behind, stale, and the next start takes the folder.
    running.kill();
    ASSERT_TRUE(running.waitForFinished(10000));
    ASSERT_TRUE(QFileInfo::exists(lock));
    const ContentsLock next = lock_contents(contents);
    ASSERT_NE(next.file, nullptr);
    EXPECT_FALSE(next.held_elsewhere);
    EXPECT_TRUE(next.file->isLocked());
    // Its instance name goes with it too: the next start listens.
    InstanceServer listener;
    EXPECT_TRUE(listener.listen(name)) << "the killed start's name is free again";
}

// A killed program's lock can name a number that comes round again (on Windows after a restart,
// under Wine whenever its server starts anew): to the start itself, or to a process of another
// program. The lock file's own check sees a live process there and would lock the program out of
// its folder for good.
TEST(SingleInstance, ALockWhoseNumberCameRoundAgainIsTakenOver) {
    // Another program, alive for as long as the test needs it.
    QProcess other;
    other.setProgram(test::real_ffmpeg());
    other.setArguments({"-hide_banner", "-loglevel", "quiet", "-re", "-f", "lavfi", "-i",
                        "anullsrc", "-f", "null", "-"});
    other.start();
    ASSERT_TRUE(other.waitForStarted(10000));
    const auto stop = qScopeGuard([&] {
        other.kill();
        other.waitForFinished();
    });
    for (const qint64 pid : {QCoreApplication::applicationPid(), other.processId()}) {
        SCOPED_TRACE(pid);
        QTemporaryDir dir;
        const QString lock = QDir(dir.path()).filePath(QString::fromLatin1(CONTENTS_LOCK_NAME));
        QByteArray record;
        {
            // A real record of this program's, as the dead holder wrote it.
            QLockFile holder(lock);
            ASSERT_TRUE(holder.tryLock(0));
            record = read_file(lock);
        }
        record = QByteArray::number(pid) + record.mid(record.indexOf('\n'));
        {
            QFile f(lock);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(record);
        }
        const ContentsLock taken = lock_contents(dir.path());
        ASSERT_NE(taken.file, nullptr);
        EXPECT_FALSE(taken.held_elsewhere);
        EXPECT_TRUE(taken.file->isLocked());
    }
}

TEST(SingleInstance, ASecondListenerDoesNotTakeALiveName) {
    const QString name = unique_name();
    {
        // The name is free again once its listener has gone.
        InstanceServer gone;
        ASSERT_TRUE(gone.listen(name));
    }
    InstanceServer first;
    ASSERT_TRUE(first.listen(name));
    InstanceServer second;
    EXPECT_FALSE(second.listen(name));
    QStringList got;
    QObject::connect(&first, &InstanceServer::paths_received,
                     [&](const QStringList& p) { got = p; });
    Program later;
    EXPECT_EQ(later.run(name, {"/a.mp4"}), 0);
    // The later start hands over absolute paths (on Windows with its current drive).
    EXPECT_EQ(got, QStringList{QFileInfo("/a.mp4").absoluteFilePath()})
        << "the first listener still gets the paths";
}

TEST(SingleInstance, TheSelfTestNeitherLooksForNorBecomesTheRunningStart) {
    const QString name = unique_name();
    QLocalServer primary;
    ASSERT_TRUE(primary.listen(name));
    QSignalSpy connections(&primary, &QLocalServer::newConnection);
    Program selftest;
    test::place_program(test::real_ffmpeg(), selftest.root("torvix/ffmpeg"));
    EXPECT_EQ(selftest.run(name, {"--selftest"}), 0);
    EXPECT_TRUE(QFileInfo::exists(selftest.root("torvix/selftest.json")));
    QCoreApplication::processEvents();
    EXPECT_EQ(connections.size(), 0);
    primary.close();

    // Nobody listening: the self-test does not take the name either.
    EXPECT_EQ(selftest.run(name, {"--selftest"}), 0);
#ifndef Q_OS_WIN
    EXPECT_FALSE(QFileInfo::exists(QFile::decodeName(socket_path(name))));
#endif
}

TEST(SingleInstance, TheNameIsPerUserAndProgramFolderUnlessATestSetsIt) {
    qunsetenv(INSTANCE_NAME_ENV);
    QString first;
    {
        TempApp app;
        first = instance_name();
        EXPECT_EQ(instance_name(), first) << "stable";
        EXPECT_TRUE(first.startsWith("torvix-"));
        EXPECT_EQ(first.size(), 7 + 24);
    }
    TempApp other;
    EXPECT_NE(instance_name(), first) << "another program folder, another name";
    test::ScopedEnv forced(INSTANCE_NAME_ENV, "torvix-test-forced");
    EXPECT_EQ(instance_name(), "torvix-test-forced");
}

}  // namespace
