#include "app/crash_handler.h"
#include "platform/message_box.h"
#include "support/temp_app.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <stdexcept>

using namespace torvix;
using torvix::test::read_file;
using torvix::test::ScopedEnv;
using torvix::test::TempApp;

namespace {

struct BoxRecorder {
    QStringList titles;
    QStringList texts;
    BoxRecorder() {
        set_crash_box([this](const QString& title, const QString& text) {
            titles << title;
            texts << text;
        });
    }
    ~BoxRecorder() { set_crash_box({}); }
};

class Throwing : public QObject {
public:
    int handled = 0;
    bool event(QEvent* e) override {
        if (e->type() == QEvent::User) {
            throw std::runtime_error("坏掉了");
        }
        if (e->type() == QEvent::User + 1) {
            ++handled;
            return true;
        }
        return QObject::event(e);
    }
};

volatile bool g_stop_recursing = false;

// Recurses until the stack runs out; the buffer makes every level cost real stack.
[[gnu::noinline]] int exhaust_stack(int depth) {
    volatile char frame[512];
    frame[0] = static_cast<char>(depth);
    if (g_stop_recursing) {
        return frame[0];
    }
    return exhaust_stack(depth + 1) + frame[0];
}

}  // namespace

TEST(CrashHandler, WritesTheWholeReportAndShowsItsBeginning) {
    TempApp app;
    BoxRecorder box;
    const QString long_message(3000, QChar(u'错'));
    hook("std::runtime_error", long_message, "  #0 frame");

    const QString log = QString::fromUtf8(read_file(crash_log_path()));
    EXPECT_TRUE(log.contains(long_message)) << "crash.log holds the whole report";
    EXPECT_TRUE(log.contains("std::runtime_error: "));
    EXPECT_TRUE(log.indexOf("#0 frame") < log.indexOf("std::runtime_error"));

    ASSERT_EQ(box.titles.size(), 1);
    EXPECT_EQ(box.titles[0], "托维视频压缩器 - 出错了");
    const QString prefix = "程序发生意外错误，详情已保存到同目录 crash.log：\n\n";
    EXPECT_TRUE(box.texts[0].startsWith(prefix));
    EXPECT_EQ(box.texts[0].mid(prefix.size()), log.left(CRASH_REPORT_IN_BOX));
    EXPECT_LE(box.texts[0].size(), CRASH_BOX_MAX);
}

TEST(CrashHandler, KeepsOnlyTheLastCrash) {
    TempApp app;
    BoxRecorder box;
    hook("E1", "alpha", "");
    hook("E2", "omega", "");
    const QString log = QString::fromUtf8(read_file(crash_log_path()));
    EXPECT_FALSE(log.contains("alpha"));
    EXPECT_TRUE(log.contains("E2: omega"));
}

TEST(CrashHandler, AnUnwritableContentsFolderStillShowsTheBox) {
    TempApp app;
    app.write("torvix", "a file where the folder belongs");
    BoxRecorder box;
    hook("E", "boom", "");
    EXPECT_EQ(box.titles.size(), 1);
    EXPECT_TRUE(box.texts[0].contains("crash.log"));
}

TEST(CrashHandler, AnErrorInAnEventHandlerAbandonsOnlyThatHandler) {
    TempApp app;
    BoxRecorder box;
    Throwing target;
    QCoreApplication::postEvent(&target, new QEvent(QEvent::User));
    QCoreApplication::postEvent(&target, new QEvent(QEvent::Type(QEvent::User + 1)));
    QCoreApplication::processEvents();
    ASSERT_EQ(box.texts.size(), 1);
    EXPECT_TRUE(box.texts[0].contains("std::runtime_error: 坏掉了"));
    EXPECT_EQ(target.handled, 1) << "the event loop went on after the error";
    EXPECT_TRUE(QString::fromUtf8(read_file(crash_log_path())).contains("坏掉了"));
}

TEST(CrashHandler, RunGuardedReturnsTheFallback) {
    TempApp app;
    BoxRecorder box;
    EXPECT_TRUE(run_guarded([] { return true; }));
    EXPECT_FALSE(run_guarded([]() -> bool { throw 42; }));
    ASSERT_EQ(box.texts.size(), 1);
    EXPECT_TRUE(box.texts[0].contains("int: (no message)"));
}

TEST(CrashHandler, AStackOverflowIsStillWrittenToCrashLog) {
    TempApp app;
    const QString log_path = crash_log_path();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(log_path).absolutePath()));

    // A child process installs the handlers as main() does and overflows its stack. The handler
    // cannot run on the overflowed stack itself, so only a stack of its own gets the report out.
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        const rlimit no_core{0, 0};
        setrlimit(RLIMIT_CORE, &no_core);
        const int devnull = ::open("/dev/null", O_WRONLY);
        dup2(devnull, STDERR_FILENO);  // the handler also writes the report there
        _install_crash_handler();
        _exit(exhaust_stack(0) == 0 ? 10 : 11);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child must die of its crash, status " << status;
    EXPECT_EQ(WTERMSIG(status), SIGSEGV) << "the handler re-raises the signal";

    const QByteArray log = read_file(log_path);
    ASSERT_FALSE(log.isEmpty()) << "no crash.log was written";
    EXPECT_TRUE(log.startsWith("Fatal signal: SIGSEGV\nCall chain (innermost first):\n"))
        << log.toStdString();
    EXPECT_GE(log.count('\n'), 4) << "the call chain has frames: " << log.toStdString();
}

TEST(NativeErrorBox, UsesADesktopDialogToolWhenThereIsADisplay) {
    QTemporaryDir bin;
    const QString record = bin.filePath("args.txt");
    QFile tool(bin.filePath("zenity"));
    ASSERT_TRUE(tool.open(QIODevice::WriteOnly));
    tool.write(("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + record + "'\n")
                   .toUtf8());
    tool.close();
    tool.setPermissions(tool.permissions() | QFileDevice::ExeOwner);
    ScopedEnv path("PATH", bin.path().toLocal8Bit() + ":/usr/bin:/bin");
    ScopedEnv display("DISPLAY", ":1234");

    platform::native_error_box("托维视频压缩器 - 出错了", "第一行\n$(echo not run) `x`");
    const QString args = QString::fromUtf8(read_file(record));
    EXPECT_EQ(args,
              "--error\n--no-markup\n--title\n托维视频压缩器 - 出错了\n--text\n第一行\n"
              "$(echo not run) `x`\n");
}
