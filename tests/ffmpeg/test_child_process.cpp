// Tool children: program plus argument list, the replaceable factory, and no child outliving
// the program that started it.
#include "ffmpeg/media_fixture.h"
#include "platform/child_process.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <cstdio>

namespace torvix {
namespace {

// Alive and not a zombie waiting for a parent that no longer reaps it.
bool running(qint64 pid) {
    if (!test::process_exists(pid)) {
        return false;
    }
#ifdef Q_OS_WIN
    return true;  // an ended process is no longer "active", whoever holds it
#endif
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) {
        return false;
    }
    const QByteArray text = stat.readAll();
    const qsizetype close = text.lastIndexOf(')');
    return close < 0 || text.mid(close + 2, 1) != "Z";
}

TEST(ChildProcess, ArgumentsReachTheProgramUnchanged) {
    const QStringList args = {"%s|",       "a b",   "it's", "\"q\"",   "[x]",
                              "视频 文件", "$HOME", "*",    ";echo no"};
    auto p = platform::make_child_process();
#ifdef Q_OS_WIN
    // No printf on Windows: a stand-in prints every argument it got, each followed by "|".
    ASSERT_TRUE(platform::start_child(*p, test::fake_args_ffmpeg(), args));
    ASSERT_TRUE(p->waitForFinished(10000));
    EXPECT_EQ(QString::fromUtf8(p->readAllStandardOutput()), args.join('|') + '|');
#else
    ASSERT_TRUE(platform::start_child(*p, "/usr/bin/printf", args));
    ASSERT_TRUE(p->waitForFinished(10000));
    EXPECT_EQ(QString::fromUtf8(p->readAllStandardOutput()),
              QStringList(args.mid(1)).join('|') + '|');
#endif
}

TEST(ChildProcess, MissingProgramDoesNotStart) {
    auto p = platform::make_child_process();
    EXPECT_FALSE(platform::start_child(*p, "/nonexistent/ffmpeg", {"-version"}));
    EXPECT_EQ(p->state(), QProcess::NotRunning);
}

TEST(ChildProcess, FactoryCanBeReplacedAndRestored) {
    int made = 0;
    auto previous = platform::set_child_process_factory([&made] {
        ++made;
        auto p = std::make_unique<QProcess>();
        p->setObjectName("from-test");
        return p;
    });
    EXPECT_EQ(platform::make_child_process()->objectName(), "from-test");
    EXPECT_EQ(made, 1);
    platform::set_child_process_factory(previous);
    EXPECT_EQ(platform::make_child_process()->objectName(), "");
    EXPECT_EQ(made, 1);
}

// A program that waits without a word: sleep, or on Windows the silent hanging stand-in.
bool start_sleeper(QProcess& p) {
#ifdef Q_OS_WIN
    qputenv("FAKE_SILENT", "1");
    return platform::start_child(p, test::fake_hanging_ffmpeg(), {});
#else
    return platform::start_child(p, "/bin/sleep", {"60"});
#endif
}

TEST(ChildProcess, KillReapsTheChild) {
    auto p = platform::make_child_process();
    ASSERT_TRUE(start_sleeper(*p));
    const qint64 pid = p->processId();
    platform::kill_child(*p);
    EXPECT_FALSE(test::process_exists(pid));
}

// Run only as a child of the test below: starts a prepared sleeper, reports its pid, then waits
// to be killed.
TEST(ChildProcessHelper, DISABLED_StartSleeperAndWait) {
    auto p = platform::make_child_process();
    ASSERT_TRUE(start_sleeper(*p));
    std::printf("CHILD_PID=%lld\n", static_cast<long long>(p->processId()));
    std::fflush(stdout);
    QThread::sleep(60);
}

TEST(ChildProcess, ChildDiesWithItsParent) {
    QProcess helper;
    helper.start(QCoreApplication::applicationFilePath(),
                 {"--gtest_also_run_disabled_tests",
                  "--gtest_filter=ChildProcessHelper.DISABLED_StartSleeperAndWait"});
    ASSERT_TRUE(helper.waitForStarted(10000));
    qint64 child = 0;
    QByteArray out;
    QElapsedTimer guard;
    guard.start();
    while (child == 0 && guard.elapsed() < 20000 && helper.state() != QProcess::NotRunning) {
        helper.waitForReadyRead(100);
        out += helper.readAllStandardOutput();
        const qsizetype at = out.indexOf("CHILD_PID=");
        // The pid is taken only once its newline has arrived, as a read can end inside the number:
        // "CHILD_PID=12" may be the start of 1234.
        const qsizetype end = out.indexOf('\n', at);
        if (at >= 0 && end > at) {
            child = out.mid(at + 10, end - at - 10).toLongLong();
        }
    }
    ASSERT_GT(child, 0) << out.toStdString();
    // Without this check, a sleeper that had already ended would let the last expectation pass.
    ASSERT_TRUE(running(child));
    helper.kill();  // SIGKILL: no destructor or handler of the helper runs
    helper.waitForFinished(10000);
    // Polls for about 5 s (500 times 10 ms), as the sleeper's end is not tied to the helper's; an
    // orphan left as a zombie counts as ended.
    for (int i = 0; i < 500 && running(child); ++i) {
        QThread::msleep(10);
    }
    EXPECT_FALSE(running(child)) << "the sleeper outlived its parent";
}

}  // namespace
}  // namespace torvix
