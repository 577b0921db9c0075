#include "support/desktop_bus.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusPendingCallWatcher>
#include <QDBusUnixFileDescriptor>
#include <QDeadlineTimer>
#include <QFile>
#include <atomic>

namespace torvix::test {

namespace {

// No service directories: nothing of the machine is ever started on this bus.
const char* const BUS_CONFIG =
    R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

const QString MARK_PATH = QStringLiteral("/org/torvix/test");
const QString MARK_INTERFACE = QStringLiteral("org.torvix.test");

// Qt keeps connections in a process-wide table by name, so two buses alive together need different
// names; this counter supplies the number in them.
std::atomic<int> bus_count{0};

}  // namespace

bool wait_for(const std::function<bool()>& done, int ms) {
    QDeadlineTimer deadline(ms);
    // The condition is tested before the clock: one that already holds succeeds even with ms = 0,
    // and events handled in the last pass still count.
    while (!done()) {
        if (deadline.hasExpired()) {
            return false;
        }
        // The 20 ms cap brings control back to the deadline even when events keep arriving.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// ---- logind ---------------------------------------------------------------------------------

FakeLogind::~FakeLogind() {
    // This object owns the read ends; a refused call has none and keeps -1.
    for (const Call& c : calls) {
        if (c.read_end >= 0) {
            ::close(c.read_end);
        }
    }
}

// A call that has not arrived yet counts as not released, as does a refused one, so
// inhibitor_released() may start polling before the call is in.
bool FakeLogind::released(int i) const {
    if (i < 0 || i >= calls.size() || calls[i].read_end < 0) {
        return false;
    }
    // With every write end closed the read end reports a hang-up.
    pollfd p{calls[i].read_end, POLLIN, 0};
    // A timeout of 0 only samples the pipe and leaves the waiting to wait_for(). poll reports
    // POLLHUP whether or not it was asked for.
    return ::poll(&p, 1, 0) == 1 && (p.revents & POLLHUP) != 0;
}

bool FakeLogind::handleMessage(const QDBusMessage& message, const QDBusConnection& connection) {
    if (message.interface() != QLatin1String("org.freedesktop.login1.Manager") ||
        message.member() != QLatin1String("Inhibit")) {
        return false;
    }
    const QList<QVariant> args = message.arguments();
    Call c;
    // A call with another number of arguments is still recorded, with empty fields, and still
    // answered.
    if (args.size() == 4) {
        c.what = args[0].toString();
        c.who = args[1].toString();
        c.why = args[2].toString();
        c.mode = args[3].toString();
    }
    // Refused calls take a place in the list too: after one refusal and one grant, the granted
    // call is index 1 for released().
    if (!refuse_with.isEmpty()) {
        calls << c;
        connection.send(message.createErrorReply(refuse_with, QStringLiteral("not for you")));
        return true;
    }
    int ends[2] = {-1, -1};
    // O_CLOEXEC keeps the write end out of processes started meanwhile; a copy inherited there
    // would hold the pipe open.
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        connection.send(message.createErrorReply(
            QStringLiteral("org.freedesktop.DBus.Error.Failed"), QStringLiteral("no pipe")));
        return true;
    }
    c.read_end = ends[0];
    calls << c;
    {
        // The reply carries its own copy; the stand-in keeps none of the write end.
        const QDBusUnixFileDescriptor fd(ends[1]);
        // QDBusUnixFileDescriptor duplicates the descriptor it is given. Its copy goes with this
        // block and ends[1] needs a close of its own; either one left open would keep released()
        // false.
        connection.send(message.createReply(QVariant::fromValue(fd)));
    }
    ::close(ends[1]);
    return true;
}

// Kept in step with handleMessage() by hand: four strings in, one descriptor out.
QString FakeLogind::introspect(const QString&) const {
    return QStringLiteral(
        "<interface name=\"org.freedesktop.login1.Manager\"><method name=\"Inhibit\">"
        "<arg type=\"s\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/>"
        "<arg type=\"s\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/>"
        "<arg type=\"h\" direction=\"out\"/></method></interface>");
}

// ---- notifications --------------------------------------------------------------------------

bool FakeNotifications::handleMessage(const QDBusMessage& message,
                                      const QDBusConnection& connection) {
    if (message.interface() != QLatin1String("org.freedesktop.Notifications") ||
        message.member() != QLatin1String("Notify")) {
        return false;
    }
    const QList<QVariant> args = message.arguments();
    Call c;
    // The string list in args[5] is not recorded.
    if (args.size() == 8) {
        c.app_name = args[0].toString();
        c.replaces_id = args[1].toUInt();
        c.icon = args[2].toString();
        c.summary = args[3].toString();
        c.body = args[4].toString();
        // A map inside a message arrives still packed as a QDBusArgument, which qdbus_cast
        // unpacks.
        c.hints = qdbus_cast<QVariantMap>(args[6]);
        c.timeout = args[7].toInt();
    }
    // Appended before the reply is built, since the id comes from the list's size: the first call
    // is answered with 101, the second with 102.
    calls << c;
    connection.send(
        message.createReply(QVariant::fromValue(static_cast<uint>(100 + calls.size()))));
    return true;
}

QString FakeNotifications::introspect(const QString&) const {
    return QStringLiteral(
        "<interface name=\"org.freedesktop.Notifications\"><method name=\"Notify\">"
        "<arg type=\"s\" direction=\"in\"/><arg type=\"u\" direction=\"in\"/>"
        "<arg type=\"s\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/>"
        "<arg type=\"s\" direction=\"in\"/><arg type=\"as\" direction=\"in\"/>"
        "<arg type=\"a{sv}\" direction=\"in\"/><arg type=\"i\" direction=\"in\"/>"
        "<arg type=\"u\" direction=\"out\"/></method></interface>");
}

// ---- echo -----------------------------------------------------------------------------------

bool Echo::handleMessage(const QDBusMessage& message, const QDBusConnection& connection) {
    if (message.member() != QLatin1String("Echo")) {
        return false;
    }
    // The reply is empty because only its place among the other replies matters to round_trip().
    connection.send(message.createReply());
    return true;
}

QString Echo::introspect(const QString&) const {
    return QStringLiteral(
        "<interface name=\"org.torvix.test\"><method name=\"Echo\"/></interface>");
}

// ---- signals --------------------------------------------------------------------------------

void SignalLog::on_update(const QDBusMessage& message) {
    const QList<QVariant> args = message.arguments();
    Update u;
    u.path = message.path();
    // A signal of another shape is still logged, with its path alone.
    if (args.size() == 2) {
        u.app_uri = args[0].toString();
        u.properties = qdbus_cast<QVariantMap>(args[1]);
    }
    updates << u;
}

void SignalLog::on_mark(const QDBusMessage&) {
    ++marks;
}

// ---- the bus --------------------------------------------------------------------------------

DesktopBus::DesktopBus() {
    const int n = ++bus_count;
    program_name_ = QStringLiteral("torvix-program-%1").arg(n);
    desk_name_ = QStringLiteral("torvix-desk-%1").arg(n);
    const QString config = dir_.filePath(QStringLiteral("bus.conf"));
    QFile f(config);
    // Returning here, or at the later checks, leaves address_ empty, which makes ready() false.
    if (!f.open(QIODevice::WriteOnly) || f.write(BUS_CONFIG) < 0) {
        return;
    }
    // Closing flushes the buffered text, so the daemon finds the whole file.
    f.close();
    daemon_.setProgram(QStringLiteral("dbus-daemon"));
    // The address comes on standard output, read below; --nofork keeps the daemon as the direct
    // child that the destructor can terminate.
    daemon_.setArguments({QStringLiteral("--config-file=") + config,
                          QStringLiteral("--print-address"), QStringLiteral("--nofork")});
    daemon_.start();
    if (!daemon_.waitForStarted(10000)) {
        return;
    }
    QDeadlineTimer deadline(15000);
    // Waits for a whole line, so the address is never read half; a daemon that dies ends the wait
    // early.
    while (!daemon_.canReadLine() && !deadline.hasExpired() &&
           daemon_.state() == QProcess::Running) {
        daemon_.waitForReadyRead(500);
    }
    address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    if (address_.isEmpty()) {
        return;
    }
    // The returned handle can be dropped: Qt keeps the connection under its name, where program()
    // looks it up.
    QDBusConnection::connectToBus(address_, program_name_);
    QDBusConnection d = QDBusConnection::connectToBus(address_, desk_name_);
    // The empty service and path match any sender and any object path.
    d.connect(QString(), QString(), QStringLiteral("com.canonical.Unity.LauncherEntry"),
              QStringLiteral("Update"), &signals_seen, SLOT(on_update(QDBusMessage)));
    d.connect(QString(), MARK_PATH, MARK_INTERFACE, QStringLiteral("Mark"), &signals_seen,
              SLOT(on_mark(QDBusMessage)));
    d.registerVirtualObject(MARK_PATH, &echo_);
}

DesktopBus::~DesktopBus() {
    // The connections go first, while the daemon and the objects registered on them still exist.
    QDBusConnection::disconnectFromBus(program_name_);
    QDBusConnection::disconnectFromBus(desk_name_);
    // After a constructor that gave up early there may be no daemon to stop.
    if (daemon_.state() != QProcess::NotRunning) {
        daemon_.terminate();
        if (!daemon_.waitForFinished(10000)) {
            daemon_.kill();
            daemon_.waitForFinished(10000);
        }
    }
}

QDBusConnection DesktopBus::program() const {
    // For a name that was never connected this gives an unconnected handle, so ready() can ask
    // without a check.
    return QDBusConnection(program_name_);
}

QDBusConnection DesktopBus::desk() const {
    return QDBusConnection(desk_name_);
}

bool DesktopBus::ready() const {
    return !address_.isEmpty() && program().isConnected() && desk().isConnected();
}

bool DesktopBus::serve_logind() {
    QDBusConnection d = desk();
    // When the name is not granted, the object is not registered either.
    return d.registerService(QStringLiteral("org.freedesktop.login1")) &&
           d.registerVirtualObject(QStringLiteral("/org/freedesktop/login1"), &logind);
}

bool DesktopBus::serve_notifications() {
    QDBusConnection d = desk();
    return d.registerService(QStringLiteral("org.freedesktop.Notifications")) &&
           d.registerVirtualObject(QStringLiteral("/org/freedesktop/Notifications"),
                                   &notifications);
}

bool DesktopBus::barrier() {
    // The bus keeps the order of what one connection sends: once this mark is in, everything
    // the program sent before it is too.
    const int want = ++marks_sent_;
    if (!program().send(
            QDBusMessage::createSignal(MARK_PATH, MARK_INTERFACE, QStringLiteral("Mark")))) {
        return false;
    }
    // Marks are numbered by count: the third barrier waits for the third mark, so a late mark of
    // an earlier barrier that timed out cannot satisfy it.
    return wait_for([this, want] { return signals_seen.marks >= want; });
}

bool DesktopBus::inhibitor_released(int i) {
    return wait_for([this, i] { return logind.released(i); });
}

bool DesktopBus::round_trip() {
    // Not the bus's own Peer.Ping: Qt answers that at once, ahead of calls still waiting for the
    // test's thread.
    QDBusMessage ping = QDBusMessage::createMethodCall(desk().baseService(), MARK_PATH,
                                                       MARK_INTERFACE, QStringLiteral("Echo"));
    // The call must not block: the echo is answered on this same thread, which has to be free to
    // run the event loop.
    QDBusPendingCallWatcher watcher(program().asyncCall(ping));
    bool done = false;
    QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, [&done] { done = true; });
    // An error reply also finishes the call, hence the second check.
    return wait_for([&done] { return done; }) && !watcher.isError();
}

}  // namespace torvix::test
