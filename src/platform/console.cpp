#include "platform/console.h"

#include <QMetaObject>
#include <atomic>
#include <cstdio>

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#else
#include <sys/socket.h>
#include <unistd.h>
#include <QSocketNotifier>
#include <csignal>
#endif

namespace torvix::platform {

namespace {

std::atomic<InterruptWatcher*> active_watcher{nullptr};

#ifdef Q_OS_WIN
std::atomic<bool> cleaned_up{false};

BOOL WINAPI on_console_event(DWORD event) {
    InterruptWatcher* w = active_watcher.load();
    if (w == nullptr) {
        return FALSE;
    }
    QMetaObject::invokeMethod(w, "deliver", Qt::QueuedConnection);
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) {
        // Returning ends the process at once: the encodes are stopped and their temporary files
        // deleted first.
        for (int waited = 0; waited < 4000 && !cleaned_up.load(); waited += 50) {
            Sleep(50);
        }
    }
    return TRUE;
}
#else
int signal_pipe[2] = {-1, -1};

void on_signal(int) {
    const char byte = 1;
    // Only async-signal-safe calls here; a full pipe loses nothing that matters (a request is
    // already waiting).
    [[maybe_unused]] const ssize_t n = ::write(signal_pipe[1], &byte, 1);
}
#endif

}  // namespace

bool stdout_is_terminal() {
#ifdef Q_OS_WIN
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
#else
    return ::isatty(STDOUT_FILENO) == 1;
#endif
}

void prepare_console() {
#ifdef Q_OS_WIN
    SetConsoleOutputCP(CP_UTF8);
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    if (GetConsoleMode(out, &mode) != 0) {
        SetConsoleMode(out, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
    }
#endif
}

InterruptWatcher::InterruptWatcher(QObject* parent) : QObject(parent) {
    active_watcher.store(this);
#ifdef Q_OS_WIN
    cleaned_up.store(false);
    SetConsoleCtrlHandler(on_console_event, TRUE);
#else
    if (signal_pipe[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM, 0, signal_pipe) != 0) {
        signal_pipe[0] = signal_pipe[1] = -1;
        return;
    }
    auto* notifier = new QSocketNotifier(signal_pipe[0], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this] {
        char buf[16];
        const ssize_t n = ::read(signal_pipe[0], buf, sizeof buf);
        for (ssize_t i = 0; i < n; ++i) {
            deliver();
        }
    });
    struct sigaction sa = {};
    sa.sa_handler = on_signal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    // A reader that goes away (a pipe into `head`) makes writes fail instead of ending the
    // program on the spot with its encodes' temporary files left behind.
    std::signal(SIGPIPE, SIG_IGN);
#endif
}

InterruptWatcher::~InterruptWatcher() {
#ifdef Q_OS_WIN
    SetConsoleCtrlHandler(on_console_event, FALSE);
    cleaned_up.store(true);
#else
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGPIPE, SIG_DFL);
#endif
    active_watcher.store(nullptr);
}

void InterruptWatcher::cleanup_done() {
#ifdef Q_OS_WIN
    cleaned_up.store(true);
#endif
}

void InterruptWatcher::deliver() {
    ++count_;
    emit interrupted(count_);
}

}  // namespace torvix::platform
