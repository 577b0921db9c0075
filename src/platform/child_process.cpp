#include "platform/child_process.h"

#include "platform/process_suspend.h"

#include <QMutex>
#include <QMutexLocker>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace torvix::platform {

namespace {

QMutex g_factory_lock;
ChildProcessFactory g_factory;

#ifdef Q_OS_WIN
// One job for the whole program. Its handle is never closed by us: when the program ends, for
// any reason, the system closes it and the kill-on-close limit ends every child still inside.
HANDLE program_job() {
    static const HANDLE job = [] {
        HANDLE h = CreateJobObjectW(nullptr, nullptr);
        if (h != nullptr) {
            JOBOBJECT_EXTENDED_LIMIT_INFORMATION info{};
            info.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
            if (!SetInformationJobObject(h, JobObjectExtendedLimitInformation, &info,
                                         sizeof(info))) {
                CloseHandle(h);
                h = nullptr;
            }
        }
        return h;
    }();
    return job;
}

void join_program_job(const QProcess& process) {
    const HANDLE job = program_job();
    if (job == nullptr) {
        return;
    }
    const HANDLE child = OpenProcess(PROCESS_SET_QUOTA | PROCESS_TERMINATE, FALSE,
                                     static_cast<DWORD>(process.processId()));
    if (child != nullptr) {
        AssignProcessToJobObject(job, child);
        CloseHandle(child);
    }
}
#endif

}  // namespace

void prepare_child(QProcess& process, ChildPriority priority) {
    const bool low = priority == ChildPriority::Low;
#ifdef Q_OS_WIN
    // A console program started from a windowed one would flash a console window without both.
    process.setCreateProcessArgumentsModifier([low](QProcess::CreateProcessArguments* args) {
        args->flags |= CREATE_NO_WINDOW;
        if (low) {
            args->flags |= BELOW_NORMAL_PRIORITY_CLASS;
        }
        args->startupInfo->dwFlags |= STARTF_USESHOWWINDOW;
        args->startupInfo->wShowWindow = SW_HIDE;
    });
#else
    const pid_t parent = getpid();
    process.setChildProcessModifier([parent, low] {
        // Runs in the child between fork and exec; only async-signal-safe calls here.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The parent may have died before prctl took effect; then nobody would send the signal.
        if (getppid() != parent) {
            _exit(127);
        }
        // A group of its own: Ctrl+C in a terminal reaches the whole foreground group, and the
        // program, not ffmpeg, decides how an encode ends (its temporary file deleted, not
        // finished as if it were complete).
        setpgid(0, 0);
        // Set before exec, so every thread ffmpeg starts inherits it. A failure only leaves the
        // child at the normal priority.
        if (low) {
            const int current = getpriority(PRIO_PROCESS, 0);
            setpriority(PRIO_PROCESS, 0, current + LOW_PRIORITY_NICE);
        }
    });
#endif
}

bool start_detached_hidden(const QString& program, const QStringList& arguments) {
    QProcess process;
    prepare_child(process);
    process.setProgram(program);
    process.setArguments(arguments);
    return process.startDetached();
}

bool start_child(QProcess& process, const QString& program, const QStringList& arguments,
                 int start_timeout_ms) {
    process.start(program, arguments, QIODevice::ReadWrite);
    if (!process.waitForStarted(start_timeout_ms)) {
        return false;
    }
#ifdef Q_OS_WIN
    join_program_job(process);
#endif
    return true;
}

std::unique_ptr<QProcess> make_child_process() {
    ChildProcessFactory factory;
    {
        QMutexLocker lock(&g_factory_lock);
        factory = g_factory;
    }
    if (factory) {
        return factory();
    }
    auto process = std::make_unique<QProcess>();
    prepare_child(*process);
    return process;
}

ChildProcessFactory set_child_process_factory(ChildProcessFactory factory) {
    QMutexLocker lock(&g_factory_lock);
    ChildProcessFactory previous = std::move(g_factory);
    g_factory = std::move(factory);
    return previous;
}

void kill_child(QProcess& process, int wait_ms) {
    if (process.state() != QProcess::NotRunning) {
        const qint64 pid = process.processId();
        process.kill();
        // A child frozen by a pause must run again to die on every system; a continue after
        // the kill is harmless.
        resume_process(pid);
        process.waitForFinished(wait_ms);
    }
    process.close();
}

}  // namespace torvix::platform
