#include "app/crash_handler.h"
#include "app/error_box.h"
#include "platform/message_box.h"
#include "support/chinese_system.h"
#include "support/temp_app.h"

#include <gtest/gtest.h>

#include <QtGlobal>
#ifdef Q_OS_WIN
#include <windows.h>
// windows.h first.
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <functional>
#include <thread>
#else
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <csignal>
#include <optional>
#include <stdexcept>

#ifdef Q_OS_WIN
#define EXE_SUFFIX ".exe"
#else
#define EXE_SUFFIX ""
#endif

using namespace torvix;
using torvix::test::read_file;
using torvix::test::ScopedEnv;
using torvix::test::TempApp;

namespace {

// Replaces the crash box for as long as it lives, so a report ends up in two lists instead of a
// window. The callback keeps `this`, so the recorder must stay where it was made and outlive the
// crashes it records; the destructor sets an empty function before the lists go away.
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

// A receiver that throws on QEvent::User and counts QEvent::User + 1, so that a test can post both
// and see whether the second still arrives after the first has failed.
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

// An executable shell script in `dir`; returns its path.
[[maybe_unused]] QString write_script(const QString& dir, const QString& name,
                                      const QString& body) {
    const QString path = QDir(dir).filePath(name);
    QFile tool(path);
    EXPECT_TRUE(tool.open(QIODevice::WriteOnly));
    tool.write(("#!/bin/sh\n" + body).toUtf8());
    tool.close();
    tool.setPermissions(tool.permissions() | QFileDevice::ExeOwner);
    return path;
}
[[maybe_unused]] QString write_script(const QTemporaryDir& dir, const QString& name,
                                      const QString& body) {
    return write_script(dir.path(), name, body);
}

// A box tool stand-in that records its arguments, one a line, in NAME.args and exits with
// `status`; returns the record's path.
[[maybe_unused]] QString recording_tool(const QString& dir, const QString& name, int status) {
    const QString record = QDir(dir).filePath(name + ".args");
    write_script(dir, name,
                 "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + record + "'\nexit " +
                     QString::number(status) + "\n");
    return record;
}
[[maybe_unused]] QString recording_tool(const QTemporaryDir& dir, const QString& name, int status) {
    return recording_tool(dir.path(), name, status);
}

// The first child process of `parent`, or 0.
[[maybe_unused]] qint64 child_pid(qint64 parent) {
    if (parent <= 1) {
        return 0;
    }
    for (const QString& entry : QDir("/proc").entryList(QDir::Dirs)) {
        bool numeric = false;
        const qint64 pid = entry.toLongLong(&numeric);
        if (!numeric) {
            continue;
        }
        QFile stat("/proc/" + entry + "/stat");
        if (!stat.open(QIODevice::ReadOnly)) {
            continue;
        }
        // "pid (name) state ppid ...": the name may hold blanks, so count from its end.
        const QByteArray line = stat.readAll();
        const QList<QByteArray> rest = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (rest.size() > 1 && rest[1].toLongLong() == parent) {
            return pid;
        }
    }
    return 0;
}

// The command line of a process, or nothing.
[[maybe_unused]] QStringList command_of(qint64 pid) {
    if (pid <= 1) {
        return {};
    }
    QFile cmdline("/proc/" + QString::number(pid) + "/cmdline");
    if (!cmdline.open(QIODevice::ReadOnly)) {
        return {};
    }
    QStringList args;
    for (const QByteArray& a : cmdline.readAll().split('\0')) {
        args << QString::fromUtf8(a);
    }
    if (!args.isEmpty() && args.last().isEmpty()) {
        args.removeLast();
    }
    return args;
}

#ifdef Q_OS_WIN
// Wine started without a display (as the Windows test run's no-display pass starts it) has no
// window driver: no window, and so no message box, can be made there. A Windows session always
// has a desktop.
bool wine_without_windows() {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    if (ntdll == nullptr || GetProcAddress(ntdll, "wine_get_version") == nullptr) {
        return false;
    }
    HWND probe = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr,
                                 nullptr);
    if (probe == nullptr) {
        return true;
    }
    DestroyWindow(probe);
    return false;
}

// The system message box titled `title`, shown by any thread or process of this session.
HWND find_box(const QString& title) {
    return FindWindowW(L"#32770", reinterpret_cast<const wchar_t*>(title.utf16()));
}

