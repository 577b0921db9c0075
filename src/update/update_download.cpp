/*
 * Downloads a package into a file, blocking the calling thread, and returns the outcome as an
 * UpdateResult. Arriving pieces are gathered into `chunk`; a full chunk is written and then
 * reported to the progress callback, and the remainder is written once the transfer has succeeded.
 * The flags `cancelled` and `write_failed` record why the transfer was stopped from this side.
 * After a failure or a cancel the partial file stays where it is, so removing it is up to the
 * caller.
 */
#include "update/http_get.h"
#include "update/log_category.h"
#include "update/update_client.h"

#include <QFile>
#include <algorithm>
#include <exception>

namespace torvix {

namespace {

UpdateResult download_failed(Failure why) {
    // Overwrites the step the failure came with, so transfer errors and file errors both name the
    // download.
    why.step = UpdateStep::Download;
    return {false, false, std::move(why)};
}

UpdateResult download_failed(FailureKind kind) {
    return download_failed(failure_of(kind));
}

UpdateResult download_cancelled() {
    return {false, true, std::nullopt};
}

}  // namespace

UpdateResult download_update(const QString& url, const QString& destination,
                             std::chrono::milliseconds timeout, const QByteArray& user_agent,
                             const DownloadProgress& progress, const std::atomic<bool>* cancel,
                             qint64 max_size, std::chrono::milliseconds deadline) {
    QFile file(destination);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return download_failed(FailureKind::FileNotOpened);
    }

    qint64 total = 0;
    qint64 done = 0;
    QByteArray chunk;
    chunk.reserve(DOWNLOAD_CHUNK);
    bool cancelled = false;
    bool write_failed = false;

    // Writes one chunk and reports it; false stops the transfer.
    auto flush = [&]() -> bool {
        if (chunk.isEmpty()) {
            // Nothing gathered is a success without a report. This happens at the final flush when
            // the body is an exact multiple of DOWNLOAD_CHUNK.
            return true;
        }
        if (file.write(chunk) != chunk.size()) {
            write_failed = true;
            return false;
        }
        done += chunk.size();
        chunk.clear();
        if (progress) {
            try {
                if (!progress(done, total)) {
                    cancelled = true;
                    return false;
                }
            } catch (const std::exception& e) {
                // A failing callback must not end the download; only a cancel does.
                qCWarning(log_update) << "download progress not reported:" << e.what();
            } catch (...) {
                // `progress` is the caller's callback and may throw anything; only a cancel ends
                // the download.
                qCWarning(log_update) << "download progress not reported: unknown exception";
            }
        }
        return true;
    };

    HttpRequest request{QUrl(url), user_agent, timeout};
    request.deadline = deadline;
    request.max_body = max_size > 0 ? max_size : PACKAGE_CEILING;
    if (cancel != nullptr) {
        // Holds the bare pointer, so the flag must outlive this call.
        request.keep_going = [cancel] { return !cancel->load(); };
    }
    const HttpResult reply = http_get_streamed(
        request, [&](qint64 length) { total = length > 0 ? length : 0; },
        [&](const QByteArray& piece) {
            qsizetype at = 0;
            while (at < piece.size()) {
                // Takes no more than still fits, so a chunk never exceeds DOWNLOAD_CHUNK. With
                // 262000 bytes gathered and a piece of 1000, 144 complete the chunk and the other
                // 856 start the next one.
                const qsizetype take =
                    std::min<qsizetype>(DOWNLOAD_CHUNK - chunk.size(), piece.size() - at);
                chunk.append(piece.constData() + at, take);
                at += take;
                if (chunk.size() == DOWNLOAD_CHUNK && !flush()) {
                    return false;
                }
            }
            return true;
        });

    // The flags are read before reply.ok: a stop requested from this side also ends the transfer,
    // and would otherwise be told as a network failure.
    if (cancelled || reply.cancelled) {
        return download_cancelled();
    }
    if (write_failed) {
        return download_failed(FailureKind::FileNotWritten);
    }
    if (!reply.ok) {
        return download_failed(reply.failure.value_or(failure_of(FailureKind::NetworkError)));
    }
    // The last, partial chunk is reported like the others, so the callback can still cancel here
    // with all bytes written.
    if (!flush()) {
        return cancelled ? download_cancelled() : download_failed(FailureKind::FileNotWritten);
    }
    // QFile buffers its writes, so a full disk may show only at this flush or at the close. Both
    // are checked before success is returned.
    if (!file.flush()) {
        return download_failed(FailureKind::FileNotWritten);
    }
    file.close();
    if (file.error() != QFileDevice::NoError) {
        return download_failed(FailureKind::FileNotWritten);
    }
    return {true, false, std::nullopt};
}

}  // namespace torvix
