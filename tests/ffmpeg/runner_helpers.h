#pragma once

#include "platform/child_process.h"

#include <QMutex>
#include <QMutexLocker>
#include <QProcess>
#include <QStringList>

namespace torvix::test {

// Records the process id of every tool child started while it lives, through the child-process
// factory; restores the previous factory afterwards.
class ChildPids {
public:
    ChildPids() {
        previous_ = platform::set_child_process_factory([this] {
            auto p = std::make_unique<QProcess>();
            platform::prepare_child(*p);
            QProcess* raw = p.get();
            QObject::connect(raw, &QProcess::started, [this, raw] {
                QMutexLocker lock(&lock_);
                pids_ << raw->processId();
            });
            return p;
        });
    }
    ~ChildPids() { platform::set_child_process_factory(previous_); }
    ChildPids(const ChildPids&) = delete;
    ChildPids& operator=(const ChildPids&) = delete;

    QList<qint64> pids() const {
        QMutexLocker lock(&lock_);
        return pids_;
    }

private:
    platform::ChildProcessFactory previous_;
    mutable QMutex lock_;
    QList<qint64> pids_;
};

}  // namespace torvix::test