// The box's message: the one text label it has (the icon is a label without text), with the
// line ends as the caller gave them.
QString box_text(HWND box) {
    QString text;
    EnumChildWindows(
        box,
        [](HWND child, LPARAM out) -> BOOL {
            wchar_t cls[16] = {};
            GetClassNameW(child, cls, 16);
            const int n = GetWindowTextLengthW(child);
            if (lstrcmpiW(cls, L"Static") == 0 && n > 0) {
                std::wstring buffer(static_cast<size_t>(n) + 1, L'\0');
                GetWindowTextW(child, buffer.data(), n + 1);
                *reinterpret_cast<QString*>(out) = QString::fromWCharArray(buffer.c_str());
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&text));
    return text.remove(u'\r');
}

// What `f` writes to standard error (the C runtime's descriptor 2, which the box's fallback
// writes to), caught in a file for the time of the call.
QString stderr_of(const std::function<void()>& f) {
    QTemporaryDir dir;
    const QString path = QDir::toNativeSeparators(dir.filePath("stderr.txt"));
    const int file = _wopen(reinterpret_cast<const wchar_t*>(path.utf16()),
                            _O_CREAT | _O_TRUNC | _O_WRONLY | _O_BINARY, _S_IREAD | _S_IWRITE);
    if (file < 0) {
        ADD_FAILURE() << "cannot open " << path.toStdString();
        return {};
    }
    std::fflush(stderr);
    const int saved = _dup(2);
    _dup2(file, 2);
    f();
    std::fflush(stderr);
    _dup2(saved, 2);
    _close(saved);
    _close(file);
    return QString::fromUtf8(read_file(dir.filePath("stderr.txt")));
}

// Waits for the box titled `title`, reads its message and presses its OK button.
std::optional<QString> read_and_close_box(const QString& title) {
    HWND box = nullptr;
    if (!QTest::qWaitFor([&] { return (box = find_box(title)) != nullptr; }, 30000)) {
        return std::nullopt;
    }
    const QString text = box_text(box);
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    return text;
}
#endif  // Q_OS_WIN

// Stays false. Being volatile, it has to be read at every level, so the compiler cannot conclude
// that the recursion has no way out.
volatile bool g_stop_recursing = false;

// Recurses until the stack runs out; the buffer makes every level cost real stack.
[[gnu::noinline]] int exhaust_stack(int depth) {
    volatile char frame[512];
    frame[0] = static_cast<char>(depth);
    if (g_stop_recursing) {
        return frame[0];
    }
    // The addition after the call needs this level's frame again. Without it the call could be
    // turned into a loop, which uses no more stack.
    return exhaust_stack(depth + 1) + frame[0];
}

}  // namespace

// A message of 3000 characters must reach the file uncut, while the box gets the fixed prefix and
// then the first CRASH_REPORT_IN_BOX characters of the same report, within CRASH_BOX_MAX
// altogether.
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

// Each report replaces the file, so crash.log describes one crash and does not grow from run to
// run.
TEST(CrashHandler, KeepsOnlyTheLastCrash) {
    TempApp app;
    BoxRecorder box;
    hook("E1", "alpha", "");
    hook("E2", "omega", "");
    const QString log = QString::fromUtf8(read_file(crash_log_path()));
    EXPECT_FALSE(log.contains("alpha"));
    EXPECT_TRUE(log.contains("E2: omega"));
}

// A plain file takes the place of the contents folder, so there is no folder for crash.log to go
// into. Showing the box must not depend on that write.
TEST(CrashHandler, AnUnwritableContentsFolderStillShowsTheBox) {
    TempApp app;
    app.write("torvix", "a file where the folder belongs");
    BoxRecorder box;
    hook("E", "boom", "");
    EXPECT_EQ(box.titles.size(), 1);
    EXPECT_TRUE(box.texts[0].contains("crash.log"));
}

// One processEvents() call delivers both events in the order they were posted. The exception has
// to be caught around the first delivery alone; if it left processEvents(), the second event would
// not be counted. postEvent() takes over the events, so nothing here deletes them.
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

// The fatal-signal cases crash a forked copy of this process; Windows has no fork(), and its
// crash path (an unhandled-exception filter) is covered by the program's own start under Wine.
#ifndef Q_OS_WIN
// Forks a child that installs the handlers as main() does (no core file, its error output
// silenced: the handler writes the report there too) and runs `crash` in it; the child's pid.
template <typename Crash>
pid_t fork_crashing_child(Crash crash) {
    const pid_t pid = fork();
    if (pid == 0) {
        const rlimit no_core{0, 0};
        setrlimit(RLIMIT_CORE, &no_core);
        const int devnull = ::open("/dev/null", O_WRONLY);
        dup2(devnull, STDERR_FILENO);
        install_crash_handler();
        crash();
        _exit(10);
    }
    return pid;
}

