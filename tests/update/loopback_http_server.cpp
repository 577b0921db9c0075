#include "update/loopback_http_server.h"

#include <QEventLoop>
#include <QHostAddress>
#include <QSemaphore>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <memory>
#include <stdexcept>

namespace torvix::test {

namespace {

// Lives as long as its socket, because a request head may arrive over several readyRead signals.
// Once answered is set, further bytes are read and dropped.
struct Connection {
    QByteArray received;
    bool answered = false;
};

QByteArray reason_phrase(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 404:
            return "Not Found";
        case 500:
            return "Internal Server Error";
        default:
            return "Status";
    }
}

}  // namespace

LoopbackHttpServer::LoopbackHttpServer() {
    start();
    started_.acquire();
    if (port_ == 0) {
        // The thread must have ended before the throw: the destructor does not run for a
        // constructor that throws, and a QThread must not be destroyed while running.
        wait();
        throw std::runtime_error("the loopback server could not listen");
    }
}

LoopbackHttpServer::~LoopbackHttpServer() {
    // Ends the exec() in run(). The wait keeps the mutex and the reply table alive until the
    // thread has stopped using them.
    quit();
    wait();
}

// May be called while the server runs; a second reply for the same path replaces the first. Give
// the path without a query, since the lookup cuts that off.
void LoopbackHttpServer::set(const QByteArray& path, const CannedReply& reply) {
    QMutexLocker lock(&mutex_);
    replies_.insert(path, reply);
}

QString LoopbackHttpServer::url(const QByteArray& path_and_query) const {
    return QStringLiteral("http://127.0.0.1:%1").arg(port_) + QString::fromUtf8(path_and_query);
}

std::vector<SeenRequest> LoopbackHttpServer::requests() const {
    QMutexLocker lock(&mutex_);
    return seen_;
}

// Returns a copy, so the caller can go on using the reply after the lock is released.
std::optional<CannedReply> LoopbackHttpServer::reply_for(const QByteArray& path) const {
    QMutexLocker lock(&mutex_);
    const auto it = replies_.constFind(path);
    if (it == replies_.constEnd()) {
        return std::nullopt;
    }
    return *it;
}

void LoopbackHttpServer::record(const SeenRequest& r) {
    QMutexLocker lock(&mutex_);
    seen_.push_back(r);
}

void LoopbackHttpServer::run() {
    // Created inside run() so that the server and its sockets belong to this thread and its event
    // loop. Port 0 lets the system choose a free one.
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, 0)) {
        // Needed on failure too, or the constructor would wait forever; it then finds the port
        // still 0 and throws.
        started_.release();
        return;
    }
    port_ = server.serverPort();
    started_.release();

    // The server is the context object, not this: the QThread object belongs to the thread that
    // created it, and the slot would be queued there.
    QObject::connect(&server, &QTcpServer::newConnection, &server, [this, &server] {
        while (QTcpSocket* socket = server.nextPendingConnection()) {
            auto* conn = new Connection;
            QObject::connect(socket, &QObject::destroyed, [conn] { delete conn; });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, conn] {
                if (conn->answered) {
                    socket->readAll();
                    return;
                }
                conn->received.append(socket->readAll());
                // Nothing is answered until the blank line that ends the head has arrived. A
                // request body is not waited for.
                const qsizetype end = conn->received.indexOf("\r\n\r\n");
                if (end < 0) {
                    return;
                }
                conn->answered = true;
                // For "GET /a?x=1 HTTP/1.1" the method is "GET", the target "/a?x=1" and the
                // lookup path "/a". value() yields an empty string where a part is absent, so a
                // malformed line does not go out of range.
                const QList<QByteArray> lines = conn->received.left(end).split('\n');
                const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
                SeenRequest seen{first.value(0), first.value(1), {}};
                for (const QByteArray& line : lines.mid(1)) {
                    const qsizetype colon = line.indexOf(':');
                    if (colon > 0 && line.left(colon).trimmed().toLower() == "user-agent") {
                        seen.user_agent = line.mid(colon + 1).trimmed();
                    }
                }
                // Recorded before the stall check, so a request left without an answer still shows
                // up in requests().
                record(seen);

                const QByteArray path = seen.target.split('?').value(0);
                CannedReply reply = reply_for(path).value_or(CannedReply{
                    404, "not found", "text/plain", true, std::nullopt, false, 0, false});
                if (reply.stall) {
                    return;
                }
                QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' +
                                  reason_phrase(reply.status) + "\r\n";
                head += "Content-Type: " + reply.content_type + "\r\n";
                if (reply.send_content_length) {
                    // Announces the full body even if cut_after shortens it: a 10-byte body cut
                    // after 4 promises 10 and sends 4, which the client sees as a broken transfer.
                    head += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
                }
                head += "Connection: close\r\n\r\n";
                socket->write(head);
                if (reply.drip_ms > 0) {
                    // A slow server: a byte at a time, for as long as the client listens.
                    auto* drip = new QTimer(socket);
                    auto sent = std::make_shared<qsizetype>(0);
                    QObject::connect(drip, &QTimer::timeout, socket, [socket, drip, sent, reply] {
                        // With the body "abc" and a 10 ms drip, the bytes go out at about 10, 20
                        // and 30 ms, and the fourth tick closes the connection, or sends an "x" if
                        // the reply is endless.
                        if (*sent < reply.body.size()) {
                            socket->write(reply.body.mid(*sent, 1));
                        } else if (reply.endless) {
                            socket->write("x");
                        } else {
                            drip->stop();
                            socket->disconnectFromHost();
                            return;
                        }
                        ++*sent;
                    });
                    drip->start(reply.drip_ms);
                    return;
                }
                socket->write(reply.cut_after ? reply.body.left(*reply.cut_after) : reply.body);
                // Closes only after the pending bytes are written, so the body just queued is not
                // lost.
                socket->disconnectFromHost();
            });
        }
    });
    exec();
}

// Binds a port chosen by the system to learn a free number, then closes it, so a client that
// connects there finds no listener of this process.
quint16 closed_loopback_port() {
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0)) {
        throw std::runtime_error("no free loopback port");
    }
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

}  // namespace torvix::test
