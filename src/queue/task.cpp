#include "queue/task.h"

namespace torvix {

namespace {

struct StatusRow {
    const char* status;
    const char* label;
    int rank;
};

// STATUS_CN with the sort ranks; "Retrying" has no rank of its own.
const StatusRow STATUS_TABLE[] = {
    {STATUS_QUEUED, "排队", 0},      {STATUS_PROBING, "探测中", 1},  {STATUS_PAUSED, "已暂停", 2},
    {STATUS_CANCELLED, "已取消", 3}, {STATUS_ENCODING, "压缩中", 4}, {STATUS_FAILED, "失败", 5},
    {STATUS_COMPLETED, "完成", 6},   {STATUS_RETRYING, "重试中", 9},
};

const StatusRow* find_status(const QString& status) {
    for (const StatusRow& row : STATUS_TABLE) {
        if (status == QLatin1String(row.status)) {
            return &row;
        }
    }
    return nullptr;
}

Settings text_or_null(const std::optional<QString>& v) {
    return v ? Settings(v->toStdString()) : Settings(nullptr);
}

}  // namespace

QString status_label(const QString& status) {
    const StatusRow* row = find_status(status);
    return row != nullptr ? QString::fromUtf8(row->label) : status;
}

int status_rank(const QString& status) {
    const StatusRow* row = find_status(status);
    return row != nullptr ? row->rank : 9;
}

const QStringList& pending_statuses() {
    static const QStringList pending = {STATUS_QUEUED, STATUS_PAUSED, STATUS_CANCELLED};
    return pending;
}

bool is_pending(const QString& status) {
    return pending_statuses().contains(status);
}

Settings to_json(const Task& t) {
    Settings j = Settings::object();
    j["id"] = t.id.toStdString();
    j["seq"] = t.seq;
    j["input_path"] = t.input_path.toStdString();
    j["input_name"] = t.input_name.toStdString();
    j["rel_dir"] = t.rel_dir.toStdString();
    j["output_path"] = text_or_null(t.output_path);
    j["source_size"] = t.source_size;
    j["media"] = t.media ? to_json(*t.media) : Settings(nullptr);
    j["output_size"] = t.output_size ? Settings(*t.output_size) : Settings(nullptr);
    j["status"] = t.status.toStdString();
    j["progress"] = t.progress;
    j["error"] = text_or_null(t.error);
    j["requeued"] = t.requeued;
    Settings log = Settings::array();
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
