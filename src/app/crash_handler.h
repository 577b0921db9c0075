#pragma once

#include <QString>
#include <functional>

namespace torvix {

// At most this much of the report goes into the box's message, and the box never gets more text
// than the second limit.
inline constexpr int CRASH_REPORT_IN_BOX = 1500;
inline constexpr int CRASH_BOX_MAX = 2000;

// Writes the whole report to crash.log (replacing the last one) and shows the crash box.
// Returns; it neither ends nor restarts the program.
void hook(const QString& error_type, const QString& error, const QString& call_chain);

// The report as written to crash.log: the call chain, then the error's type and message.
QString format_crash_report(const QString& error_type, const QString& error,
                            const QString& call_chain);

// The crash box's title, and its text for a report (the report cut to CRASH_REPORT_IN_BOX).
QString crash_box_title();
QString crash_box_text(const QString& report);

// Shows the native box with the title and the first CRASH_BOX_MAX characters of the text.
void crash_box(const QString& title, const QString& text);

// Replaces the native box (tests record what would have been shown). An empty function restores it.
void set_crash_box(std::function<void(const QString&, const QString&)> box);

// Routes exceptions escaping start-up, the event loop's handlers and fatal signals to hook().
// Called once by main() before the application object exists.
void install_crash_handler();

// Started with this argument alone, the program shows the crash box for its crash.log; with
// CRASH_BOX_NO_LOG_ARG after it, for a crash that could not be written there.
inline constexpr char CRASH_BOX_ARG[] = "--crash-box";
inline constexpr char CRASH_BOX_NO_LOG_ARG[] = "--no-log";

// This executable, which shows the crash box in a process of its own: on Linux where the desktop
// has no dialog tool (platform::set_box_program), and after a fatal signal, which leaves the
// crashed process nothing it could safely draw with; it is then started with CRASH_BOX_ARG and
// shows the box for crash.log. Called by main() after install_crash_handler().
void set_crash_box_program(const QString& program);

// Hands the exception being handled (call from a catch block) to hook().
void report_current_exception();

// The application icon's path in the contents folder (whether or not the file exists).
QString icon_path();

// Runs one unit of GUI work; an exception escaping it goes to hook() and `fallback` is returned,
// so only that handler is abandoned and the event loop goes on.
bool run_guarded(const std::function<bool()>& work, bool fallback = false);

}  // namespace torvix
