#include "platform/message_box.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <cstdio>
#include <cstdlib>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cxxabi.h>
#include <execinfo.h>
#endif

namespace torvix::platform {

void native_error_box(const QString& title, const QString& text) {
    try {
#ifdef Q_OS_WIN
        MessageBoxW(nullptr, reinterpret_cast<const wchar_t*>(text.utf16()),
                    reinterpret_cast<const wchar_t*>(title.utf16()), MB_OK | MB_ICONERROR);
#else
        const bool has_display = !qEnvironmentVariableIsEmpty("DISPLAY") ||
                                 !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
        if (has_display) {
            struct Tool {
                const char* name;
                QStringList args;
            };
            const Tool tools[] = {
                {"zenity", {"--error", "--no-markup", "--title", title, "--text", text}},
                {"kdialog", {"--title", title, "--error", text}},
                {"xmessage", {"-center", "-title", title, title + "\n\n" + text}},
            };
            for (const Tool& tool : tools) {
                const QString program =
                    QStandardPaths::findExecutable(QString::fromLatin1(tool.name));
                if (program.isEmpty()) {
                    continue;
                }
                // Blocks until the box is closed, like the Windows call does.
                if (QProcess::execute(program, tool.args) >= 0) {
                    return;
                }
            }
        }
        const QByteArray out = (title + "\n" + text + "\n").toUtf8();
        std::fwrite(out.constData(), 1, static_cast<size_t>(out.size()), stderr);
        std::fflush(stderr);
#endif
    } catch (...) {
    }
}

QString call_chain(int skip_frames, int max_frames) {
    void* frames[64];
    QStringList lines;
#ifdef Q_OS_WIN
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
    for (int i = skip_frames + 1; i < n && lines.size() < max_frames; ++i) {
        // "binary(mangled+0x1f) [0xaddr]": show the readable function name and the binary.
        const QString raw = QString::fromLocal8Bit(symbols[i]);
        const qsizetype open = raw.indexOf(u'(');
        const qsizetype plus = raw.indexOf(u'+', open);
        QString where = raw;
        if (open > 0 && plus > open + 1) {
            const QByteArray mangled = raw.mid(open + 1, plus - open - 1).toLatin1();
            int status = 0;
            char* name = abi::__cxa_demangle(mangled.constData(), nullptr, nullptr, &status);
            const QString function = status == 0 && name != nullptr ? QString::fromLatin1(name)
                                                                    : QString::fromLatin1(mangled);
            std::free(name);
            where = function + QStringLiteral(" in ") + QFileInfo(raw.left(open)).fileName();
        }
        lines << QStringLiteral("  #%1 %2").arg(lines.size()).arg(where.left(160));
    }
    std::free(symbols);
#endif
    return lines.join(u'\n');
}

}  // namespace torvix::platform
