/*
 * Runs one GET to its end on the calling thread and hands the body to a sink in pieces. Signals
 * from the reply and three timers arrive inside a local event loop, where lambdas share a few
 * flags: drain() moves bytes and enforces the size limit, while stop() aborts the transfer. The
 * end of the reply quits the loop, and the flags, the reply's error, the status and the byte count
 * are then turned into one result. http_get() uses the same path with a sink that collects the
 * pieces.
 */
#include "update/http_get.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <memory>

namespace torvix {

namespace {

constexpr qint64 READ_PIECE = 262144;
// What the reply may hold unread: the body streams through instead of piling up in memory.
constexpr qint64 READ_BUFFER = 4 * READ_PIECE;
constexpr int CANCEL_POLL_MS = 100;

Failure status_failure(int status) {
    Failure f = failure_of(FailureKind::HttpStatus);
    f.exit_code = status;
    return f;
}

Failure failure_kind(QNetworkReply::NetworkError error, int status) {
    // The status goes first because Qt also sets an error for such replies: a 404 becomes
    // HttpStatus with 404 as its code, not a network failure. A status of 0 or below 400 leaves
    // the decision to the error.
    if (status >= 400) {
        return status_failure(status);
    }
    switch (error) {
        case QNetworkReply::TimeoutError:
            return failure_of(FailureKind::TransferTimeout);
        case QNetworkReply::ConnectionRefusedError:
        case QNetworkReply::RemoteHostClosedError:
        case QNetworkReply::HostNotFoundError:
        case QNetworkReply::TemporaryNetworkFailureError:
        case QNetworkReply::NetworkSessionFailedError:
        case QNetworkReply::UnknownNetworkError:
        case QNetworkReply::ProxyConnectionRefusedError:
        case QNetworkReply::ProxyConnectionClosedError:
        case QNetworkReply::ProxyNotFoundError:
        case QNetworkReply::ProxyTimeoutError:
        case QNetworkReply::ProxyAuthenticationRequiredError:
            return failure_of(FailureKind::ConnectionFailed);
        case QNetworkReply::SslHandshakeFailedError:
            return failure_of(FailureKind::TlsFailed);
        case QNetworkReply::TooManyRedirectsError:
        case QNetworkReply::InsecureRedirectError:
            return failure_of(FailureKind::BadRedirect);
        case QNetworkReply::ProtocolUnknownError:
        case QNetworkReply::ProtocolInvalidOperationError:
        case QNetworkReply::ProtocolFailure:
            return failure_of(FailureKind::ProtocolError);
        default:
            return failure_of(FailureKind::NetworkError);
    }
}

// With a compressed transfer Content-Length counts the compressed bytes, not the ones we read.
bool content_encoded(const QNetworkReply& reply) {
    const QByteArray encoding = reply.rawHeader("Content-Encoding").trimmed().toLower();
    // "identity" means that no coding was applied, so the announced length can still be compared
    // with the bytes read.
    return !encoding.isEmpty() && encoding != "identity";
}

}  // namespace

// The callbacks run on the calling thread from inside the event loop, so a slow sink or keep_going
// also delays the timers.
HttpResult http_get_streamed(const HttpRequest& request, const HttpHeadersSeen& on_headers,
                             const HttpSink& sink) {
    HttpResult result;
    const QString scheme = request.url.scheme().toLower();
    if (!request.url.isValid() || request.url.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        result.failure = failure_of(FailureKind::BadUrl);
        return result;
    }

    // Made here, so it belongs to the calling thread and its local event loop.
    QNetworkAccessManager manager;
    QNetworkRequest req(request.url);
    req.setHeader(QNetworkRequest::UserAgentHeader, request.user_agent);
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                     QNetworkRequest::NoLessSafeRedirectPolicy);
    // The reply is declared after the manager, its parent, and so is destroyed before it; the
    // other order would delete the reply twice.
    std::unique_ptr<QNetworkReply> reply(manager.get(req));
    // Once 1048576 bytes wait unread, Qt stops taking more from the connection until drain() reads
    // some, so a slow sink slows the download.
    reply->setReadBufferSize(READ_BUFFER);

    QEventLoop loop;
    QTimer idle;
    idle.setSingleShot(true);
    idle.setInterval(request.timeout);
    QTimer deadline;
    deadline.setSingleShot(true);
    QTimer poll;
    poll.setInterval(CANCEL_POLL_MS);

    bool timed_out = false;
    bool stopped = false;
    bool too_large = false;
    bool headers_seen = false;
    int bad_status = 0;
    qint64 received = 0;

