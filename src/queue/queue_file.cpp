#include "queue/queue_file.h"

#include "core/normal_path.h"
#include "core/output_paths.h"
#include "core/own_file.h"
#include "core/partial_output.h"
#include "core/settings_store.h"
#include "ffmpeg/failure_reason.h"
#include "queue/intake.h"
#include "queue/log_category.h"
#include "queue/queue_journal.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <algorithm>

namespace torvix {

namespace {

// The statuses of work that a restart cut short: such a row simply waits again.
bool interrupted(TaskStatus s) {
    return s == TaskStatus::Encoding || s == TaskStatus::Probing || s == TaskStatus::Retrying;
}

// Deletes the temporary file a killed encode left, when `listed` is exactly that file: the
// temporary name of the row's planned output, in the temporary shape, and neither the output
// nor the source. Anything else is left alone and logged.
bool remove_listed_partial(const Task& t, const QString& listed) {
    const QFileInfo info(listed);
    const bool expected = t.output_path && !t.output_path->isEmpty() &&
                          normal_path(partial_output_path(*t.output_path)) == normal_path(listed) &&
                          normal_path(*t.output_path) != normal_path(listed);
    const bool is_source =
        normal_path(info.absoluteFilePath()) == normal_path(t.input_path) ||
        (info.exists() && info.canonicalFilePath() == QFileInfo(t.input_path).canonicalFilePath());
    if (!expected || is_source || !is_partial_output_name(info.fileName())) {
        qCWarning(log_queue).noquote()
            << "queue file: not a temporary output, left alone:" << listed;
        return false;
    }
    // A kill in the first pass of a two-pass encode leaves only its statistics.
    const bool logs_removed = remove_pass_logs(listed) > 0;
    if (!info.exists() && !info.isSymLink()) {
        return logs_removed;
    }
    if (!QFile::remove(listed)) {
        qCWarning(log_queue).noquote() << "leftover temporary output not deleted:" << listed;
        return false;
    }
    qCInfo(log_queue).noquote() << "temporary output of an interrupted encode deleted:" << listed;
    return true;
}

// What a row says of its files is read from the disk where the disk has it: a list edited by
// hand, or a file replaced while the program was closed, must not show or encode by figures of
// something else. A source that is no longer the file its media record describes loses the
// record (a waiting row is probed again at start), as does a record too old to list the file's
// streams. A missing file keeps the last known figures.
void refresh_from_disk(Task& t) {
    const QFileInfo source(t.input_path);
    if (source.isFile()) {
        const long long size = source.size();
        const qint64 mtime = source.lastModified().toMSecsSinceEpoch();
        if (size != t.source_size || (t.source_mtime != 0 && mtime != t.source_mtime)) {
            t.media.reset();
        }
        // A record from before the stream list knows one picture and one sound only: encoded
        // by it, a file's other sound tracks and subtitles would be lost, so a row still to be
        // encoded is probed again.
        if (t.media && t.media->streams.empty() && t.status != TaskStatus::Completed) {
            t.media.reset();
        }
        t.source_size = size;
        t.source_mtime = mtime;
    }
    if (t.status == TaskStatus::Completed && !t.larger_dropped && t.output_path) {
        if (const QFileInfo output(*t.output_path); output.isFile()) {
            t.output_size = output.size();
        }
    }
}

void keep_damaged(const QString& path) {
    const QString backup = queue_backup_path(path);
    // QFile::rename() does not overwrite, so an older backup has to go first; only the latest
    // damaged file is kept.
    QFile::remove(backup);
    if (QFile::rename(path, backup)) {
        qCWarning(log_queue).noquote()
            << "queue file unreadable; the list starts empty and the file is kept as" << backup;
    } else {
        qCWarning(log_queue).noquote()
            << "queue file unreadable; the list starts empty; cannot keep it as" << backup;
    }
}

}  // namespace

Json queue_record(const Task& t) {
    Json j = to_json(t);
    Json log = Json::array();
    if (t.status == TaskStatus::Failed) {
        for (qsizetype i = std::max<qsizetype>(0, t.log.size() - FAILURE_OUTPUT_LINES);
             i < t.log.size(); ++i) {
            log.push_back(to_json(t.log[i]));
        }
    }
    j["log"] = std::move(log);
    if (t.larger_dropped) {
        j["larger_dropped"] = true;
    }
    if (t.source_mtime != 0) {
        j["source_mtime"] = t.source_mtime;
    }
    if (t.quality) {
        j["quality"] = to_json(*t.quality);
    }
    const bool writing = t.status == TaskStatus::Encoding || t.status == TaskStatus::Retrying;
    if (writing && t.output_path && !t.output_path->isEmpty()) {
        j["partial_path"] = u8(partial_output_path(*t.output_path));
    }
    return j;
}

std::string queue_document(const std::vector<Task>& tasks, long long seq) {
    // One row a line: a person can read it, and a damaged file shows where.
    std::string text = "{\"version\":" + std::to_string(QUEUE_FILE_VERSION) +
                       ",\"seq\":" + std::to_string(seq) + ",\"tasks\":[";
    for (size_t i = 0; i < tasks.size(); ++i) {
        // The separator goes before each row, so the last one has no trailing comma, which JSON
        // does not allow.
        text += i == 0 ? "\n" : ",\n";
        // Text that is not valid UTF-8 is written with replacement characters rather than
        // making every later save fail.
        text += queue_record(tasks[i]).dump(-1, ' ', /*ensure_ascii=*/false,
                                            Json::error_handler_t::replace);
    }
    text += "\n]}\n";
    return text;
}

bool write_queue_file(const QString& path, const std::string& text) {
    return write_queue_file(path, [&text](QIODevice& file) {
        const qint64 size = static_cast<qint64>(text.size());
        return file.write(text.data(), size) == size;
    });
}

bool write_queue_file(const QString& path, const std::function<bool(QIODevice&)>& write) {
    try {
        if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
            qCWarning(log_queue).noquote() << "queue not saved: cannot make the folder of" << path;
            return false;
        }
        // QSaveFile writes through a link; the link goes first, so the save makes a file here.
        if (!drop_link(path)) {
            qCWarning(log_queue).noquote() << "queue not saved: a link is in its place:" << path;
            return false;
        }
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || !write(file)) {
            qCWarning(log_queue).noquote() << "queue not saved:" << path << file.errorString();
            file.cancelWriting();
            return false;
        }
        if (!file.commit()) {
            qCWarning(log_queue).noquote() << "queue not saved:" << path << file.errorString();
            return false;
        }
        return true;
    } catch (const std::exception& e) {
        qCWarning(log_queue).noquote() << "queue not saved:" << e.what();
        return false;
    }
}