TEST(CrashHandler, AStackOverflowIsStillWrittenToCrashLog) {
    TempApp app;
    const QString log_path = crash_log_path();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(log_path).absolutePath()));

    // A child process installs the handlers as main() does and overflows its stack. The handler
    // cannot run on the overflowed stack itself, so only a stack of its own gets the report out.
    const pid_t pid = fork_crashing_child([] { _exit(exhaust_stack(0) == 0 ? 10 : 11); });
    ASSERT_GE(pid, 0);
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

TEST(CrashHandler, AFatalSignalReplacesALinkInPlaceOfCrashLog) {
    TempApp app;
    QTemporaryDir user;
    const QString log_path = crash_log_path();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(log_path).absolutePath()));
    const QString victim = user.filePath("notes.txt");
    {
        QFile f(victim);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("the user's own notes");
    }
    ASSERT_TRUE(QFile::link(victim, log_path));

    const pid_t pid = fork_crashing_child([] { std::raise(SIGSEGV); });
    ASSERT_GE(pid, 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;

    EXPECT_EQ(read_file(victim).toStdString(), "the user's own notes");
    EXPECT_FALSE(QFileInfo(log_path).isSymLink());
    EXPECT_TRUE(read_file(log_path).startsWith("Fatal signal: SIGSEGV\n"));
}

// A child process installs the handlers as main() does and dies of a fatal signal; the box
// program it leaves behind records its arguments and the crash.log it finds when it starts.
QString crash_and_record_the_box() {
    const QString log_path = crash_log_path();
    QTemporaryDir bin;
    const QString record = bin.filePath("box.txt");
    const QString box =
        write_script(bin, "torvix-box",
                     "{ for a in \"$@\"; do printf '%s\\n' \"$a\"; done; "
                     "/bin/cat '" +
                         log_path + "' 2>/dev/null; } > '" + record + ".part'\n/bin/mv '" + record +
                         ".part' '" + record + "'\n");
    const pid_t pid = fork_crashing_child([&box] {
        set_crash_box_program(box);
        std::raise(SIGSEGV);
    });
    int status = 0;
    EXPECT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGSEGV)
        << "the crashed process still dies of its signal, status " << status;
    // The box outlives the crashed process.
    for (int i = 0; i < 200 && !QFileInfo::exists(record); ++i) {
        QTest::qWait(50);
    }
    return QString::fromUtf8(read_file(record));
}

TEST(CrashHandler, AFatalSignalLeavesTheBoxToAProcessOfItsOwn) {
    TempApp app;
    ASSERT_TRUE(QDir().mkpath(QFileInfo(crash_log_path()).absolutePath()));
    const QString seen = crash_and_record_the_box();
    EXPECT_TRUE(seen.startsWith("--crash-box\nFatal signal: SIGSEGV\nCall chain"))
        << "the box must start with crash.log already written: " << seen.toStdString();
}

TEST(CrashHandler, AFatalSignalThatCouldNotBeWrittenShowsNoOlderReport) {
    TempApp app;
    // A file where the contents folder belongs: crash.log cannot be opened.
    app.write("torvix", "not a folder");
    EXPECT_EQ(crash_and_record_the_box(), "--crash-box\n--no-log\n");
}

#endif  // !Q_OS_WIN

// A Linux session's box: its desktop's dialog tool, or the program's own box, or xmessage.
#ifndef Q_OS_WIN
TEST(NativeErrorBox, UsesADesktopDialogToolWhenThereIsADisplay) {
    QTemporaryDir bin;
    const QString record = recording_tool(bin, "zenity", 0);
    ScopedEnv path("PATH", bin.path().toLocal8Bit() + ":/usr/bin:/bin");
    ScopedEnv display("DISPLAY", ":1234");

    platform::native_error_box("托维视频压缩器 - 出错了", "第一行\n$(echo not run) `x`");
    const QString args = QString::fromUtf8(read_file(record));
    EXPECT_EQ(args,
              "--error\n--no-markup\n--title\n托维视频压缩器 - 出错了\n--text\n第一行\n"
              "$(echo not run) `x`\n");
}

