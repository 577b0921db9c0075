#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace torvix::platform {

// How much of the processor a child may claim. A low one (the sample encodes that measure an
// output's size in the background) yields to the encodes of a run and to the desktop: on Windows
// BELOW_NORMAL_PRIORITY_CLASS, on Linux a nice value LOW_PRIORITY_NICE above the program's.
enum class ChildPriority { Normal, Low };
inline constexpr int LOW_PRIORITY_NICE = 10;

// Prepares a QProcess for every tool child of the program (ffmpeg probes, encoder tests,
// encodes): on Windows it starts without a console window (CREATE_NO_WINDOW with SW_HIDE); on
// Linux the kernel kills it with SIGKILL when the thread that started it dies, so a crash never
// leaves an ffmpeg behind. Must be applied before start(); applying it again replaces the
// earlier preparation (the priority too).
void prepare_child(QProcess& process, ChildPriority priority = ChildPriority::Normal);

// Starts `program` with `arguments` (never through a shell) prepared as above but detached: it
// lives on after the program. False when it could not be started.
bool start_detached_hidden(const QString& program, const QStringList& arguments);

// Starts `program` with `arguments` (never through a shell) and waits for the start. On Windows
// the started child joins a job object that kills it when the program ends. Returns false when
// the program could not be started; process.errorString() says why.
bool start_child(QProcess& process, const QString& program, const QStringList& arguments,
                 int start_timeout_ms = 30000);

// Creates the QProcess objects for tool children, already prepared. The factory lets a test
// observe or replace the process objects; the default one makes a plain prepared QProcess.
using ChildProcessFactory = std::function<std::unique_ptr<QProcess>()>;
std::unique_ptr<QProcess> make_child_process();
// Installs a factory (an empty one restores the default); returns the previous one.
ChildProcessFactory set_child_process_factory(ChildProcessFactory factory);

// Kills a started child (a suspended one too) and waits up to `wait_ms` for it to be reaped;
// errors are ignored.
void kill_child(QProcess& process, int wait_ms = 5000);

}  // namespace torvix::platform
