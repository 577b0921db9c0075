#include "ffmpeg/probe.h"

#include "ffmpeg/encode_runner.h"
#include "ffmpeg/ffmpeg_error.h"
#include "ffmpeg/ffmpeg_locate.h"
#include "ffmpeg/log_category.h"
#include "ffmpeg/media_info_parser.h"
#include "ffmpeg/output_lines.h"
#include "platform/child_process.h"

#include <QDeadlineTimer>
#include <exception>

namespace torvix {

QString probe_text(const QString& path, const QString& ffmpeg, const std::atomic<bool>* cancel,
                    int deadline_ms) {
    const QString program = ffmpeg.isEmpty() ? find_ffmpeg() : ffmpeg;
    auto process = platform::make_child_process();
    process->setProcessChannelMode(QProcess::SeparateChannels);
    process->setStandardInputFile(QProcess::nullDevice());
    if (!platform::start_child(*process, program,
                               {QStringLiteral("-hide_banner"), QStringLiteral("-i"), path})) {
        const QString why = process->errorString();
        platform::kill_child(*process);
        throw FfmpegError(failure_of(FailureKind::FfmpegNotStarted, why));
    }
    // ffmpeg stops by itself after describing the input, unless the file never delivers its
    // bytes (a stalled network share). Waiting in short slices keeps the pipes drained for inputs
    // with very long descriptions and lets a cancel and the deadline through.
    const QDeadlineTimer deadline(deadline_ms);
    QByteArray err;
    while (!process->waitForFinished(READ_WAIT_MS)) {
        if (cancel != nullptr && cancel->load()) {
            platform::kill_child(*process, KILL_WAIT_MS);
            return decode_utf8_lossy(err);
        }
        err += process->readAllStandardError();
        process->readAllStandardOutput();
        if (process->state() == QProcess::NotRunning) {
            break;
        }
        if (deadline.hasExpired()) {
            platform::kill_child(*process, KILL_WAIT_MS);
            Failure f = failure_of(FailureKind::ProbeTimeout);
            f.path = path;
            f.expected_seconds = deadline_ms / 1000.0;
            throw FfmpegError(f);
        }
    }
    err += process->readAllStandardError();
    process->close();
    return decode_utf8_lossy(err);
}

MediaInfo probe_media(const QString& path, const QString& ffmpeg, const std::atomic<bool>* cancel,
                      int deadline_ms) {
    try {
        const QString text = probe_text(path, ffmpeg, cancel, deadline_ms);
        if (cancel != nullptr && cancel->load()) {
            return MediaInfo{};  // a part of a description is no description
        }
        return parse_media_info(text);
    } catch (const std::exception& e) {
        // An unreadable file gets no media info; the table keeps estimating from its size.
        qCWarning(log_ffmpeg).noquote() << "probe of" << path << "failed:" << e.what();
        return MediaInfo{};
    } catch (...) {
        // FfmpegError and allocation failures are the expected ones (above); a probe never throws
        // into the pool thread that runs it.
        qCWarning(log_ffmpeg).noquote() << "probe of" << path << "failed: unknown exception";
        return MediaInfo{};
    }
}

double probe_duration(const QString& path, const QString& ffmpeg, const std::atomic<bool>* cancel,
                      int deadline_ms) {
    const QString text = probe_text(path, ffmpeg, cancel, deadline_ms);
    if (cancel != nullptr && cancel->load()) {
        throw Cancelled();
    }
    const auto seconds = parse_duration(text);
    if (!seconds) {
        Failure f = failure_of(FailureKind::NoDuration, text.right(500));
        f.path = path;
        throw FfmpegError(f);
    }
    return *seconds;
}

}  // namespace torvix
