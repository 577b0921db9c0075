#include "platform/taskbar_progress.h"

#include "platform/log_category.h"

#include <algorithm>
#include <cmath>

#ifdef Q_OS_WIN
#include <windows.h>
#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
// windows.h first: shobjidl.h needs its types.
#include <shobjidl.h>
#else
#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariantMap>
#endif

namespace torvix::platform {

namespace {

int to_permille(TaskbarState state, double fraction) {
    if (state == TaskbarState::None || !std::isfinite(fraction)) {
        return 0;
    }
    return std::clamp(static_cast<int>(std::lround(fraction * 1000.0)), 0, 1000);
}

}  // namespace

void TaskbarProgress::show(TaskbarState state, double fraction) {
    const int pm = to_permille(state, fraction);
    if (state == state_ && pm == permille_) {
        return;
    }
    state_ = state;
    permille_ = pm;
    apply();
}

#ifdef Q_OS_WIN

struct TaskbarProgress::Impl : QAbstractNativeEventFilter {
    Impl(TaskbarProgress* o, WindowHandle w)
        : owner(o),
          window(std::move(w)),
          button_created(RegisterWindowMessageW(L"TaskbarButtonCreated")) {}
    ~Impl() override {
        if (list != nullptr) {
            list->Release();
        }
        if (com_joined) {
            CoUninitialize();
        }
    }
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    // Explorer made the button anew (its first showing, or after a restart of Explorer): what
    // the old button showed is gone, so it is told again.
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (button_created != 0 && type == "windows_generic_MSG") {
            const MSG* msg = static_cast<const MSG*>(message);
            if (msg->message == button_created && owner->state_ != TaskbarState::None) {
                owner->apply();
            }
        }
        return false;
    }

    // The taskbar's interface, made at the first need; false when Windows has none to give.
    bool ready() {
        if (list != nullptr) {
            return true;
        }
        if (refused) {
            return false;
        }
        // Qt's Windows platform has set COM up on the GUI thread already; joining it again is
        // harmless and covers a thread where nobody has.
        com_joined = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
        HRESULT hr = CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER,
                                      IID_ITaskbarList3, reinterpret_cast<void**>(&list));
        if (SUCCEEDED(hr)) {
            hr = list->HrInit();
            if (FAILED(hr)) {
                list->Release();
                list = nullptr;
            }
        }
        if (FAILED(hr)) {
            refused = true;
            qCInfo(log_platform) << "no taskbar progress, ITaskbarList3 unavailable: HRESULT"
                                 << Qt::hex << static_cast<unsigned long>(hr);
            return false;
        }
        return true;
    }

    void check(HRESULT hr, const char* what) {
        if (FAILED(hr) && !call_failed) {
            call_failed = true;  // once: a refused call would be refused at every report
            qCInfo(log_platform) << "taskbar progress:" << what << "failed with HRESULT" << Qt::hex
                                 << static_cast<unsigned long>(hr);
        }
    }

    TaskbarProgress* owner;
    WindowHandle window;
    UINT button_created;
    ITaskbarList3* list = nullptr;
    bool refused = false;
    bool call_failed = false;
    bool com_joined = false;
};

TaskbarProgress::TaskbarProgress(WindowHandle window, QObject* parent)
    : QObject(parent), d_(std::make_unique<Impl>(this, std::move(window))) {
    if (QCoreApplication::instance() != nullptr) {
        QCoreApplication::instance()->installNativeEventFilter(d_.get());
    }
}

TaskbarProgress::~TaskbarProgress() {
    if (QCoreApplication::instance() != nullptr) {
        QCoreApplication::instance()->removeNativeEventFilter(d_.get());
    }
    if (state_ != TaskbarState::None) {
        state_ = TaskbarState::None;
        apply();
    }
}

void TaskbarProgress::apply() {
    const auto hwnd = reinterpret_cast<HWND>(d_->window ? d_->window() : 0);
    if (hwnd == nullptr) {
        return;  // no native window (yet): the button shows nothing of its own
    }
    if (state_ == TaskbarState::None && d_->list == nullptr) {
        return;  // nothing shown, nothing to take away
    }
    if (!d_->ready()) {
        return;
    }
    TBPFLAG flag = TBPF_NOPROGRESS;
    switch (state_) {
        case TaskbarState::None:
            break;
        case TaskbarState::Normal:
            flag = TBPF_NORMAL;
            break;
        case TaskbarState::Paused:
            flag = TBPF_PAUSED;
            break;
        case TaskbarState::Error:
            flag = TBPF_ERROR;
            break;
    }
    if (state_ != TaskbarState::None) {
        d_->check(d_->list->SetProgressValue(hwnd, static_cast<ULONGLONG>(permille_), 1000),
                  "SetProgressValue");
    }
    // After the value: setting a value also switches a button without progress to green.
    d_->check(d_->list->SetProgressState(hwnd, flag), "SetProgressState");
}

#else

struct TaskbarProgress::Impl {
    explicit Impl(const QDBusConnection& b) : bus(b) {}
    QDBusConnection bus;
    bool failed = false;
};

TaskbarProgress::TaskbarProgress(WindowHandle /*window*/, QObject* parent)
    : TaskbarProgress(QDBusConnection::sessionBus(), parent) {}

TaskbarProgress::TaskbarProgress(const QDBusConnection& bus, QObject* parent)
    : QObject(parent), d_(std::make_unique<Impl>(bus)) {}

TaskbarProgress::~TaskbarProgress() {
    if (state_ != TaskbarState::None) {
        state_ = TaskbarState::None;
        apply();
    }
}

void TaskbarProgress::apply() {
    QDBusMessage update = QDBusMessage::createSignal(
        QString::fromLatin1(ENTRY_PATH), QStringLiteral("com.canonical.Unity.LauncherEntry"),
        QStringLiteral("Update"));
    QVariantMap properties;
    properties.insert(QStringLiteral("progress"), permille_ / 1000.0);
    properties.insert(QStringLiteral("progress-visible"), state_ != TaskbarState::None);
    properties.insert(QStringLiteral("urgent"), state_ == TaskbarState::Error);
    update << QString::fromLatin1(APP_URI) << properties;
    if ((!d_->bus.isConnected() || !d_->bus.send(update)) && !d_->failed) {
        d_->failed = true;  // once: every progress report would say it again
        qCInfo(log_platform) << "no session bus: the run's progress stays off the taskbar";
    }
}

#endif

}  // namespace torvix::platform
