/*
 * Shows an error text by whatever means the machine has, and turns the current call stack into
 * text. native_error_box() tries the ways onto the screen in order and falls through to standard
 * error when none worked; it blocks while a box is open. The box program is shared state behind a
 * mutex and has to be set before the error for the box to use it. call_chain() only builds its
 * text and leaves showing it to the caller.
 */
#include "platform/message_box.h"

#include "platform/log_category.h"

#include <QFileInfo>
#include <QMutex>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <cstdio>
#include <cstdlib>
#include <exception>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cxxabi.h>
#include <execinfo.h>
#endif

namespace torvix::platform {

namespace {

QMutex g_program_lock;
QString g_box_program;

}  // namespace

void set_box_program(const QString& program) {
    QMutexLocker lock(&g_program_lock);
    g_box_program = program;
}

void native_error_box(const QString& title, const QString& text) {
    try {
        // An empty variable counts the same as an unset one: the screen is tried.
        const bool on_screen = qEnvironmentVariableIsEmpty(BOXES_TO_STDERR_ENV);
#ifdef Q_OS_WIN
        // The button pressed (IDOK and the like, all positive), or 0 when no box could be shown
        // (no desktop to show it on; Wine answers -1 there): then, as on Linux, the text goes to
        // standard error.
        if (on_screen && MessageBoxW(nullptr, reinterpret_cast<const wchar_t*>(text.utf16()),
                                     reinterpret_cast<const wchar_t*>(title.utf16()),
                                     MB_OK | MB_ICONERROR) > 0) {
            return;
        }
#else
        const bool has_display = on_screen && (!qEnvironmentVariableIsEmpty("DISPLAY") ||
                                               !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"));
        if (has_display) {
            struct Tool {
                QString program;
                QStringList args;
                bool any_status;  // the desktop tools report the button, not whether they showed
            };
            QString own_box;
            {
                // Copied so that the lock is free again before a box blocks below; otherwise
                // set_box_program() would wait until the user closed it.
                QMutexLocker lock(&g_program_lock);
                own_box = g_box_program;
            }
            const auto on_path = [](const char* name) {
                return QStandardPaths::findExecutable(QString::fromLatin1(name));
            };
            const Tool tools[] = {
                {on_path("zenity"),
                 {"--error", "--no-markup", "--title", title, "--text", text},
                 true},
                {on_path("kdialog"), {"--title", title, "--error", text}, true},
                {own_box, {QString::fromLatin1(ERROR_BOX_ARG), title, text}, false},
                {on_path("xmessage"), {"-center", "-title", title, title + "\n\n" + text}, true},
            };
            for (const Tool& tool : tools) {
                if (tool.program.isEmpty()) {
                    continue;
                }
                // Blocks until the box is closed, like the Windows call does.
                const int status = QProcess::execute(tool.program, tool.args);
                // execute() gives -2 when the program did not start and -1 when it crashed. So
                // status 1 from zenity still counts as shown, while status 1 from the box program
                // moves on to xmessage.
                if (tool.any_status ? status >= 0 : status == 0) {
                    return;
                }
            }
        }
#endif
        const QByteArray out = (title + "\n" + text + "\n").toUtf8();
        std::fwrite(out.constData(), 1, static_cast<size_t>(out.size()), stderr);
        std::fflush(stderr);
    } catch (const std::exception& e) {
        qCCritical(log_platform) << "error box not shown:" << e.what();
    } catch (...) {
        // Only allocation is expected to fail here (above); a platform library's own exception must
        // not escape the last-resort box either.
        qCCritical(log_platform) << "error box not shown: unknown exception";
    }
}

QString call_chain(int skip_frames, int max_frames) {
    void* frames[64];
    QStringList lines;
#ifdef Q_OS_WIN
    // The + 1 leaves out this function's own frame. The lines carry bare addresses, with no lookup
    // of names.
    const USHORT n =
        CaptureStackBackTrace(static_cast<DWORD>(skip_frames + 1), 64, frames, nullptr);
    for (USHORT i = 0; i < n && i < max_frames; ++i) {
        lines << QStringLiteral("  #%1 0x%2")
                     .arg(i)
                     .arg(reinterpret_cast<quintptr>(frames[i]), 0, 16);
    }
#else
    const int n = backtrace(frames, 64);
    char** symbols = backtrace_symbols(frames, n);
    if (symbols == nullptr) {
        return {};
    }
    // Frame 0 is call_chain() itself, hence the + 1: with the default arguments and 20 frames
    // captured, frames 1 to 8 are listed as #0 to #7.
    for (int i = skip_frames + 1; i < n && lines.size() < max_frames; ++i) {
        // "binary(mangled+0x1f) [0xaddr]": show the readable function name and the binary.
        const QString raw = QString::fromLocal8Bit(symbols[i]);
        const qsizetype open = raw.indexOf(u'(');
        const qsizetype plus = raw.indexOf(u'+', open);
        QString where = raw;
        // For "app(_ZN1a1bEv+0x1f)" open is 3 and plus is 13, so the nine characters between them
        // are demangled to "a::b()". For "app(+0x1f)" plus is 4, there is no name to read, and the
        // raw line stays.
        if (open > 0 && plus > open + 1) {
            const QByteArray mangled = raw.mid(open + 1, plus - open - 1).toLatin1();
            int status = 0;
            char* name = abi::__cxa_demangle(mangled.constData(), nullptr, nullptr, &status);
            // A name that is not a C++ mangling, such as main, fails to demangle and is used as it
            // is.
            const QString function = status == 0 && name != nullptr ? QString::fromLatin1(name)
                                                                    : QString::fromLatin1(mangled);
            std::free(name);
            where = function + QStringLiteral(" in ") + QFileInfo(raw.left(open)).fileName();
        }
        lines << QStringLiteral("  #%1 %2").arg(lines.size()).arg(where.left(160));
    }
    // backtrace_symbols() allocates one block for the array and its strings, so this single free
    // releases them all.
    std::free(symbols);
#endif
    return lines.join(u'\n');
}

}  // namespace torvix::platform
