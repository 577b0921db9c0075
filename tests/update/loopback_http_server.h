#pragma once

#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QSemaphore>
#include <QString>
#include <QThread>
#include <optional>
#include <vector>

namespace torvix::test {

// What the server answers for one path.
struct CannedReply {
    int status = 200;
    QByteArray body;
    QByteArray content_type = "application/octet-stream";
    // Without Content-Length the body ends when the server closes the connection.
    bool send_content_length = true;
    // Announces the whole body but closes the connection after this many body bytes.
    std::optional<qsizetype> cut_after;
    // Reads the request and never answers.
    bool stall = false;
    // Sends the body one byte every this many milliseconds (0: all at once); with `endless`,
    // then goes on sending "x" for ever (announce no length for that).
    int drip_ms = 0;
    bool endless = false;
};

struct SeenRequest {
    QByteArray method;
    QByteArray target;  // path and query as sent
    QByteArray user_agent;
};

// A small HTTP/1.1 server on 127.0.0.1 with real sockets, on its own thread, so a blocking client
// on the test's thread talks to it as to a remote service. Unknown paths get 404. Every answer
// closes its connection.
class LoopbackHttpServer : public QThread {
public:
    LoopbackHttpServer();
    ~LoopbackHttpServer() override;

    void set(const QByteArray& path, const CannedReply& reply);
    QString url(const QByteArray& path_and_query) const;
    quint16 port() const { return port_; }
    std::vector<SeenRequest> requests() const;

protected:
    void run() override;

private:
    std::optional<CannedReply> reply_for(const QByteArray& path) const;
    void record(const SeenRequest& r);

    QSemaphore started_;
    mutable QMutex mutex_;
    QHash<QByteArray, CannedReply> replies_;
    std::vector<SeenRequest> seen_;
    quint16 port_ = 0;
};

// A port on 127.0.0.1 where nothing listens (it was free a moment ago).
quint16 closed_loopback_port();

}  // namespace torvix::test
