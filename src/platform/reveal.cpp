#include "platform/reveal.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

#ifndef Q_OS_WIN
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#endif

namespace torvix::platform {

namespace {

RevealHandler& handler() {
    static RevealHandler h;
    return h;
}

OpenFolderHandler& folder_handler() {
    static OpenFolderHandler h;
    return h;
}

QString normalised(const QString& path) {
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

}  // namespace

QString explorer_select_arguments(const QString& path) {
    return QStringLiteral("/select,\"") + QDir::toNativeSeparators(normalised(path)) +
           QStringLiteral("\"");
}

void set_reveal_handler(RevealHandler h) {
    handler() = std::move(h);
}

QString reveal_file(const QString& path) {
    if (handler()) {
        return handler()(path);
    }
#ifdef Q_OS_WIN
    // QProcess would quote the argument its own way; explorer wants /select,"path" verbatim.
    QProcess explorer;
    explorer.setProgram(QStringLiteral("explorer.exe"));
    explorer.setNativeArguments(explorer_select_arguments(path));
    if (!explorer.startDetached()) {
        return explorer.errorString();
    }
    return {};
#else
    const QString file = normalised(path);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        QDBusInterface fm(QStringLiteral("org.freedesktop.FileManager1"),
                          QStringLiteral("/org/freedesktop/FileManager1"),
                          QStringLiteral("org.freedesktop.FileManager1"), bus);
        // The file manager answers at once or not at all; the window must not hang on it.
        fm.setTimeout(3000);
        if (fm.isValid()) {
            const QDBusMessage reply =
                fm.call(QStringLiteral("ShowItems"),
                        QStringList{QUrl::fromLocalFile(file).toString()}, QString());
            if (reply.type() != QDBusMessage::ErrorMessage) {
                return {};
            }
        }
    }
    if (!QProcess::startDetached(QStringLiteral("xdg-open"), {QFileInfo(file).absolutePath()})) {
        return QStringLiteral("无法启动 xdg-open");
    }
    return {};
#endif
}

void set_open_folder_handler(OpenFolderHandler h) {
    folder_handler() = std::move(h);
}

QString open_folder(const QString& dir) {
    if (folder_handler()) {
        return folder_handler()(dir);
    }
    const QString native = QDir::toNativeSeparators(normalised(dir));
#ifdef Q_OS_WIN
    const QString program = QStringLiteral("explorer.exe");
#else
    const QString program = QStringLiteral("xdg-open");
#endif
    QProcess process;
    process.setProgram(program);
    process.setArguments({native});
    if (!process.startDetached()) {
        return process.errorString();
    }
    return {};
}

}  // namespace torvix::platform
