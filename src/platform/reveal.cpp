/*
 * Opens the file manager on a file or folder without waiting for it, and returns an error text
 * that is empty on success. Each of the two entry points first asks its own replaceable handler
 * and goes to the desktop only when that is empty. Paths are made absolute and cleaned before they
 * reach another process.
 */
#include "platform/reveal.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

#ifndef Q_OS_WIN
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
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

#ifndef Q_OS_WIN
QString open_with_xdg(const QString& folder) {
    if (!QProcess::startDetached(QStringLiteral("xdg-open"), {folder})) {
        return QStringLiteral("无法启动 xdg-open");
    }
    return {};
}
#endif

}  // namespace

// The quotes keep a path with spaces or commas in one piece.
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
    const QString folder = QFileInfo(file).absolutePath();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return open_with_xdg(folder);
    }
    // Asked without waiting: a file manager that is slow to start must not hold the window.
    // When none answers the call, the folder opens with xdg-open instead.
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    // ShowItems takes URIs rather than paths, hence the conversion of the file name.
    call << QStringList{QUrl::fromLocalFile(file).toString()} << QString();
    // The watcher outlives this function, so it lives on the heap and deletes itself once
    // finished. That signal needs a running event loop; a call unanswered for 10000 ms ends as an
    // error.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 10000));
    // folder is captured by value because reveal_file has already returned by the time this runs.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [watcher, folder] {
        if (watcher->isError()) {
            open_with_xdg(folder);
        }
        watcher->deleteLater();
    });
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
