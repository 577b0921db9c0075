// The Windows side of the machine kept awake, the taskbar progress and the system notification,
// on a real native window. Each call either does what it says, read back from Windows, or is
// refused quietly (logged once, nothing else), as Wine may refuse what it does not implement.
#include "platform/child_process.h"
#include "platform/desktop_notice.h"
#include "platform/sleep_guard.h"
#include "platform/taskbar_progress.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <QProcess>

#include <windows.h>
#include <memory>
// windows.h first.
#include <shellapi.h>
#include <shobjidl.h>

namespace torvix::test {
namespace {

using platform::TaskbarState;

// A plain top-level window of the test's own, which the taskbar and the notification area can
// refer to.
class NativeWindow {
public:
    NativeWindow() {
        hwnd_ = CreateWindowExW(0, L"STATIC", L"torvix test window", WS_OVERLAPPEDWINDOW, 0, 0, 200,
                                100, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        if (hwnd_ != nullptr) {
            ShowWindow(hwnd_, SW_SHOWNOACTIVATE);
        }
    }
    ~NativeWindow() {
        if (hwnd_ != nullptr) {
            DestroyWindow(hwnd_);
        }
    }
    NativeWindow(const NativeWindow&) = delete;
    NativeWindow& operator=(const NativeWindow&) = delete;
    HWND hwnd() const { return hwnd_; }
    platform::WindowHandle handle() const {
        return [h = hwnd_] { return reinterpret_cast<quintptr>(h); };
    }

private:
    HWND hwnd_ = nullptr;
};

// Wine started without a display has no window driver and makes no windows at all (a real
// Windows always does).
bool wine_without_windows(const NativeWindow& w) {
    return w.hwnd() == nullptr &&
           GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

// Whether the notification area holds the program's icon for `hwnd` (a modification of an
// icon that is not there fails).
bool icon_present(HWND hwnd) {
    NOTIFYICONDATAW nid{};
    nid.cbSize = sizeof(nid);
    nid.hWnd = hwnd;
    nid.uID = 1;
    return Shell_NotifyIconW(NIM_MODIFY, &nid) != FALSE;
}

TEST(WindowsHabits, SleepGuardSetsAndClearsTheThreadsExecutionState) {
    {
        platform::SleepGuard guard;
        guard.hold();
        ASSERT_TRUE(guard.held());
        // Asking again answers with the state the guard set.
        const EXECUTION_STATE set = SetThreadExecutionState(ES_CONTINUOUS | ES_SYSTEM_REQUIRED);
        EXPECT_EQ(set & (ES_CONTINUOUS | ES_SYSTEM_REQUIRED), ES_CONTINUOUS | ES_SYSTEM_REQUIRED);
        EXPECT_EQ(set & ES_DISPLAY_REQUIRED, 0u) << "only the machine stays awake, not the screen";
        guard.release();
        EXPECT_FALSE(guard.held());
        const EXECUTION_STATE cleared = SetThreadExecutionState(ES_CONTINUOUS | ES_SYSTEM_REQUIRED);
        EXPECT_EQ(cleared & ES_SYSTEM_REQUIRED, 0u) << "the release clears the awake state";
        guard.hold();
    }
    // The guard's end clears it too.
    const EXECUTION_STATE after = SetThreadExecutionState(ES_CONTINUOUS);
    EXPECT_EQ(after & ES_SYSTEM_REQUIRED, 0u);
}

// What a prepared child asks CreateProcess for: no console window, and the low ones the priority
// class below normal. (Wine starts every child at the normal class whatever it is asked, so the
// request itself is what can be read there.)
TEST(WindowsHabits, ChildrenStartHiddenAndTheLowOnesBelowNormal) {
    const struct {
        platform::ChildPriority priority;
        DWORD priority_flag;
    } cases[] = {
        {platform::ChildPriority::Normal, 0},
        {platform::ChildPriority::Low, BELOW_NORMAL_PRIORITY_CLASS},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.priority));
        QProcess p;
        platform::prepare_child(p, c.priority);
        const auto modify = p.createProcessArgumentsModifier();
        ASSERT_TRUE(modify);
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        PROCESS_INFORMATION info{};
        QProcess::CreateProcessArguments args{
            nullptr, nullptr, nullptr,  nullptr, TRUE, CREATE_UNICODE_ENVIRONMENT,
            nullptr, nullptr, &startup, &info};
        modify(&args);
        EXPECT_EQ(args.flags & CREATE_NO_WINDOW, static_cast<DWORD>(CREATE_NO_WINDOW));
        EXPECT_EQ(args.flags & CREATE_UNICODE_ENVIRONMENT,
                  static_cast<DWORD>(CREATE_UNICODE_ENVIRONMENT))
            << "Qt's own flags are kept";
        const DWORD classes = IDLE_PRIORITY_CLASS | BELOW_NORMAL_PRIORITY_CLASS |
                              NORMAL_PRIORITY_CLASS | ABOVE_NORMAL_PRIORITY_CLASS |
                              HIGH_PRIORITY_CLASS | REALTIME_PRIORITY_CLASS;
        EXPECT_EQ(args.flags & classes, c.priority_flag);
        EXPECT_TRUE(startup.dwFlags & STARTF_USESHOWWINDOW);
        EXPECT_EQ(startup.wShowWindow, SW_HIDE);
    }
}

TEST(WindowsHabits, TaskbarProgressWorksOrIsRefusedQuietly) {
    NativeWindow window;
    if (wine_without_windows(window)) {
        // The program's window is missing as the test's is: the bar keeps what it would show,
        // asks no taskbar and says nothing.
        LogCapture log;
        {
            platform::TaskbarProgress bar(window.handle());
            for (TaskbarState s :
                 {TaskbarState::Normal, TaskbarState::Paused, TaskbarState::Error}) {
                bar.show(s, 0.4);
                EXPECT_EQ(bar.state(), s);
                EXPECT_EQ(bar.permille(), 400);
            }
        }
        EXPECT_EQ(log.count("taskbar"), 0) << "no window, no taskbar call";
        return;
    }
    ASSERT_NE(window.hwnd(), nullptr);
    // What this Windows offers, asked directly (COM as Qt's Windows platform would have it).
    const bool com = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    ITaskbarList3* probe = nullptr;
    const bool offered =
        SUCCEEDED(CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_ITaskbarList3, reinterpret_cast<void**>(&probe))) &&
        probe != nullptr;
    if (probe != nullptr) {
        probe->Release();
    }
    if (com) {
        CoUninitialize();
    }
    RecordProperty("ITaskbarList3", offered ? "offered" : "missing");