// xmessage cannot draw Chinese: without zenity or kdialog the program's own box comes first, and
// xmessage only when that box could not be shown.
TEST(NativeErrorBox, WithoutADesktopToolTheProgramsOwnBoxComesBeforeXmessage) {
    for (const int own_status : {0, 1}) {
        QTemporaryDir bin;
        const QString own = recording_tool(bin, "torvix-box", own_status);
        const QString xmessage = recording_tool(bin, "xmessage", 0);
        ScopedEnv path("PATH", bin.path().toLocal8Bit());  // nothing else: no desktop tool
        ScopedEnv display("DISPLAY", ":1234");
        platform::set_box_program(bin.filePath("torvix-box"));
        platform::native_error_box("托维视频压缩器 - 出错了", "第一行\n<b>第二行</b>");
        platform::set_box_program({});

        EXPECT_EQ(QString::fromUtf8(read_file(own)),
                  "--error-box\n托维视频压缩器 - 出错了\n第一行\n<b>第二行</b>\n");
        EXPECT_EQ(QFileInfo::exists(xmessage), own_status != 0) << own_status;
    }
}
#else
// Windows has one box for everyone: the system's own, which waits for its button.
TEST(NativeErrorBox, IsTheSystemsMessageBoxAndWaitsForItsButton) {
    const QString title = QStringLiteral("托维视频压缩器 - 出错了 (NativeErrorBox)");
    const QString text = QStringLiteral("第一行\n<b>第二行</b>");
    if (wine_without_windows()) {
        // Wine without a display shows no box (MessageBoxW answers 0 at once): the text goes to
        // standard error instead, whole, and the call returns.
        EXPECT_EQ(stderr_of([&] { platform::native_error_box(title, text); }),
                  title + "\n" + text + "\n");
        return;
    }
    std::atomic<bool> returned = false;
    std::thread shown([&] {
        platform::native_error_box(title, text);
        returned = true;
    });
    HWND box = nullptr;
    const bool up = QTest::qWaitFor([&] { return (box = find_box(title)) != nullptr; }, 30000);
    const bool waited = !returned;
    const QString seen = up ? box_text(box) : QString();
    if (up) {
        PostMessageW(box, WM_COMMAND, IDOK, 0);
    }
    shown.join();
    ASSERT_TRUE(up) << "no box titled " << title.toStdString();
    EXPECT_TRUE(waited) << "the call returned while its box was still up";
    EXPECT_EQ(seen, text) << "shown as plain text, markup and all";
}
#endif  // Q_OS_WIN

TEST(ErrorBox, ShowsThePlainTextWithTheErrorIconAndOneButton) {
    // The tag must come out as typed characters, and the padding makes the text long; what the box
    // should hold is its first CRASH_BOX_MAX characters.
    const QString text = "程序发生意外错误，详情已保存到同目录 crash.log：\n\n<b>E</b>: " +
                         QString(2500, QChar(u'错'));
    const auto box = make_error_box("托维视频压缩器 - 出错了", text);
    EXPECT_EQ(box->windowTitle(), "托维视频压缩器 - 出错了");
    EXPECT_EQ(box->icon(), QMessageBox::Critical);
    EXPECT_EQ(box->textFormat(), Qt::PlainText) << "report text is never read as markup";
    EXPECT_EQ(box->text(), text.left(CRASH_BOX_MAX));
    ASSERT_EQ(box->buttons().size(), 1);
    EXPECT_EQ(box->buttons().first()->text(), "确定");
    EXPECT_TRUE(box->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // exec() blocks in an event loop of its own, so the click is queued beforehand and delivered
    // from inside that loop.
    QTimer::singleShot(0, box.get(), [&box] { box->buttons().first()->click(); });
    EXPECT_EQ(box->exec(), QMessageBox::Ok);

    const auto small =
        make_error_box("托维视频压缩器 - 出错了",
                       "程序发生意外错误，详情已保存到同目录 crash.log：\n\n"
                       "Fatal signal: SIGSEGV\nCall chain (innermost first):\n  #0 ✓");
    small->show();
    QDir().mkpath(TORVIX_BUILD_DIR "/screens");
    // The picture is for a person to look at; the test only checks that it could be saved.
    EXPECT_TRUE(small->grab().save(TORVIX_BUILD_DIR "/screens/error_box.png"));
}

// The installed program in its box modes, with only the stand-ins below on its PATH.
class BoxModeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(
            QFile::copy(QStringLiteral(TORVIX_BUILD_DIR "/torvix-compressor" EXE_SUFFIX), exe_));
        ASSERT_TRUE(QDir().mkpath(root_.filePath("torvix")));
        ASSERT_TRUE(QDir().mkpath(bin_));
    }
    void start(QProcess& p, const QStringList& args = {"--crash-box"}) const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("TORVIX_DEV_RUN");
        test::as_chinese_system(env);
#ifndef Q_OS_WIN
        // (Windows finds the program's DLLs on the PATH, and its box is the system's.)
        env.insert("PATH", bin_);
        env.insert("DISPLAY", ":1234");
