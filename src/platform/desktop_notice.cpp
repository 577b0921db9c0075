/*
 * Sends short notices to the desktop, with one implementation for Windows and one for the D-Bus
 * notification service behind the same show(). On Windows a notice is an icon with a balloon; Impl
 * is also a native event filter that hears when the balloon ends and deletes the icon. The field
 * shown_on links the two: show() sets it once the icon is added, remove_icon() clears it.
 * Elsewhere show() makes an asynchronous call, and the id in the reply goes into a later call as
 * the notice to replace.
 */
#include "platform/desktop_notice.h"

#include "platform/log_category.h"

#ifdef Q_OS_WIN
#include <windows.h>
#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
// windows.h first: shellapi.h needs its types.
#include <shellapi.h>

#include <algorithm>
#else
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QVariantMap>
#endif

namespace torvix::platform {

#ifdef Q_OS_WIN

namespace {

constexpr UINT ICON_ID = 1;
// What the icon sends to the window when its balloon closes or is clicked.
constexpr UINT ICON_MESSAGE = WM_APP + 0x5A;

// N is deduced from the field, so each one gets its own limit: an array of 128 keeps at most 127
// UTF-16 units. toWCharArray writes no terminator, so it is set here, right after the last unit
// copied.
template <std::size_t N>
void copy_text(wchar_t (&to)[N], const QString& text) {
    const QString cut = text.left(static_cast<int>(N) - 1);
    const int n = cut.toWCharArray(to);
    to[std::clamp(n, 0, static_cast<int>(N) - 1)] = L'\0';
}

NOTIFYICONDATAW icon_data(HWND hwnd) {
    NOTIFYICONDATAW nid{};
    nid.cbSize = sizeof(nid);
    nid.hWnd = hwnd;
    nid.uID = ICON_ID;
    return nid;
}

}  // namespace

struct DesktopNotice::Impl : QAbstractNativeEventFilter {
    explicit Impl(WindowHandle w) : window(std::move(w)) {}
    ~Impl() override { remove_icon(); }
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        // The filter sees messages of the whole application, so whatever cannot concern a current
        // icon leaves early and goes on to Qt. The cast below is valid only for this event type.
        if (shown_on == nullptr || type != "windows_generic_MSG") {
            return false;
        }
        const MSG* msg = static_cast<const MSG*>(message);
        if (msg->hwnd != shown_on || msg->message != ICON_MESSAGE) {
            return false;
        }
        switch (LOWORD(msg->lParam)) {
            case NIN_BALLOONTIMEOUT:
            case NIN_BALLOONUSERCLICK:
            case NIN_BALLOONHIDE:
                // The icon was there for the message only.
                remove_icon();
                break;
            default:
                break;
        }
        // Other events of the icon, such as mouse moves over it, are swallowed here too, since the
        // message number is this class's own.
        return true;
    }

    void remove_icon() {
        if (shown_on == nullptr) {
            return;
        }
        // An icon is identified by its window and id together, so the delete has to name the
        // window it was added with, not the one the callback would return now.
        NOTIFYICONDATAW nid = icon_data(shown_on);
        if (!Shell_NotifyIconW(NIM_DELETE, &nid)) {
            qCInfo(log_platform) << "the notification icon could not be removed";
        }
        shown_on = nullptr;
    }

    WindowHandle window;
    HWND shown_on = nullptr;  // the window whose icon is in the notification area
};

DesktopNotice::DesktopNotice(WindowHandle window, QObject* parent)
    : QObject(parent), d_(std::make_unique<Impl>(std::move(window))) {
    if (QCoreApplication::instance() != nullptr) {
        QCoreApplication::instance()->installNativeEventFilter(d_.get());
    }
}

DesktopNotice::~DesktopNotice() {
    // The filter goes before d_ is destroyed, so no message reaches a dying Impl; ~Impl then takes
    // down an icon that is still showing.
    if (QCoreApplication::instance() != nullptr) {
        QCoreApplication::instance()->removeNativeEventFilter(d_.get());
    }
}

void DesktopNotice::show(const QString& title, const QString& body) {
    const auto hwnd = reinterpret_cast<HWND>(d_->window ? d_->window() : 0);
    if (hwnd == nullptr) {
        qCInfo(log_platform) << "no window for the notification:" << title << body;
        return;
    }
    // A balloon still up gives way to the new one.
    d_->remove_icon();
    NOTIFYICONDATAW nid = icon_data(hwnd);
    nid.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP | NIF_INFO;
    nid.uCallbackMessage = ICON_MESSAGE;
    // The program's own icon (the resource script's IDI_ICON1), else the system's.
    nid.hIcon = LoadIconW(GetModuleHandleW(nullptr), L"IDI_ICON1");
    // LoadIconW hands out shared icons, so neither one is destroyed after use.
    if (nid.hIcon == nullptr) {
        nid.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
    }
    copy_text(nid.szTip, app_name_);
    copy_text(nid.szInfoTitle, title);
    copy_text(nid.szInfo, body);
    nid.dwInfoFlags = NIIF_INFO;
    if (!Shell_NotifyIconW(NIM_ADD, &nid)) {
        qCInfo(log_platform) << "the notification area refused the notice:" << GetLastError()
                             << title << body;
        return;
    }
    d_->shown_on = hwnd;
}

#else

struct DesktopNotice::Impl {
    explicit Impl(const QDBusConnection& b) : bus(b) {}
    QDBusConnection bus;
    uint last_id = 0;  // the notice the next one replaces
};

DesktopNotice::DesktopNotice(WindowHandle /*window*/, QObject* parent)
    : DesktopNotice(QDBusConnection::sessionBus(), parent) {}

DesktopNotice::DesktopNotice(const QDBusConnection& bus, QObject* parent)
    : QObject(parent), d_(std::make_unique<Impl>(bus)) {}

DesktopNotice::~DesktopNotice() = default;

void DesktopNotice::show(const QString& title, const QString& body) {
    if (!d_->bus.isConnected()) {
        qCInfo(log_platform) << "no session bus for the notification:" << title << body;
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"),
        QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("torvix-compressor"));
    // Notify fixes the order and types: sender, id to replace (unsigned, 0 for none), icon, title,
    // body, actions, hints, timeout. No actions are offered, and -1 leaves the display time to the
    // desktop.
    call << app_name_ << d_->last_id << QStringLiteral("video-x-generic") << title << body
         << QStringList() << hints << -1;
    auto* watcher = new QDBusPendingCallWatcher(d_->bus.asyncCall(call), this);
    // With `this` as the context the handler is dropped when the notice object dies first, so d_
    // is valid inside it. An error leaves last_id as it was.
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, title, body] {
        watcher->deleteLater();
        QDBusPendingReply<uint> reply = *watcher;
        if (reply.isError()) {
            qCInfo(log_platform) << "the desktop showed no notification:" << reply.error().name()
                                 << title << body;
            return;
        }
        d_->last_id = reply.value();
    });
}

#endif

}  // namespace torvix::platform