    LogCapture log;
    {
        platform::TaskbarProgress bar(window.handle());
        for (TaskbarState s : {TaskbarState::Normal, TaskbarState::Paused, TaskbarState::Error,
                               TaskbarState::Normal, TaskbarState::None}) {
            bar.show(s, 0.4);
            EXPECT_EQ(bar.state(), s);
        }
        EXPECT_EQ(bar.permille(), 0);
        bar.show(TaskbarState::Normal, 0.5);
    }
    if (offered) {
        EXPECT_EQ(log.count("taskbar progress:"), 0) << "a call of the taskbar failed";
        EXPECT_EQ(log.count("ITaskbarList3 unavailable"), 0);
    } else {
        EXPECT_EQ(log.count("ITaskbarList3 unavailable"), 1) << "said once, then quiet";
    }
}

TEST(WindowsHabits, TaskbarProgressWithoutAWindowDoesNothing) {
    LogCapture log;
    platform::TaskbarProgress bar([] { return quintptr(0); });
    bar.show(TaskbarState::Error, 1.0);
    EXPECT_EQ(bar.state(), TaskbarState::Error);
    EXPECT_EQ(log.count("taskbar"), 0) << "no window, no taskbar call";
}

TEST(WindowsHabits, NoticeIconIsThereOnlyForTheMessage) {
    NativeWindow window;
    if (wine_without_windows(window)) {
        // Without a window there is no notice, said in the log; and a window the notification
        // area does not know (there is no notification area without a display) is refused.
        LogCapture log;
        platform::DesktopNotice none(window.handle());
        none.show(QStringLiteral("本轮压缩完成"), QStringLiteral("完成 12 个"));
        EXPECT_EQ(log.count("no window for the notification"), 1);
        const HWND unknown = reinterpret_cast<HWND>(quintptr(0x7ff0));
        {
            platform::DesktopNotice notice(
                [unknown] { return reinterpret_cast<quintptr>(unknown); });
            notice.show(QStringLiteral("本轮压缩完成"), QStringLiteral("完成 12 个"));
            EXPECT_EQ(log.count("the notification area refused the notice"), 1);
            EXPECT_FALSE(icon_present(unknown));
        }
        EXPECT_EQ(log.count("the notification icon could not be removed"), 0)
            << "a refused icon is not removed again";
        return;
    }
    ASSERT_NE(window.hwnd(), nullptr);
    LogCapture log;
    {
        platform::DesktopNotice notice(window.handle());
        notice.show(QStringLiteral("本轮压缩完成"), QStringLiteral("完成 12 个，节省 2.3 GB"));
        if (log.contains("the notification area refused the notice")) {
            RecordProperty("notification area", "refused");
            EXPECT_FALSE(icon_present(window.hwnd()));
            return;
        }
        RecordProperty("notification area", "shown");
        EXPECT_TRUE(icon_present(window.hwnd()));
        // A second notice takes the place of the first.
        notice.show(QStringLiteral("本轮压缩结束"), QStringLiteral("完成 1 个，失败 1 个"));
        EXPECT_TRUE(icon_present(window.hwnd()));
    }
    EXPECT_FALSE(icon_present(window.hwnd())) << "the icon stayed after the program's end";
}

}  // namespace
}  // namespace torvix::test
