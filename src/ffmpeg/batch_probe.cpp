#include "ffmpeg/batch_probe.h"

#include "ffmpeg/batch_output.h"
#include "ffmpeg/encode_runner.h"
#include "ffmpeg/log_category.h"
#include "ffmpeg/media_info_parser.h"
#include "ffmpeg/output_lines.h"
#include "platform/child_process.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <algorithm>
#include <exception>
#include <optional>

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
    // Records given without ffmpeg's word on the file (no ffmpeg, or a file past its deadline):
    // from `unsure_from` to `described`.
    qsizetype unsure_from = -1;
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
        end.unsure_from = 0;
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
            end.unsure_from = failed;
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

namespace {

// Runs of ffmpeg over `paths` until every file is described.
bool probe_runs(const QStringList& paths, const QString& ffmpeg,
                const std::function<void(BatchRecords&&)>& deliver, const std::atomic<bool>* cancel,
                int deadline_ms, std::vector<bool>* unsure = nullptr) {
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
        if (unsure != nullptr && end.unsure_from >= 0) {
            for (qsizetype i = end.unsure_from; i < end.described; ++i) {
                (*unsure)[static_cast<size_t>(next + i)] = true;
            }
        }
        next += std::max<qsizetype>(end.described, 1);
    }
    return true;
}

// Files whose record is known once one of their kind has been probed: ffmpeg reads nothing from
// them, so what it says depends only on why (no such file, an empty file, no right to read it)
// and on the extension it guesses the format from (an empty ".m4v" opens as a stream without a
// size, an empty ".mp4" does not open at all). The key of such a file, or an empty string for a
// file that has to be probed itself. A name ffmpeg might read as a protocol or a pattern is
// always probed itself.
QString nothing_to_read_key(const QString& path) {
    const qsizetype colon = path.indexOf(QLatin1Char(':'));
    if ((colon >= 0 && colon != 1) || path.contains(QLatin1Char('%'))) {
        return {};
    }
    const QFileInfo info(path);
    QString why;
    if (!info.exists() && !info.isSymLink()) {
        why = QStringLiteral("missing");
    } else if (!info.isFile()) {
        return {};  // a folder, a pipe, a device: what it holds is not known here
    } else if (!info.isReadable()) {
        why = QStringLiteral("unreadable");
    } else if (info.size() == 0) {
        why = QStringLiteral("empty");
    } else {
        return {};
    }
    return why + u'.' + info.suffix().toLower();
}

// What ffmpeg said of each kind of file with nothing to read, per ffmpeg executable (its path,
// size and time, so a replaced one is asked again): every later batch takes it from here.
struct KnownKinds {
    QMutex lock;
    QHash<QString, MediaInfo> records;
};

KnownKinds& known_kinds() {
    static KnownKinds kinds;
    return kinds;
}

QString tool_key(const QString& ffmpeg) {
    const QFileInfo info(ffmpeg);
    return ffmpeg + u'|' + QString::number(info.size()) + u'|' +
           QString::number(info.lastModified().toMSecsSinceEpoch()) + u'|';
}

}  // namespace

void forget_known_kinds() {
    KnownKinds& kinds = known_kinds();
    const QMutexLocker guard(&kinds.lock);
    kinds.records.clear();
}

bool probe_media_batch(const QStringList& paths, const QString& ffmpeg,
                       const std::function<void(BatchRecords&&)>& deliver,
                       const std::atomic<bool>* cancel, int deadline_ms) {
    // Each file ffmpeg cannot open ends its run: a folder of empty or missing files would take
    // one ffmpeg per file. One of each kind is probed; the others of its kind take its record.
    const QString tool = tool_key(ffmpeg);
    QStringList probed;
    std::vector<qsizetype> probed_index;  // the index in `paths` of each file in `probed`
    std::vector<qsizetype> same_as(static_cast<size_t>(paths.size()), -1);
    std::vector<std::optional<MediaInfo>> known(static_cast<size_t>(paths.size()));
    std::vector<QString> kind_of(static_cast<size_t>(paths.size()));
    QHash<QString, qsizetype> first_of_kind;
    {
        KnownKinds& kinds = known_kinds();
        const QMutexLocker guard(&kinds.lock);
        for (qsizetype i = 0; i < paths.size(); ++i) {
            if (const QString key = nothing_to_read_key(paths[i]); !key.isEmpty()) {
                if (const auto it = kinds.records.constFind(tool + key);
                    it != kinds.records.constEnd()) {
                    known[static_cast<size_t>(i)] = *it;
                    continue;
                }
                if (const auto it = first_of_kind.constFind(key); it != first_of_kind.constEnd()) {
                    same_as[static_cast<size_t>(i)] = *it;
                    continue;
                }
                first_of_kind.insert(key, i);
                kind_of[static_cast<size_t>(i)] = key;
            }
            probed << paths[i];
            probed_index.push_back(i);
        }
    }
    if (probed.size() == paths.size() && first_of_kind.isEmpty()) {
        return probe_runs(paths, ffmpeg, deliver, cancel, deadline_ms);
    }
    // Records leave in the order of `paths`: a file of a kind already probed follows as soon as
    // every file before it is out, which its first of kind is.
    qsizetype next = 0;
    const auto pass_on = [&](BatchRecords&& records) {
        for (auto& [index, info] : records) {
            known[static_cast<size_t>(probed_index[static_cast<size_t>(index)])] = std::move(info);
        }
        BatchRecords out;
        while (next < paths.size()) {
            const qsizetype first = same_as[static_cast<size_t>(next)];
            auto& slot = known[static_cast<size_t>(next)];
            if (first >= 0) {
                slot = known[static_cast<size_t>(first)];
            }
            if (!slot) {
                break;
            }
            out.emplace_back(next, *slot);
            ++next;
        }
        if (!out.empty()) {
            deliver(std::move(out));
        }
    };
    std::vector<bool> unsure(static_cast<size_t>(probed.size()), false);
    if (!probed.isEmpty() && !probe_runs(probed, ffmpeg, pass_on, cancel, deadline_ms, &unsure)) {
        return false;
    }
    pass_on({});  // the files whose kind was known before any run
    // Kept for later batches: what ffmpeg itself said of each kind (not a deadline's guess).
    KnownKinds& kinds = known_kinds();
    const QMutexLocker guard(&kinds.lock);
    for (size_t k = 0; k < probed_index.size(); ++k) {
        const auto i = static_cast<size_t>(probed_index[k]);
        if (!kind_of[i].isEmpty() && !unsure[k] && known[i]) {
            kinds.records.insert(tool + kind_of[i], *known[i]);
        }
    }
    return true;
}

}  // namespace torvix
