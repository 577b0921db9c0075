#include "app/crash_handler.h"

#include "app/log_category.h"
#include "core/app_info.h"
#include "core/app_paths.h"
#include "core/own_file.h"
#include "platform/message_box.h"

#if defined(__GNUC__)
#include <cxxabi.h>
#endif
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <atomic>
#include <csignal>
#include <cstring>
#include <exception>
#include <string>
#include <typeinfo>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace torvix {

namespace {

QMutex g_box_lock;
std::function<void(const QString&, const QString&)> g_box;

QString demangled(const char* name) {
#if defined(__GNUC__)
    int status = 0;
    char* real = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    QString text = QString::fromLatin1(status == 0 && real != nullptr ? real : name);
    std::free(real);
    return text;
#else
    return QString::fromLatin1(name);  // MSVC's type names are readable already
#endif
}

// Type and message of the exception being handled right now.
std::pair<QString, QString> describe_current_exception() {
    try {
        throw;
    } catch (const std::exception& e) {
        return {demangled(typeid(e).name()), QString::fromUtf8(e.what())};
    } catch (...) {
        // A thrown value of any type (an int, a library's own class): its type from the ABI where
        // there is one.
#if defined(__GNUC__)
        const std::type_info* type = abi::__cxa_current_exception_type();
#else
        const std::type_info* type = nullptr;
#endif
        return {type != nullptr ? demangled(type->name()) : QStringLiteral("unknown"),
                QStringLiteral("(no message)")};
    }
}

#ifdef Q_OS_WIN
// An access violation or another structured exception that nothing handled.
LONG WINAPI on_unhandled_exception(EXCEPTION_POINTERS* info) {
    const DWORD code = info != nullptr && info->ExceptionRecord != nullptr
                           ? info->ExceptionRecord->ExceptionCode
                           : 0;
    hook(QStringLiteral("structured exception"),
         QStringLiteral("0x%1").arg(static_cast<qulonglong>(code), 8, 16, QChar(u'0')),
         platform::call_chain(0));
    return EXCEPTION_EXECUTE_HANDLER;
}
#else
// Fixed at installation, so the signal handler needs no allocation to find the file.
char g_crash_log_path[4096] = {};

// The fatal-signal handlers run on this stack: when the crash is a stack overflow, the thread's
// own stack has no room left for even the handler's first frame. Room enough for the report,
// including the unwinder behind backtrace().
alignas(16) char g_signal_stack[256 * 1024];

// The program that shows the crash box after a fatal signal, fixed beforehand like the log path.
char g_box_program[4096] = {};

// Set by the first fatal signal, so that threads crashing together start one box.
std::atomic_flag g_box_started = ATOMIC_FLAG_INIT;

// Starts the crash box for crash.log in a process of its own and does not wait for it: the
// crashed process ends, the box stays. Only calls that are safe inside a signal handler.
void start_crash_box(bool log_written) {
    if (g_box_program[0] == '\0' || g_box_started.test_and_set()) {
        return;
    }
    // fork() without the at-fork handlers, which may take locks the crash left held.
#if defined(__GLIBC__)
#if __GLIBC_PREREQ(2, 34)
#define TORVIX_HAS_FORK_WITHOUT_HANDLERS
#endif
#endif
#ifdef TORVIX_HAS_FORK_WITHOUT_HANDLERS
    const pid_t pid = _Fork();
#else
    const pid_t pid = fork();
#endif
    if (pid == 0) {
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);  // the signal being handled is blocked here
#ifdef TORVIX_HAS_FORK_WITHOUT_HANDLERS
        close_range(3, ~0U, 0);  // the box needs none of the crashed program's files
#endif
        char* const argv[] = {g_box_program, const_cast<char*>(CRASH_BOX_ARG),
                              log_written ? nullptr : const_cast<char*>(CRASH_BOX_NO_LOG_ARG),
                              nullptr};
        execve(g_box_program, argv, environ);
        _exit(127);
    }
}

void on_fatal_signal(int sig) {
    // A link in place of crash.log is replaced, never written through (both calls are
    // async-signal-safe).
    struct stat st {};
    if (::lstat(g_crash_log_path, &st) == 0 && S_ISLNK(st.st_mode)) {
        ::unlink(g_crash_log_path);
    }
    const int fd =
        ::open(g_crash_log_path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    const char* name = sig == SIGSEGV ? "SIGSEGV"
                       : sig == SIGBUS ? "SIGBUS"
                       : sig == SIGFPE ? "SIGFPE"
                       : sig == SIGILL ? "SIGILL"
                                       : "fatal signal";
    for (int out : {fd, STDERR_FILENO}) {
        if (out < 0) {
            continue;
        }
        const char head[] = "Fatal signal: ";
        (void)!::write(out, head, sizeof head - 1);
        (void)!::write(out, name, std::strlen(name));
        (void)!::write(out, "\nCall chain (innermost first):\n", 31);
        void* frames[64];
        const int n = backtrace(frames, 64);
        backtrace_symbols_fd(frames, n, out);
    }
    if (fd >= 0) {
        ::close(fd);
    }
    start_crash_box(fd >= 0);
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}
#endif

}  // namespace

