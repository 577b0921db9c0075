#include "platform/process_suspend.h"

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <signal.h>
#include <sys/types.h>
#endif

namespace torvix::platform {

#ifdef Q_OS_WIN

namespace {

// Not in the SDK headers, but exported by ntdll since Windows XP and what Task Manager and
// Process Explorer use: one call suspends (or resumes) every thread of the process at once.
using NtProcessCall = LONG(NTAPI*)(HANDLE);

NtProcessCall ntdll_call(const char* name) {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    if (ntdll == nullptr) {
        return nullptr;
    }
    return reinterpret_cast<NtProcessCall>(reinterpret_cast<void*>(GetProcAddress(ntdll, name)));
}

bool call_on_process(qint64 pid, NtProcessCall call) {
    if (call == nullptr || pid <= 0) {
        return false;
    }
    const HANDLE process = OpenProcess(PROCESS_SUSPEND_RESUME, FALSE, static_cast<DWORD>(pid));
    if (process == nullptr) {
        return false;
    }
    const LONG status = call(process);
    CloseHandle(process);
    return status >= 0;  // NT_SUCCESS
}

}  // namespace

bool suspend_process(qint64 pid) {
    static const NtProcessCall suspend = ntdll_call("NtSuspendProcess");
    return call_on_process(pid, suspend);
}

bool resume_process(qint64 pid) {
    static const NtProcessCall resume = ntdll_call("NtResumeProcess");
    return call_on_process(pid, resume);
}

#else

bool suspend_process(qint64 pid) {
    return pid > 0 && ::kill(static_cast<pid_t>(pid), SIGSTOP) == 0;
}

bool resume_process(qint64 pid) {
    return pid > 0 && ::kill(static_cast<pid_t>(pid), SIGCONT) == 0;
}

#endif

}  // namespace torvix::platform
