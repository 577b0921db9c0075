#include "queue/task.h"

namespace torvix {

namespace {

Json text_or_null(const std::optional<QString>& v) {
    return v ? Json(v->toStdString()) : Json(nullptr);
}

const QString LOG_CUT_MARK = QStringLiteral("…（更早的输出已省略）");

}  // namespace

void append_log(Task& t, const QString& line) {
    t.log.append(line);
    if (t.log.size() > TASK_LOG_LINES) {
        if (t.log.first() != LOG_CUT_MARK) {
            t.log.first() = LOG_CUT_MARK;
        }
        t.log.removeAt(1);
    }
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
    j["error"] = text_or_null(t.error);
    j["requeued"] = t.requeued;
    Json log = Json::array();
    for (const QString& line : t.log) {
        log.push_back(line.toStdString());
    }
    j["log"] = std::move(log);
    if (t.run_index) {
        j["run_index"] = *t.run_index;
    }
    return j;
}

}  // namespace torvix
