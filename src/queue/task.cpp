/*
 * Turns a task record into JSON and back, and keeps its free texts within fixed lengths. Reading
 * takes each field on its own: small helpers return nothing for a missing key or a wrong type, and
 * the record then keeps a new one's value, so one damaged field does not cost the whole task. An
 * empty id or input path does. Log lines read back go through append_log, which cuts and counts
 * them as it does new ones, and failures are capped on reading too.
 */
#include "queue/task.h"

#include "ffmpeg/output_lines.h"

#include <QFileInfo>
#include <algorithm>
#include <limits>

namespace torvix {

// A line cut as ffmpeg's output is read, with its "…", stays whole in the log.
static_assert(TASK_LOG_LINE_CHARS > MAX_LINE_BYTES);

namespace {

Json text_or_null(const std::optional<QString>& v) {
    return v ? Json(v->toStdString()) : Json(nullptr);
}

std::optional<QString> text_of(const Json& j, const char* key) {
    if (const auto it = j.find(key); it != j.end() && it->is_string()) {
        return qstr(it->get<std::string>());
    }
    return std::nullopt;
}

std::optional<long long> integer_of(const Json& j, const char* key) {
    if (const auto it = j.find(key); it != j.end() && it->is_number()) {
        return to_integer(*it);
    }
    return std::nullopt;
}

Json cuts_json(const FileCuts& c) {
    Json j = Json::object();
    j["opening"] =
        c.opening ? Json{{"start", c.opening->start}, {"end", c.opening->end}} : Json(nullptr);
    j["ending"] = c.ending ? Json(*c.ending) : Json(nullptr);
    return j;
}

std::optional<double> number_of(const Json& j, const char* key) {
    if (const auto it = j.find(key); it != j.end() && it->is_number()) {
        return to_number(*it);
    }
    return std::nullopt;
}

// An opening needs both its start and its end as numbers; with one missing it is left out, while
// the ending is still read. sane_cuts has the last word on the result.
std::optional<FileCuts> cuts_from_json(const Json& j) {
    if (!j.is_object()) {
        return std::nullopt;
    }
    FileCuts c;
    if (const auto it = j.find("opening"); it != j.end() && it->is_object()) {
        const auto start = number_of(*it, "start");
        const auto end = number_of(*it, "end");
        if (start && end) {
            c.opening = Segment{*start, *end};
        }
    }
    c.ending = number_of(j, "ending");
    return sane_cuts(c);
}

// Where to cut `text` near `at` without splitting a surrogate pair.
qsizetype cut_point(const QString& text, qsizetype at) {
    // With a pair at positions 9 and 10, a cut at 10 would part it, so 9 is returned. The bounds
    // are tested first because at(at - 1) needs a valid index.
    return at > 0 && at < text.size() && text.at(at - 1).isHighSurrogate() ? at - 1 : at;
}

// A log line within TASK_LOG_LINE_CHARS: a longer one keeps its start and "…".
QString capped_line(const QString& line) {
    if (line.size() > TASK_LOG_LINE_CHARS) {
        // One character less than the limit leaves room for the "…": 8191 + 1 = 8192.
        return line.left(cut_point(line, TASK_LOG_LINE_CHARS - 1)) + u'…';
    }
    return line;
}

}  // namespace

namespace {

// Keeps the start and the end of `text` around "…" within `limit` characters.
QString capped_to(const QString& text, qsizetype limit) {
    if (text.size() <= limit) {
        return text;
    }
    // For a limit of 1024, half is 511, and 511 + 1 + 511 makes 1023. The character left over is
    // needed: cut_point may move the tail's start one back, which makes the tail 512. Both limits
    // passed in are even, which is what leaves that spare one.
    const qsizetype half = (limit - 1) / 2;
    const qsizetype head = cut_point(text, half);
    const qsizetype tail = cut_point(text, text.size() - half);
    return text.left(head) + u'…' + text.mid(tail);
}

// Room in a failure's words for the first line of the program's own and a path, so the whole
// message stays within TASK_REASON_CHARS.
constexpr qsizetype FAILURE_PATH_CHARS = 1024;
constexpr qsizetype FAILURE_FIRST_LINE_CHARS = 128;

}  // namespace

Failure capped_failure(Failure f) {
    f.path = capped_to(f.path, FAILURE_PATH_CHARS);
    // 4096 - 1024 - 128 leaves 2944 characters for the words. Capping a failure twice changes
    // nothing, since a text within its limit is returned as it is.
    f.words = capped_to(f.words, TASK_REASON_CHARS - FAILURE_PATH_CHARS - FAILURE_FIRST_LINE_CHARS);
    return f;
}

QString capped_reason(const QString& reason) {
    if (reason.size() <= TASK_REASON_CHARS) {
        return reason;
    }
    const qsizetype half = (TASK_REASON_CHARS - 1) / 2;
    const qsizetype head = cut_point(reason, half);
    const qsizetype tail = cut_point(reason, reason.size() - half);
    return reason.left(head) + u'…' + reason.mid(tail);
}

void append_log(Task& t, const LogEntry& entry) {
    LogEntry kept = entry;
    kept.text = capped_line(entry.text);
    kept.name = capped_line(entry.name);
    kept.other = capped_line(entry.other);
    if (kept.failure) {
        kept.failure = capped_failure(*kept.failure);
    }
    t.log.append(std::move(kept));
    // The list is one over the limit here. The first time, entry 1 of 201 is overwritten by the
    // marker and entry 2 removed, which leaves the marker and entries 3 to 201, 200 in all. After
    // that the marker stays first and each new entry pushes out the one behind it.
    if (t.log.size() > TASK_LOG_LINES) {
        if (t.log.first().kind != LogKind::EarlierDropped) {
            t.log.first() = log_of(LogKind::EarlierDropped);
        }
        t.log.removeAt(1);
    }
}

BatchOptions options_for(const BatchOptions& o, const Task& t) {
    BatchOptions own = o;
    // Assigned even when the task has no cuts, so cuts already set in `o` do not carry over to
    // this file.
    own.encode.own_cuts = t.cuts;
    return own;
}

Json to_json(const Task& t) {
    Json j = Json::object();
    j["id"] = t.id.toStdString();
    j["seq"] = t.seq;
    j["input_path"] = t.input_path.toStdString();
    j["input_name"] = t.input_name.toStdString();
    j["rel_dir"] = t.rel_dir.toStdString();
    j["output_path"] = text_or_null(t.output_path);
    j["source_size"] = t.source_size;
    j["media"] = t.media ? to_json(*t.media) : Json(nullptr);
    j["output_size"] = t.output_size ? Json(*t.output_size) : Json(nullptr);
    j["status"] = status_text(t.status);
    j["progress"] = t.progress;
    j["failure"] = t.failure ? to_json(*t.failure) : Json(nullptr);
    j["requeued"] = t.requeued;
    Json log = Json::array();
    for (const LogEntry& entry : t.log) {
        log.push_back(to_json(entry));
    }
    j["log"] = std::move(log);
    if (t.run_index) {
        j["run_index"] = *t.run_index;
    }
    if (t.cuts) {
        j["cuts"] = cuts_json(*t.cuts);
    }
    return j;
}

std::optional<Task> task_from_json(const Json& j) {
    if (!j.is_object()) {
        return std::nullopt;
    }
    Task t;
    t.id = text_of(j, "id").value_or(QString());
    t.input_path = text_of(j, "input_path").value_or(QString());
    if (t.id.isEmpty() || t.input_path.isEmpty()) {
        return std::nullopt;
    }
    t.seq = std::max(0LL, integer_of(j, "seq").value_or(0));
    t.input_name = text_of(j, "input_name").value_or(QString());
    if (t.input_name.isEmpty()) {
        t.input_name = QFileInfo(t.input_path).fileName();
    }
    t.rel_dir = text_of(j, "rel_dir").value_or(QString());
    if (auto out = text_of(j, "output_path"); out && !out->isEmpty()) {
        t.output_path = std::move(out);
    }
    t.source_size = std::max(0LL, integer_of(j, "source_size").value_or(0));
    if (const auto it = j.find("media"); it != j.end() && it->is_object()) {
        t.media = media_from_json(*it);
    }
    // A negative size is dropped, not raised to 0 as the source's is: 0 would claim that an output
    // was recorded.
    if (const auto size = integer_of(j, "output_size"); size && *size >= 0) {
        t.output_size = size;
    }
    if (const auto text = text_of(j, "status")) {
        t.status = status_from_text(text->toStdString()).value_or(TaskStatus::Queued);
    }
    if (const auto it = j.find("progress"); it != j.end() && it->is_number()) {
        t.progress = std::clamp(to_number(*it).value_or(0.0), 0.0, 1.0);
    }
    // The key's presence decides, not its value: to_json writes null for a task without a failure,
    // and such a record does not go on to look for the older `error` text.
    if (const auto it = j.find("failure"); it != j.end()) {
        if (auto failure = failure_from_json(*it)) {
            t.failure = capped_failure(*failure);
        }
    } else if (const auto error = text_of(j, "error")) {
        // Written before failures were saved as values: the reason in words.
        t.failure = failure_of(FailureKind::Reason, capped_reason(*error));
    }
    if (const auto it = j.find("requeued"); it != j.end() && it->is_boolean()) {
        t.requeued = it->get<bool>();
    }
    if (const auto it = j.find("log"); it != j.end() && it->is_array()) {
        // Older files hold every line as its text, which is shown as it was.
        for (const Json& line : *it) {
            if (auto entry = log_entry_from_json(line)) {
                append_log(t, *entry);
            }
        }
    }
    // A number beyond int, such as 3000000000, is dropped, since the cast would turn it into a
    // different one.
    if (const auto n = integer_of(j, "run_index");
        n && *n >= 0 && *n <= std::numeric_limits<int>::max()) {
        t.run_index = static_cast<int>(*n);
    }
    if (const auto it = j.find("cuts"); it != j.end()) {
        t.cuts = cuts_from_json(*it);
    }
    return t;
}

}  // namespace torvix
