#include "ffmpeg/batch_probe.h"

#include "ffmpeg/batch_output.h"
#include "ffmpeg/encode_runner.h"
#include "ffmpeg/log_category.h"
#include "ffmpeg/media_info_parser.h"
#include "ffmpeg/output_lines.h"
#include "platform/child_process.h"

#include <QDeadlineTimer>
#include <algorithm>
#include <exception>

namespace torvix {

qsizetype quoted_length(const QString& argument) {
    const qsizetype escapes = argument.count(QLatin1Char('"')) + argument.count(QLatin1Char('\\'));
    return argument.size() + escapes + 3;
}

qsizetype batch_size(const QString& ffmpeg, const QStringList& paths, qsizetype from,
                     qsizetype max_files) {
    qsizetype length = quoted_length(ffmpeg) + quoted_length(QStringLiteral("-hide_banner"));
    qsizetype n = 0;
    for (qsizetype i = from; i < paths.size() && n < max_files; ++i, ++n) {
        length += quoted_length(QStringLiteral("-i")) + quoted_length(paths[i]);
        if (n > 0 && length > MAX_BATCH_COMMAND_CHARS) {
            break;
        }
    }
    return std::max<qsizetype>(n, std::min<qsizetype>(1, paths.size() - from));
}

namespace {

// How one run ended.
struct RunEnd {
    qsizetype described = 0;  // files with a record delivered, counted from the first
    bool cancelled = false;
};

// One ffmpeg over `paths`; delivers the records of the files it described and of the file that
// ended it early, with their index offset by `first`.
RunEnd run_batch(const QStringList& paths, qsizetype first, const QString& ffmpeg,
                 const std::function<void(BatchRecords&&)>& deliver,
                 const std::atomic<bool>* cancel, int deadline_ms) {
    RunEnd end;
    const auto send = [&](const QStringList& texts) {
        BatchRecords records;
        for (qsizetype i = end.described; i < texts.size(); ++i) {
            records.emplace_back(first + i, parse_media_info(texts[i]));
        }
        end.described = texts.size();
        if (!records.empty()) {
            deliver(std::move(records));
        }
    };

    QStringList arguments{QStringLiteral("-hide_banner")};
    for (const QString& path : paths) {
        arguments << QStringLiteral("-i") << path;
    }
    auto process = platform::make_child_process();
    process->setProcessChannelMode(QProcess::SeparateChannels);
    process->setStandardInputFile(QProcess::nullDevice());
    if (!platform::start_child(*process, ffmpeg, arguments)) {
        // As a probe of each file alone: no ffmpeg, no record but the empty one.
        qCWarning(log_ffmpeg).noquote()
            << "probe of" << paths.size()
            << "files failed: ffmpeg not started:" << process->errorString();
        platform::kill_child(*process);
        BatchRecords records;
        for (qsizetype i = 0; i < paths.size(); ++i) {
            records.emplace_back(first + i, MediaInfo{});
        }
        end.described = paths.size();
        deliver(std::move(records));
        return end;
    }

    // Each file has the deadline of a probe of its own, counted from the moment the previous
    // one's description started (ffmpeg prints it once the file is read), so a long batch of
    // healthy files never runs out of time.
    QDeadlineTimer deadline(deadline_ms);
    QByteArray err;
    qsizetype started = 0;
    bool stuck = false;
    while (!process->waitForFinished(READ_WAIT_MS)) {
        if (cancel != nullptr && cancel->load()) {
            platform::kill_child(*process, KILL_WAIT_MS);
            end.cancelled = true;
            return end;
        }
        const QByteArray more = process->readAllStandardError();
        process->readAllStandardOutput();
        if (!more.isEmpty()) {
            err += more;
            const BatchOutput out = split_batch_output(decode_utf8_lossy(err), paths, false);
            send(out.texts);
            if (out.started > started) {
                started = out.started;
                deadline.setRemainingTime(deadline_ms);
            }
        }
        if (process->state() == QProcess::NotRunning) {
            break;
        }
        if (deadline.hasExpired()) {
            err += process->readAllStandardError();
            platform::kill_child(*process, KILL_WAIT_MS);
            stuck = true;
            break;
        }
    }
    if (!stuck) {
        err += process->readAllStandardError();
        process->close();
    }
    if (cancel != nullptr && cancel->load()) {
        end.cancelled = true;
        return end;
    }

    // A file is only ever stuck while it is opened, before its description starts: every
    // description printed so far is whole.
    const BatchOutput out = split_batch_output(decode_utf8_lossy(err), paths, true);
    send(out.texts);
    if (end.described < paths.size()) {
        const qsizetype failed = end.described;
        MediaInfo info;
        if (stuck) {
            qCWarning(log_ffmpeg).noquote() << "probe of" << paths[failed] << "failed:"
                                            << QStringLiteral("no description within %1 s")
                                                   .arg(deadline_ms / 1000.0, 0, 'g', 3);
        } else {
            // What ffmpeg said about the file it could not open, as it says it to a probe of it.
            info = parse_media_info(out.rest);
        }
        end.described = failed + 1;
        deliver(BatchRecords{{first + failed, info}});
    }
    return end;
}

}  // namespace

bool probe_media_batch(const QStringList& paths, const QString& ffmpeg,
                       const std::function<void(BatchRecords&&)>& deliver,
                       const std::atomic<bool>* cancel, int deadline_ms) {
    qsizetype next = 0;
    while (next < paths.size()) {
        if (cancel != nullptr && cancel->load()) {
            return false;
        }
        const qsizetype n = batch_size(ffmpeg, paths, next);
        const RunEnd end =
            run_batch(paths.mid(next, n), next, ffmpeg, deliver, cancel, deadline_ms);
        if (end.cancelled) {
            return false;
        }
        next += std::max<qsizetype>(end.described, 1);
    }
    return true;
}

}  // namespace torvix
