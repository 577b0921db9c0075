#pragma once

#include "core/failure.h"

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <chrono>
#include <functional>
#include <optional>

namespace torvix {

// A blocking HTTP(S) GET on the calling thread: it makes its own QNetworkAccessManager and runs a
// local event loop until the reply ends, so it works on any thread that has no event loop of its
// own. TLS errors are never ignored and no redirect may go from https to http.
struct HttpRequest {
    HttpRequest() = default;
    HttpRequest(QUrl u, QByteArray agent, std::chrono::milliseconds idle)
        : url(std::move(u)), user_agent(std::move(agent)), timeout(idle) {}

    QUrl url;
    QByteArray user_agent;
    // Aborts when nothing arrives for this long (connecting, waiting for headers, between
    // pieces of the body), like a socket read time-out.
    std::chrono::milliseconds timeout{0};
    // Aborts the whole request after this long however steadily bytes arrive (a
    // TransferTimeout); 0: no limit.
    std::chrono::milliseconds deadline{0};
    // A body longer than this is refused (TooLarge), by its announced length before
    // a byte is read or as soon as it grows past it; negative: no limit.
    qint64 max_body = -1;
    // Asked a few times a second; false stops the transfer (`cancelled`).
    std::function<bool()> keep_going;
};

struct HttpResult {
    bool ok = false;
    bool cancelled = false;  // stopped by `keep_going` or the sink: no failure
    // Why it failed otherwise: a transfer kind (BadUrl ... NetworkError; HttpStatus with the
    // status as `exit_code`), with no step: the caller names it.
    std::optional<Failure> failure;
    int status = 0;
    qint64 content_length = -1;  // -1 when the response had no Content-Length
    QByteArray body;             // only from http_get
};

// Receives the body piece by piece; returning false stops the transfer (`cancelled`).
using HttpSink = std::function<bool(const QByteArray& piece)>;
// Called once with the Content-Length (-1 when absent) before the first piece of the body.
using HttpHeadersSeen = std::function<void(qint64 content_length)>;

HttpResult http_get_streamed(const HttpRequest& request, const HttpHeadersSeen& on_headers,
                             const HttpSink& sink);

// The whole body in memory.
HttpResult http_get(const HttpRequest& request);

}  // namespace torvix
