#include "app/single_instance.h"

#include "app/log_category.h"
#include "core/app_paths.h"
#include "platform/foreground.h"
#include "platform/user_id.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QLocalSocket>

namespace torvix {

namespace {

constexpr quint32 MAGIC = 0x54565831;  // "TVX1"
constexpr char ACK = 'K';
constexpr QDataStream::Version STREAM_VERSION = QDataStream::Qt_6_0;
constexpr int PROBE_MS = 1000;

}  // namespace

QString instance_name() {
    const QString forced = qEnvironmentVariable(INSTANCE_NAME_ENV);
    if (!forced.isEmpty()) {
        return forced;
    }
    const QByteArray who =
        (platform::current_user_id() + QLatin1Char('|') + QDir::cleanPath(contents_dir())).toUtf8();
    const QByteArray hash = QCryptographicHash::hash(who, QCryptographicHash::Sha256).toHex();
    return QStringLiteral("torvix-") + QString::fromLatin1(hash.left(24));
}

HandOver hand_over(const QString& name, const QStringList& paths, int timeout_ms) {
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(timeout_ms)) {
        // A refused connection is a socket nobody listens on; a time-out is a start that hangs.
        const bool no_one = socket.error() == QLocalSocket::ServerNotFoundError ||
                            socket.error() == QLocalSocket::ConnectionRefusedError;
        qCInfo(log_app).noquote() << "no running start under" << name << "-"
                                  << socket.errorString();
        return no_one ? HandOver::NoPrimary : HandOver::NoAnswer;
    }
    // The running window comes to the front when it takes the paths.
    platform::allow_other_to_come_forward();
    QByteArray message;
    {
        QDataStream out(&message, QIODevice::WriteOnly);
        out.setVersion(STREAM_VERSION);
        out << MAGIC << paths;
    }
    socket.write(message);
    if (!socket.waitForBytesWritten(timeout_ms)) {
        return HandOver::NoAnswer;
    }
    while (socket.bytesAvailable() == 0) {
        if (!socket.waitForReadyRead(timeout_ms)) {
            qCWarning(log_app).noquote()
                << "the running start did not answer:" << socket.errorString();
            return HandOver::NoAnswer;
        }
    }
    char answer = 0;
    socket.getChar(&answer);
    return answer == ACK ? HandOver::Delivered : HandOver::NoAnswer;
}

InstanceServer::InstanceServer(QObject* parent) : QObject(parent) {
    // No access options: with them Qt binds elsewhere and renames over the name, which would
    // take it from a start that is alive. The name is the user's own (a hash of the user), and
    // the default rights of a socket or pipe let other users write to it no more than to a file.
    connect(&server_, &QLocalServer::newConnection, this, &InstanceServer::on_connection);
}

bool InstanceServer::listen(const QString& name) {
    auto claim = std::make_unique<platform::ListenClaim>(name);
    if (!claim->held()) {
        qCInfo(log_app).noquote() << "another start that is alive listens as" << name;
        return false;
    }
    if (server_.listen(name)) {
        claim_ = std::move(claim);
        return true;
    }
    if (server_.serverError() != QAbstractSocket::AddressInUseError) {
        qCWarning(log_app).noquote() << "cannot listen as" << name << "-" << server_.errorString();
        return false;
    }
    // Taken: by a start that is alive (it answers a connection) or by one that crashed and
    // left its socket behind, which is removed.
    {
        QLocalSocket probe;
        probe.connectToServer(name);
        if (probe.waitForConnected(PROBE_MS)) {
            return false;
        }
    }
    QLocalServer::removeServer(name);
    if (!server_.listen(name)) {
        qCWarning(log_app).noquote() << "cannot listen as" << name << "-" << server_.errorString();
        return false;
    }
    claim_ = std::move(claim);
    return true;
}

void InstanceServer::on_connection() {
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            QDataStream in(socket);
            in.setVersion(STREAM_VERSION);
            in.startTransaction();
            quint32 magic = 0;
            QStringList paths;
            in >> magic >> paths;
            if (!in.commitTransaction()) {
                return;  // the rest is still on its way
            }
            if (magic != MAGIC) {
                qCWarning(log_app) << "a foreign message on the instance socket was ignored";
                socket->disconnectFromServer();
                return;
            }
            socket->write(&ACK, 1);
            socket->flush();
            socket->disconnectFromServer();
            Q_EMIT paths_received(paths);
        });
    }
}

InstanceClaim claim_instance(const QString& name, const QStringList& paths, int timeout_ms) {
    InstanceClaim claim;
    // Twice at most: a start that appeared between the look and the listen gets the paths too.
    for (int attempt = 0; attempt < 2; ++attempt) {
        switch (hand_over(name, paths, timeout_ms)) {
            case HandOver::Delivered:
                claim.handed_over = true;
                return claim;
            case HandOver::NoAnswer:
                // Better a second window than a start that does nothing.
                qCWarning(log_app) << "the running start does not answer: this one runs alone";
                return claim;
            case HandOver::NoPrimary:
                break;
        }
        auto server = std::make_unique<InstanceServer>();
        if (server->listen(name)) {
            claim.server = std::move(server);
            return claim;
        }
    }
    return claim;
}

}  // namespace torvix