QString queue_backup_path(const QString& path) {
    return path + QStringLiteral(".bad");
}

RestoredQueue restore_queue(const QString& path) {
    RestoredQueue out;
    if (!QFileInfo(path).isFile()) {
        return out;
    }
    try {
        std::optional<Json> doc = parse_json_file(path);
        Json* rows = nullptr;
        std::optional<long long> parsed_generation;
        if (doc && doc->is_object()) {
            if (const auto it = doc->find("tasks"); it != doc->end() && it->is_array()) {
                rows = &*it;
            }
            if (const auto it = doc->find("generation"); it != doc->end()) {
                parsed_generation = to_integer(*it);
            }
        }
        if (rows == nullptr) {
            out.damaged = true;
            keep_damaged(path);
            return out;
        }
        if (const auto it = doc->find("seq"); it != doc->end()) {
            out.seq = std::max(0LL, to_integer(*it).value_or(0));
        }
        // The changes saved since this snapshot was written, from the journal beside it.
        std::vector<Json> listed(std::make_move_iterator(rows->begin()),
                                 std::make_move_iterator(rows->end()));
        doc.reset();
        const JournalReplay replay = replay_journal(queue_journal_path(path),
                                                    parsed_generation.value_or(0), listed, out.seq);
        out.journal_changes = replay.lines_applied;
        out.journal_torn = replay.torn;
        QSet<QString> ids;
        QSet<QString> sources;
        out.tasks.reserve(listed.size());
        for (const Json& row : listed) {
            std::optional<Task> t = task_from_json(row);
            if (!t || ids.contains(t->id)) {
                ++out.rows_dropped;
                continue;
            }
            ids.insert(t->id);
            if (const auto it = row.find("larger_dropped"); it != row.end() && it->is_boolean()) {
                t->larger_dropped = it->get<bool>();
            }
            if (const auto it = row.find("quality"); it != row.end()) {
                t->quality = quality_choice_from_json(*it);
            }
            if (const auto it = row.find("source_mtime"); it != row.end() && it->is_number()) {
                t->source_mtime = std::max(0LL, to_integer(*it).value_or(0));
            }
            if (interrupted(t->status)) {
                const auto partial = row.find("partial_path");
                if (partial != row.end() && partial->is_string() &&
                    remove_listed_partial(*t, qstr(partial->get<std::string>()))) {
                    ++out.partials_removed;
                }
                t->status = TaskStatus::Queued;
                t->progress = 0.0;
            }
            // The list holds a source once, as the intake keeps it; a second row of it (its
            // temporary file gone above) would encode the same file again.
            const QString source = normal_path(t->input_path);
            if (sources.contains(source)) {
                ++out.rows_dropped;
                continue;
            }
            sources.insert(source);
            if (is_pending(t->status)) {
                t->progress = 0.0;  // nothing of it is done yet, whatever the file says
            }
            refresh_from_disk(*t);
            // A record made later must not repeat a number already handed out.
            out.seq = std::max(out.seq, t->seq);
            out.tasks.push_back(std::move(*t));
        }
        if (out.rows_dropped > 0) {
            qCWarning(log_queue) << "queue file:" << out.rows_dropped << "unreadable rows left out";
        }
    } catch (const std::exception& e) {
        qCWarning(log_queue).noquote() << "queue file not read:" << e.what();
        out = RestoredQueue{};
        out.damaged = true;
        keep_damaged(path);
    }
    return out;
}

}  // namespace torvix