QString format_crash_report(const QString& error_type, const QString& error,
                            const QString& call_chain) {
    QString report = QStringLiteral("Call chain (innermost first):\n");
    report += call_chain.isEmpty() ? QStringLiteral("  (not available)") : call_chain;
    report += u'\n';
    report += error_type + QStringLiteral(": ") + error + u'\n';
    return report;
}

void set_crash_box(std::function<void(const QString&, const QString&)> box) {
    QMutexLocker lock(&g_box_lock);
    g_box = std::move(box);
}

void crash_box(const QString& title, const QString& text) {
    try {
        std::function<void(const QString&, const QString&)> box;
        {
            QMutexLocker lock(&g_box_lock);
            box = g_box;
        }
        const QString shown = text.left(CRASH_BOX_MAX);
        if (box) {
            box(title, shown);
        } else {
            platform::native_error_box(title, shown);
        }
    } catch (const std::exception& e) {
        qCCritical(log_app) << "the crash box could not be shown:" << e.what();
    } catch (...) {
        // The box is the program's callback or a platform call; the report goes on whatever either
        // throws.
        qCCritical(log_app) << "the crash box could not be shown: unknown exception";
    }
}

void hook(const QString& error_type, const QString& error, const QString& call_chain) {
    const QString report = format_crash_report(error_type, error, call_chain);
    // The log keeps every report, next to the failures that may have led to it; crash.log only
    // the last one.
    qCCritical(log_app).noquote() << "unexpected error:" << report;
    try {
        const QString path = crash_log_path();
        QDir().mkpath(QFileInfo(path).absolutePath());
        drop_link(path);  // a link there would have the report written into its target
        QFile file(path);
        const QByteArray bytes = report.toUtf8();
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(bytes) != bytes.size()) {
            qCCritical(log_app).noquote() << "crash.log not written:" << file.errorString();
        }
    } catch (const std::exception& e) {
        qCCritical(log_app) << "crash.log not written:" << e.what();
    } catch (...) {
        // File calls throw only allocation failures (above); the crash path must survive anything
        // else too.
        qCCritical(log_app) << "crash.log not written: unknown exception";
    }
    crash_box(crash_box_title(), crash_box_text(report));
}

QString crash_box_title() {
    return app_display_name() + QCoreApplication::translate("CrashHandler", " - 出错了");
}

QString crash_box_text(const QString& report) {
    return QCoreApplication::translate("CrashHandler",
                                       "程序发生意外错误，详情已保存到同目录 crash.log：\n\n") +
           report.left(CRASH_REPORT_IN_BOX);
}

void set_crash_box_program(const QString& program) {
    platform::set_box_program(program);
#ifndef Q_OS_WIN
    const QByteArray path = QFile::encodeName(program);
    if (path.size() < static_cast<qsizetype>(sizeof g_box_program)) {
        std::memcpy(g_box_program, path.constData(), static_cast<size_t>(path.size()) + 1);
    }
#endif
}

void report_current_exception() {
    const auto [type, message] = describe_current_exception();
    hook(type, message, platform::call_chain(1));
}

QString icon_path() {
    return QDir(contents_dir()).filePath(QString::fromUtf8(ICON_NAME));
}

bool run_guarded(const std::function<bool()>& work, bool fallback) {
    try {
        return work();
    } catch (...) {
        // `work` is any task of the program: whatever it throws, of any type, is reported as a
        // crash.
        report_current_exception();
        return fallback;
    }
}

void install_crash_handler() {
    std::set_terminate([] {
        QString type = QStringLiteral("std::terminate");
        QString message = QStringLiteral("terminate called without an active exception");
        if (std::current_exception()) {
            std::tie(type, message) = describe_current_exception();
        }
        hook(type, message, platform::call_chain(1));
        std::abort();
    });
#ifdef Q_OS_WIN
    SetUnhandledExceptionFilter(on_unhandled_exception);
#else
    const QByteArray path = QFile::encodeName(crash_log_path());
    std::strncpy(g_crash_log_path, path.constData(), sizeof g_crash_log_path - 1);
    // The first backtrace() loads the unwinder; do it now, not inside a signal handler.
    void* warm[2];
    backtrace(warm, 2);
    // Signal stacks belong to a thread: this one serves the main thread, where start-up (the
    // settings load included) and the event loop run.
    stack_t alternate{};
    alternate.ss_sp = g_signal_stack;
    alternate.ss_size = sizeof g_signal_stack;
    sigaltstack(&alternate, nullptr);
    struct sigaction action {};
    action.sa_handler = on_fatal_signal;
    action.sa_flags = SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL}) {
        sigaction(sig, &action, nullptr);
    }
#endif
}

}  // namespace torvix
