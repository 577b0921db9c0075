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
// Handlers between taking the watcher and posting to it. Removing the handler does not wait for
// one already running on its own thread, so the watcher's destructor waits for these itself.
std::atomic<int> handlers_posting{0};

BOOL WINAPI on_console_event(DWORD event) {
    handlers_posting.fetch_add(1);
    InterruptWatcher* w = active_watcher.load();
    if (w != nullptr) {
        QMetaObject::invokeMethod(w, "deliver", Qt::QueuedConnection);
    }
    handlers_posting.fetch_sub(1);
    if (w == nullptr) {
        return FALSE;
    }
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
    // Not inherited by the encoders (a child holding the write end would keep it open), and a
    // handler never blocks on a full socket.
    if (signal_pipe[0] < 0 &&
        ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, signal_pipe) != 0) {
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
    // A closed terminal or a dropped ssh session ends the run as a request to terminate does:
    // its encodes stopped and their temporary files deleted, not left for nobody to clean.
    sigaction(SIGHUP, &sa, nullptr);
    // A reader that goes away (a pipe into `head`) makes writes fail instead of ending the
    // program on the spot with its encodes' temporary files left behind.
    std::signal(SIGPIPE, SIG_IGN);
#endif
}

InterruptWatcher::~InterruptWatcher() {
#ifdef Q_OS_WIN
    active_watcher.store(nullptr);
    SetConsoleCtrlHandler(on_console_event, FALSE);
    cleaned_up.store(true);
    // A handler that took this watcher before it was cleared posts to it before it is gone.
    while (handlers_posting.load() > 0) {
        Sleep(1);
    }
#else
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGHUP, SIG_DFL);
    std::signal(SIGPIPE, SIG_DFL);
    active_watcher.store(nullptr);
#endif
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
