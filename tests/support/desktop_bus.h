#pragma once

// A private D-Bus of the test's own (a dbus-daemon started for it, no service activation) with
// stand-ins for the desktop's services on it: logind's Inhibit, the notification server, and a
// listener for the launcher entry's Update signal. Each records what reached it. The program's
// side talks through program(); the stand-ins sit on a connection of their own, as a real
// service would.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QList>
#include <QObject>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantMap>
#include <functional>
#include <memory>

namespace torvix::test {

// Runs the event loop until `done` holds or the time is up; false on time-out.
bool wait_for(const std::function<bool()>& done, int ms = 30000);

// org.freedesktop.login1.Manager.Inhibit: each call gets one end of a pipe, so the test sees
// when the program closes the descriptor it was given (the pipe's far end reads end-of-file).
class FakeLogind : public QDBusVirtualObject {
    Q_OBJECT
public:
    struct Call {
        QString what, who, why, mode;
        int read_end = -1;  // the test's end of the pipe
    };
    ~FakeLogind() override;
    // Refuse every call with this D-Bus error name (empty: grant).
    QString refuse_with;
    QList<Call> calls;
    // Whether every descriptor handed out for call `i` is closed.
    bool released(int i) const;

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;
    QString introspect(const QString& path) const override;
};

// org.freedesktop.Notifications.Notify.
class FakeNotifications : public QDBusVirtualObject {
    Q_OBJECT
public:
    struct Call {
        QString app_name;
        uint replaces_id = 0;
        QString icon, summary, body;
        QVariantMap hints;
        int timeout = 0;
    };
    QList<Call> calls;

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;
    QString introspect(const QString& path) const override;
};

// Answers "Echo" on the stand-ins' connection, in turn with the calls to the stand-ins (all are
// handled on the test's thread), so its answer comes after theirs.
class Echo : public QDBusVirtualObject {
    Q_OBJECT
public:
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;
    QString introspect(const QString& path) const override;
};

// The Update signals of com.canonical.Unity.LauncherEntry, and the barrier marks.
class SignalLog : public QObject {
    Q_OBJECT
public:
    struct Update {
        QString app_uri;
        QString path;
        QVariantMap properties;
    };
    QList<Update> updates;
    int marks = 0;

public slots:
    void on_update(const QDBusMessage& message);
    void on_mark(const QDBusMessage& message);
};

class DesktopBus {
public:
    DesktopBus();
    ~DesktopBus();
    DesktopBus(const DesktopBus&) = delete;
    DesktopBus& operator=(const DesktopBus&) = delete;

    // The daemon answered and both connections are up.
    bool ready() const;
    QString address() const { return address_; }
    // The program's connection.
    QDBusConnection program() const;
    // Puts the stand-ins for logind and the notification server on the bus.
    bool serve_logind();
    bool serve_notifications();
    // Returns once everything the program's connection sent so far has reached the stand-ins.
    bool barrier();
    // Waits until every descriptor handed out for logind's call `i` is closed: the bus daemon and
    // libdbus drop their own copies a moment after passing one on, so the program's close is not
    // always the last. False when it stays open.
    bool inhibitor_released(int i);
    // Returns once the program's side has handled every answer to what it sent so far: the
    // answer to an echo of the stand-ins comes after them.
    bool round_trip();

    FakeLogind logind;
    FakeNotifications notifications;
    SignalLog signals_seen;

private:
    QDBusConnection desk() const;

    Echo echo_;
    QTemporaryDir dir_;
    QProcess daemon_;
    QString address_;
    QString program_name_;
    QString desk_name_;
    int marks_sent_ = 0;
};

}  // namespace torvix::test
