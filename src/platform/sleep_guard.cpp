/*
 * Keeps the system awake between hold() and release(), with one implementation for Windows and one
 * for logind that share wanted_, held_ and set_held(). On Windows both calls take effect at once,
 * on the calling thread. On Linux hold() only sends a request; the descriptor arrives later in a
 * callback, which keeps it only if no release() came in between. Destruction goes through
 * release(), so a guard never outlives its hold.
 */
#include "platform/sleep_guard.h"

#include "platform/log_category.h"

#include <QThread>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <unistd.h>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusUnixFileDescriptor>
#endif

namespace torvix::platform {

#ifdef Q_OS_WIN

struct SleepGuard::Impl {};

SleepGuard::SleepGuard(QObject* parent) : QObject(parent), d_(std::make_unique<Impl>()) {}

SleepGuard::~SleepGuard() {
    release();
}

void SleepGuard::hold() {
    // The execution state belongs to the calling thread and lasts while it lives.
    Q_ASSERT(QThread::currentThread() == thread());
    wanted_ = true;
    if (held_) {
        return;
    }
    // ES_CONTINUOUS makes the request last until the next such call; without it the idle timer
    // would be reset just once. After a refusal held_ stays false, so the next hold() tries again.
    if (SetThreadExecutionState(ES_CONTINUOUS | ES_SYSTEM_REQUIRED) == 0) {
        qCWarning(log_platform) << "SetThreadExecutionState refused to keep the machine awake:"
                                << GetLastError();
        return;
    }
    set_held(true);
}

void SleepGuard::release() {
    Q_ASSERT(QThread::currentThread() == thread());
    wanted_ = false;
    if (!held_) {
        return;
    }
    if (SetThreadExecutionState(ES_CONTINUOUS) == 0) {
        qCWarning(log_platform) << "SetThreadExecutionState did not clear the awake state:"
                                << GetLastError();
    }
    set_held(false);
}

#else

namespace {

const QString LOGIN1_SERVICE = QStringLiteral("org.freedesktop.login1");
const QString LOGIN1_PATH = QStringLiteral("/org/freedesktop/login1");
const QString LOGIN1_MANAGER = QStringLiteral("org.freedesktop.login1.Manager");

}  // namespace

struct SleepGuard::Impl {
    explicit Impl(const QDBusConnection& b) : bus(b) {}
    QDBusConnection bus;
    int fd = -1;
    // Counts the hold and release calls, so an answer that comes after a later call is dropped.
    quint64 turn = 0;
};

SleepGuard::SleepGuard(QObject* parent) : SleepGuard(QDBusConnection::systemBus(), parent) {}

SleepGuard::SleepGuard(const QDBusConnection& bus, QObject* parent)
    : QObject(parent), d_(std::make_unique<Impl>(bus)) {}

SleepGuard::~SleepGuard() {
    release();
}

void SleepGuard::hold() {
    Q_ASSERT(QThread::currentThread() == thread());
    // A repeated hold() leaves the turn alone, so an answer still on its way stays valid and no
    // second inhibitor is requested.
    if (wanted_) {
        return;
    }
    wanted_ = true;
    const quint64 turn = ++d_->turn;
    if (!d_->bus.isConnected()) {
        qCInfo(log_platform) << "no system bus: the machine may sleep during the run";
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(LOGIN1_SERVICE, LOGIN1_PATH, LOGIN1_MANAGER,
                                                       QStringLiteral("Inhibit"));
    // Inhibit takes what, who, why and mode; "block" holds sleep off until the descriptor is
    // closed, where "delay" would only postpone it.
    call << QStringLiteral("sleep") << QStringLiteral("托维视频压缩器")
         << QStringLiteral("正在压缩视频") << QStringLiteral("block");
    // Asked without waiting: a slow or absent logind must not hold the window.
    auto* watcher = new QDBusPendingCallWatcher(d_->bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, turn] {
        watcher->deleteLater();
        QDBusPendingReply<QDBusUnixFileDescriptor> reply = *watcher;
        if (reply.isError()) {
            qCInfo(log_platform) << "logind gives no sleep inhibitor, the machine may sleep:"
                                 << reply.error().name() << reply.error().message();
            return;
        }
        // Ours alone from here on, so that release() closes the last copy at once.
        QDBusUnixFileDescriptor shared = reply.value();
        const int fd = shared.takeFileDescriptor();
        if (fd < 0) {
            qCWarning(log_platform) << "logind answered without a file descriptor";
            return;
        }
        // The turn catches what wanted_ alone would miss: hold (1), release (2), hold (3) leaves
        // wanted_ true, yet the answer to 1 must be closed, or the answer to 3 would overwrite its
        // descriptor and leak it.
        if (turn != d_->turn || !wanted_) {
            ::close(fd);  // released while logind was answering
            return;
        }
        d_->fd = fd;
        set_held(true);
    });
}

void SleepGuard::release() {
    Q_ASSERT(QThread::currentThread() == thread());
    wanted_ = false;
    // Counted even with no descriptor yet, so a pending answer is recognised as stale.
    ++d_->turn;
    if (d_->fd >= 0) {
        ::close(d_->fd);
        d_->fd = -1;
    }
    set_held(false);
}

#endif

void SleepGuard::set_held(bool on) {
    if (held_ == on) {
        return;
    }
    // Stored before the signal, so a slot that reads held() sees the new value.
    held_ = on;
    emit held_changed(on);
}

}  // namespace torvix::platform
