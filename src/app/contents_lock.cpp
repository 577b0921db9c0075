#include "app/contents_lock.h"

#include "app/log_category.h"

#include <QCoreApplication>
#include <QDir>
#include <QSysInfo>

namespace torvix {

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
        // A lock naming this very process was left by a dead one whose number it now has:
        // process numbers come round again (on Windows after a restart, under Wine as soon as
        // its server starts anew), and the live-holder check then finds this process itself.
        if (pid == QCoreApplication::applicationPid() && host == QSysInfo::machineHostName() &&
            file->removeStaleLockFile() && file->tryLock(0)) {
            qCInfo(log_app).noquote()
                << "took over a lock left under this process's number in" << dir;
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
    return QStringLiteral(
        "程序已经在运行，但暂时没有响应，这次打开的文件没能交给它。\n"
        "为了不让两个窗口互相覆盖设置和任务列表，这次启动不会再打开一个窗口。"
        "请稍等它恢复响应后再试，或先关闭它。");
}

}  // namespace torvix
