#pragma once

#include "ffmpeg/media_fixture.h"
#include "platform/child_process.h"

#include <QDeadlineTimer>
#include <QMutex>
#include <QMutexLocker>
#include <QProcess>
#include <QStringList>
#include <QWaitCondition>
#include <functional>
#include <memory>
#include <vector>

namespace torvix::test {

// Records the process id and the arguments of every tool child started while it lives, through
// the child-process factory, and holds each id for no other process to take (ProcessHold);
// restores the previous factory afterwards.
class ChildPids {
public:
    ChildPids() {
        previous_ = platform::set_child_process_factory([this] {
            auto p = std::make_unique<QProcess>();
            platform::prepare_child(*p);
            QProcess* raw = p.get();
            QObject::connect(raw, &QProcess::started, [this, raw] {
                std::function<void()> hook;
                {
                    QMutexLocker lock(&lock_);
                    pids_ << raw->processId();
                    holds_.push_back(std::make_unique<ProcessHold>(raw->processId()));
                    arguments_ << raw->arguments();
                    hook = on_started_;
                    started_.wakeAll();
                }
                if (hook) {
                    hook();
                }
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
    // Each child's command line as it was given, beside pids().
    QList<QStringList> arguments() const {
        QMutexLocker lock(&lock_);
        return arguments_;
    }
    // The first child one of whose arguments contains `part`, or 0: tells an encode from the
    // probes by its output file, on every system (the command line as the child was given it).
    qint64 pid_with_argument(const QString& part) const {
        QMutexLocker lock(&lock_);
        for (qsizetype i = 0; i < pids_.size(); ++i) {
            for (const QString& arg : arguments_.at(i)) {
                if (arg.contains(part)) {
                    return pids_.at(i);
                }
            }
        }
        return 0;
    }
    // Waits until at least `count` children have started, at most `guard_ms`.
    bool wait_for(int count, int guard_ms = 30000) const {
        const QDeadlineTimer guard(guard_ms);
        QMutexLocker lock(&lock_);
        while (pids_.size() < count) {
            if (!started_.wait(&lock_, guard)) {
                return pids_.size() >= count;
            }
        }
        return true;
    }
    // Runs on the thread that started each child, right after it started. Set before any start.
    void set_on_started(std::function<void()> hook) {
        QMutexLocker lock(&lock_);
        on_started_ = std::move(hook);
    }

private:
    platform::ChildProcessFactory previous_;
    mutable QMutex lock_;
    mutable QWaitCondition started_;
    QList<qint64> pids_;
    QList<QStringList> arguments_;  // beside pids_
    std::vector<std::unique_ptr<ProcessHold>> holds_;
    std::function<void()> on_started_;
};

}  // namespace torvix::test
