#include "core/log_file.h"

#include "core/own_file.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <atomic>
#include <cstdio>

namespace torvix {

namespace {

struct LogState {
    QMutex lock;
    QString path;  // empty: not writing
    qint64 limit = LOG_FILE_LIMIT;
    bool installed = false;
    std::atomic<QtMessageHandler> previous{nullptr};
};

// Never destroyed: Qt may still report something while static objects are torn down.
LogState& state() {
    static auto* s = new LogState;
    return *s;
}

// Set while this thread writes a line: a message raised by the writing itself (a file warning)
// is only forwarded, never written, so the handler neither recurses nor deadlocks.
thread_local bool t_writing = false;

const char* type_label(QtMsgType type) {
    switch (type) {
        case QtDebugMsg:
            return "debug";
        case QtInfoMsg:
            return "info";
        case QtWarningMsg:
            return "warning";
        case QtCriticalMsg:
            return "critical";
        case QtFatalMsg:
            return "fatal";
    }
    return "message";
}

QByteArray format_line(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    QByteArray line = QDateTime::currentDateTime().toString(Qt::ISODateWithMs).toUtf8();
    line += ' ';
    line += type_label(type);
    line += ' ';
    line += context.category != nullptr ? context.category : "default";
    line += ": ";
    QByteArray utf8 = text.toUtf8();
    if (utf8.size() > LOG_LINE_LIMIT) {
        qsizetype cut = LOG_LINE_LIMIT;
        while (cut > 0 && (static_cast<unsigned char>(utf8[cut]) & 0xC0) == 0x80) {
            --cut;  // not inside a character
        }
        utf8.truncate(cut);
        utf8 += "\xE2\x80\xA6";  // …
    }
    line += utf8;
    line += '\n';
    return line;
}

// Called with the state locked. The file is opened for each line, so a log deleted or rotated
// by a second instance of the program never leaves this one writing into a stale file.
void append_line(const LogState& s, const QByteArray& line) {
    // Appending opens through a link; one in the log's place goes, and the log starts anew.
    if (!drop_link(s.path)) {
        return;
    }
    const QFileInfo info(s.path);
    if (info.exists() && info.size() > 0 && info.size() + line.size() > s.limit) {
        const QString previous = s.path + QStringLiteral(".1");
        QFile::remove(previous);
        QFile::rename(s.path, previous);
    }
    QFile file(s.path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        file.write(line);
    }
}

void forward(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (const QtMessageHandler previous = state().previous.load()) {
        previous(type, context, text);
        return;
    }
    const QByteArray out = qFormatLogMessage(type, context, text).toLocal8Bit() + '\n';
    std::fwrite(out.constData(), 1, static_cast<size_t>(out.size()), stderr);
    std::fflush(stderr);
}

void write_message(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (!t_writing) {
        t_writing = true;
        try {
            const QByteArray line = format_line(type, context, text);
            LogState& s = state();
            QMutexLocker lock(&s.lock);
            if (!s.path.isEmpty()) {
                append_line(s, line);
            }
        } catch (...) {
            // Formatting and the file calls may fail on allocation or in a locale's code, of any
            // type.
            // Nowhere left to log the log's own failure; the message still goes on below.
        }
        t_writing = false;
    }
    try {
        forward(type, context, text);
    } catch (...) {
        // `forward` is the handler installed before ours (Qt's, or a test's): of any type.
        // A handler must not throw into Qt's logging; the line is in the file if it could be.
    }
}

}  // namespace

void start_log_file(const QString& path, qint64 limit) {
    LogState& s = state();
    QDir().mkpath(QFileInfo(path).absolutePath());
    {
        QMutexLocker lock(&s.lock);
        s.path = path;
        s.limit = limit;
        if (s.installed) {
            return;
        }
        s.installed = true;
    }
    s.previous.store(qInstallMessageHandler(write_message));
}

void stop_log_file() {
    LogState& s = state();
    {
        QMutexLocker lock(&s.lock);
        s.path.clear();
        if (!s.installed) {
            return;
        }
        s.installed = false;
    }
    qInstallMessageHandler(s.previous.load());
}

}  // namespace torvix