#endif
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("HOME", root_.path());
        p.setProcessEnvironment(env);
        p.start(exe_, args);
        ASSERT_TRUE(p.waitForStarted(10000));
    }
    QString write_log(const QString& report) const {
        QFile log(root_.filePath("torvix/crash.log"));
        EXPECT_TRUE(log.open(QIODevice::WriteOnly));
        log.write(report.toUtf8());
        return report;
    }

    QTemporaryDir root_;
    QString exe_ = root_.filePath("torvix-compressor" EXE_SUFFIX);
    QString bin_ = root_.filePath("bin");
};

#ifndef Q_OS_WIN
TEST_F(BoxModeTest, TheCrashBoxShowsCrashLogThroughTheDesktopTool) {
    const QString report = write_log("Fatal signal: SIGSEGV\nCall chain (innermost first):\n" +
                                     QString(3000, QChar(u'栈')));
    const QString record = recording_tool(bin_, "zenity", 0);
    // Without the log of this crash, the older one is not shown.
    for (const bool written : {true, false}) {
        QProcess p;
        start(p, written ? QStringList{"--crash-box"} : QStringList{"--crash-box", "--no-log"});
        ASSERT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(p.exitCode(), 0);
        EXPECT_EQ(QString::fromUtf8(read_file(record)),
                  "--error\n--no-markup\n--title\n托维视频压缩器 - 出错了\n--text\n" +
                      crash_box_text(written ? report : QString()) + "\n");
    }
}

#else
TEST_F(BoxModeTest, TheCrashBoxShowsCrashLogInTheSystemsMessageBox) {
    const QString report = write_log(
        "structured exception: 0xc0000005\nCall chain "
        "(innermost first):\n" +
        QString(3000, QChar(u'栈')));
    // Without the log of this crash, the older one is not shown.
    for (const bool written : {true, false}) {
        SCOPED_TRACE(written);
        QProcess p;
        start(p, written ? QStringList{"--crash-box"} : QStringList{"--crash-box", "--no-log"});
        const QString expected = crash_box_text(written ? report : QString()).left(CRASH_BOX_MAX);
        if (wine_without_windows()) {
            // No box can be shown: the box's text goes to standard error and the program ends.
            ASSERT_TRUE(p.waitForFinished(30000));
            EXPECT_EQ(p.exitCode(), 0);
            // (Standard error is in text mode there: each line ends in \r\n.)
            const QString err = QString::fromUtf8(p.readAllStandardError()).remove(u'\r');
            EXPECT_TRUE(err.contains(crash_box_title() + "\n" + expected + "\n"))
                << "the crash text is not on standard error, which holds:\n"
                << err.toStdString();
            continue;
        }
        const std::optional<QString> seen = read_and_close_box(crash_box_title());
        ASSERT_TRUE(p.waitForFinished(30000));
        ASSERT_TRUE(seen.has_value()) << "no box titled " << crash_box_title().toStdString();
        EXPECT_EQ(*seen, expected);
        EXPECT_EQ(p.exitCode(), 0);
    }
}
#endif  // Q_OS_WIN

// The box's own process is found and ended through /proc and signals.
#ifndef Q_OS_WIN
TEST_F(BoxModeTest, WithoutADesktopToolTheProgramStartsItselfAsTheBox) {
    const QString report =
        write_log("Fatal signal: SIGBUS\nCall chain (innermost first):\n  #0 x\n");
    QProcess p;
    start(p);
    // The box is up, waiting for its button, in a process of its own; a failed check below must
    // not leave it waiting for ever.
    qint64 box_pid = 0;
    const auto close_box = qScopeGuard([&box_pid] {
        if (box_pid > 1) {
            ::kill(static_cast<pid_t>(box_pid), SIGKILL);
        }
    });
    QStringList box;
    // (Until its exec the child still shows the parent's command line.)
    for (int i = 0; i < 400 && !box.contains("--error-box"); ++i) {
        QTest::qWait(50);
        box_pid = child_pid(p.processId());
        box = command_of(box_pid);
    }
    ASSERT_EQ(box.size(), 4) << box.join(' ').toStdString();
    EXPECT_EQ(box.mid(1),
              QStringList({"--error-box", "托维视频压缩器 - 出错了", crash_box_text(report)}));
    EXPECT_EQ(QFileInfo(box[0]).canonicalFilePath(), QFileInfo(exe_).canonicalFilePath());
    ASSERT_EQ(p.state(), QProcess::Running) << "the crash box waits while its box is shown";
    ::kill(static_cast<pid_t>(box_pid), SIGTERM);
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0);
}
#endif  // !Q_OS_WIN