    auto status_of = [&] {
        // Without an HTTP status the attribute is invalid and toInt() gives 0, which the final
        // checks rely on.
        return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    };
    // Callers set their flag before this: abort() emits finished(), which quits the loop, and a
    // drain() entered afterwards must see the flag and return.
    auto stop = [&] {
        idle.stop();
        deadline.stop();
        poll.stop();
        reply->abort();
    };
    auto drain = [&] {
        if (stopped || timed_out || too_large) {
            return;
        }
        if (bad_status != 0) {
            reply->readAll();  // an error page: dropped, the reply ends with its own error
            return;
        }
        if (!headers_seen) {
            // Set before the early returns below, so the header step runs once per request. For an
            // empty body it first runs in the drain() after the loop.
            headers_seen = true;
            const int status = status_of();
            // An error status has no package in its body: not a byte of it reaches the sink.
            if (status >= 400) {
                bad_status = status;
                reply->readAll();
                return;
            }
            const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
            result.content_length = length.isValid() ? length.toLongLong() : -1;
            // An absent length is -1 and passes here, leaving the limit to the running count
            // below. With max_body 1000, a length of 1000 is accepted and 1001 refused.
            if (request.max_body >= 0 && result.content_length > request.max_body) {
                too_large = true;
                stop();
                return;
            }
            if (on_headers) {
                on_headers(result.content_length);
            }
        }
        while (reply->bytesAvailable() > 0) {
            const QByteArray piece = reply->read(READ_PIECE);
            received += piece.size();
            // The count is tested before the sink sees the piece. With a limit of 300000 and
            // pieces of 262144 and 50000 bytes, the total reaches 312144, so the sink gets just
            // the first.
            if (request.max_body >= 0 && received > request.max_body) {
                too_large = true;
                stop();
                return;
            }
            // Unlike on_headers and keep_going, the sink is not tested for being empty, so the
            // caller must supply one.
            if (!sink(piece)) {
                stopped = true;
                stop();
                return;
            }
        }
    };

    QObject::connect(&idle, &QTimer::timeout, &loop, [&] {
        timed_out = true;
        stop();
    });
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&] {
        timed_out = true;
        stop();
    });
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (request.keep_going && !request.keep_going()) {
            stopped = true;
            stop();
        }
    });
    // Calling start() on a running timer begins its interval again, so headers and body data both
    // push the idle time-out back. The deadline gets no such restart.
    QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, &loop, [&] { idle.start(); });
    QObject::connect(reply.get(), &QNetworkReply::readyRead, &loop, [&] {
        idle.start();
        drain();
    });
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);

    idle.start();
    if (request.deadline.count() > 0) {
        deadline.start(request.deadline);
    }
    if (request.keep_going) {
        poll.start();
    }
    // A reply that is already finished may have emitted its signal before the connection above
    // existed, and exec() would then wait for a quit that does not come.
    if (!reply->isFinished()) {
        loop.exec();
    }
    idle.stop();
    deadline.stop();
    poll.stop();

    result.status = status_of();
    // The flags are tested before the reply's error because abort() leaves a cancellation error
    // behind, which would otherwise turn a time-out or a cancel into NetworkError.
    if (timed_out) {
        result.failure = failure_of(FailureKind::TransferTimeout);
    } else if (too_large) {
        result.failure = failure_of(FailureKind::TooLarge);
    } else if (stopped) {
        result.cancelled = true;
    } else if (bad_status != 0) {
        result.status = bad_status;
        // bad_status is at least 400, so failure_kind() returns before it looks at the error
        // argument.
        result.failure = failure_kind(QNetworkReply::NoError, bad_status);
    } else if (reply->error() != QNetworkReply::NoError) {
        result.failure = failure_kind(reply->error(), result.status);
    } else {
        drain();  // whatever arrived together with the end of the reply
        // The drain() just above can set these flags itself, so they are tested a second time
        // before the status and length are judged.
        if (too_large) {
            result.failure = failure_of(FailureKind::TooLarge);
        } else if (stopped) {
            result.cancelled = true;
        } else if (bad_status != 0) {
            result.status = bad_status;
            result.failure = failure_kind(QNetworkReply::NoError, bad_status);
        } else if (result.status < 200 || result.status >= 300) {
            // A redirect that could not be followed, or no HTTP status at all.
            result.failure = result.status == 0 ? failure_of(FailureKind::ProtocolError)
                                                : status_failure(result.status);
        } else if (result.content_length >= 0 && !content_encoded(*reply) &&
                   received != result.content_length) {
            // The connection closed before the announced length: Qt does not always say so.
            result.failure = failure_of(FailureKind::TransferIncomplete);
        } else {
            result.ok = true;
        }
    }
    return result;
}

HttpResult http_get(const HttpRequest& request) {
    QByteArray body;
    HttpResult result = http_get_streamed(request, {}, [&body](const QByteArray& piece) {
        body.append(piece);
        return true;
    });
    // After a failure or a cancel the pieces collected so far are dropped, so a partial body does
    // not reach the caller.
    if (result.ok) {
        result.body = std::move(body);
    }
    return result;
}

}  // namespace torvix
