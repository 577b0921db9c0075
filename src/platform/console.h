#pragma once

#include <QObject>

namespace torvix::platform {

// Whether the program's standard output is a terminal (a console on Windows) rather than a pipe
// or a file: only a terminal gets lines redrawn in place.
bool stdout_is_terminal();

// Makes the console show what the command line prints: on Windows UTF-8 output and the escape
// sequences that move the cursor (Windows 10 and later); nothing to do on Linux.
void prepare_console();

// Turns Ctrl+C and a request to terminate into a signal on the thread that made the watcher: on
// Linux SIGINT, SIGTERM and SIGHUP (the terminal closed; the handler only writes a byte to a pipe,
// which a socket notifier reads), on Windows the console's control events (SetConsoleCtrlHandler;
// Ctrl+C, Ctrl+Break, the console closing, log-off and shutdown). One watcher at a time; while it
// lives those requests no longer end the program by themselves, and on Linux a write into a pipe
// whose reader has gone fails instead of ending the program (SIGPIPE ignored).
class InterruptWatcher : public QObject {
    Q_OBJECT
public:
    explicit InterruptWatcher(QObject* parent = nullptr);
    ~InterruptWatcher() override;

    // Windows only gives a closing console a few seconds once its handler returns: the handler
    // waits until this is called (or about four seconds have passed).
    void cleanup_done();

signals:
    // `count`: how many requests so far, 1 for the first.
    void interrupted(int count);

private:
    Q_INVOKABLE void deliver();
    int count_ = 0;
};

}  // namespace torvix::platform
