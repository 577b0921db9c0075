#include "app/contents_lock.h"

#include "app/log_category.h"

#include "platform/executable_path.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSysInfo>

namespace torvix {

namespace {

// Whether the process a lock names is gone although some process has its number: the number is
// this process's own, or its process runs neither this program nor the program the lock names.
bool holder_is_gone(qint64 pid, const QString& host, const QString& app) {
    // The lock file holds Windows's computer name in capitals, the host name in small letters.
    if (host.compare(QSysInfo::machineHostName(), Qt::CaseInsensitive) != 0) {
        return false;  // another machine's process, on a shared folder: it cannot be asked
    }
    if (pid == QCoreApplication::applicationPid()) {
        return true;
    }
    const QString exe = platform::process_executable(pid);
    if (exe.isEmpty()) {
        return false;  // gone, which the lock file's own check sees too, or not to be read
    }
    const QString name = QFileInfo(exe).completeBaseName();
    const QString own = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    return name.compare(own, Qt::CaseInsensitive) != 0 &&
           name.compare(app, Qt::CaseInsensitive) != 0;
}

}  // namespace

ContentsLock lock_contents(const QString& dir) {
    ContentsLock out;
    QDir().mkpath(dir);
    auto file =
        std::make_unique<QLockFile>(QDir(dir).filePath(QString::fromLatin1(CONTENTS_LOCK_NAME)));
    // Staleness by age alone would hand a long run's folder to the next start; only a holder that
    // is gone makes the lock stale.
    file->setStaleLockTime(0);
    if (file->tryLock(0)) {
        out.file = std::move(file);
        return out;
    }
    if (file->error() == QLockFile::LockFailedError) {
        qint64 pid = 0;
        QString host;
        QString app;
        file->getLockInfo(&pid, &host, &app);
        // A lock whose process number is this process's own, or that of a process running
        // another program, was left by a holder that is gone: process numbers come round again
        // (on Windows after a restart, under Wine as soon as its server starts anew), and the
        // lock file's own check only asks whether some process has that number.
        if (holder_is_gone(pid, host, app) && file->removeStaleLockFile() && file->tryLock(0)) {
            qCInfo(log_app).noquote() << "took over the lock of process" << pid
                                      << "that no longer runs this program:" << dir;
            out.file = std::move(file);
            return out;
        }
        qCWarning(log_app).noquote()
            << "the contents folder is held by process" << pid << "on" << host << "-" << dir;
        out.held_elsewhere = true;
        return out;
    }
    qCWarning(log_app).noquote() << "no lock can be made in the contents folder" << dir;
    return out;
}

QString contents_busy_text() {
    return QCoreApplication::translate(
        "ContentsLock",
        "程序已经在运行，但暂时没有响应，这次打开的文件没能交给它。\n"
        "为了不让两个窗口互相覆盖设置和任务列表，这次启动不会再打开一个窗口。"
        "请稍等它恢复响应后再试，或先关闭它。");
}

}  // namespace torvix
