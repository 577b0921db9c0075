#include "ffmpeg/probe.h"

#include "ffmpeg/failure_reason.h"
#include "ffmpeg/ffmpeg_error.h"
#include "ffmpeg/ffmpeg_locate.h"
#include "ffmpeg/log_category.h"
#include "ffmpeg/media_info_parser.h"
#include "ffmpeg/output_lines.h"
#include "platform/child_process.h"

#include <exception>

namespace torvix {

QString _probe_text(const QString& path, const QString& ffmpeg, const std::atomic<bool>* cancel) {
    const QString program = ffmpeg.isEmpty() ? find_ffmpeg() : ffmpeg;
    auto process = platform::make_child_process();
    process->setProcessChannelMode(QProcess::SeparateChannels);
    process->setStandardInputFile(QProcess::nullDevice());
    if (!platform::start_child(*process, program,
                               {QStringLiteral("-hide_banner"), QStringLiteral("-i"), path})) {
        const QString why = process->errorString();
        platform::kill_child(*process);
        throw FfmpegError(QStringLiteral("无法启动 ffmpeg：") + why);
    }
    // No time limit: ffmpeg stops after describing the input. Waiting in slices keeps the
    // pipes drained for inputs with very long descriptions, and lets a cancel through (a file
    // on a stalled network share must not hold the program's close up).
    QByteArray err;
    while (!process->waitForFinished(100)) {
        if (cancel != nullptr && cancel->load()) {
            platform::kill_child(*process);
            return decode_utf8_lossy(err);
        }
        err += process->readAllStandardError();
        process->readAllStandardOutput();
        if (process->state() == QProcess::NotRunning) {
            break;
        }
    }
    err += process->readAllStandardError();
    process->close();
    return decode_utf8_lossy(err);
}

MediaInfo probe_media(const QString& path, const QString& ffmpeg, const std::atomic<bool>* cancel) {
    try {
        return parse_media_info(_probe_text(path, ffmpeg, cancel));
    } catch (const std::exception& e) {
        // An unreadable file gets no media info; the table keeps estimating from its size.
        qCWarning(log_ffmpeg).noquote() << "probe of" << path << "failed:" << e.what();
        return MediaInfo{};
    } catch (...) {
        qCWarning(log_ffmpeg).noquote() << "probe of" << path << "failed: unknown exception";
        return MediaInfo{};
    }
}

double probe_duration(const QString& path, const QString& ffmpeg) {
    const QString text = _probe_text(path, ffmpeg);
    const auto seconds = _parse_duration(text);
    if (!seconds) {
        throw FfmpegError(QString::fromUtf8(MSG_NO_DURATION) + path + QLatin1Char('\n') +
                          text.right(500));
    }
    return *seconds;
}

}  // namespace torvix
