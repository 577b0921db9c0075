#pragma once

#include "core/media_info.h"
#include "core/settings.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace torvix {

// Status values as stored in the task record; the user sees their labels.
inline constexpr const char* STATUS_QUEUED = "Queued";
inline constexpr const char* STATUS_PROBING = "Probing";
inline constexpr const char* STATUS_PAUSED = "Paused";
inline constexpr const char* STATUS_CANCELLED = "Cancelled";
inline constexpr const char* STATUS_ENCODING = "Encoding";
inline constexpr const char* STATUS_FAILED = "Failed";
inline constexpr const char* STATUS_COMPLETED = "Completed";
inline constexpr const char* STATUS_RETRYING = "Retrying";

// The badge label of a status ("排队", "压缩中", ...); the status itself when it is unknown.
QString status_label(const QString& status);
// The rank used when sorting by status; 9 for a status without one ("Retrying", unknown values).
int status_rank(const QString& status);
// The statuses the scheduler takes work from, in order: Queued, Paused, Cancelled.
const QStringList& pending_statuses();
bool is_pending(const QString& status);
inline bool is_encoding(const QString& status) {
    return status == QLatin1String(STATUS_ENCODING);
}

// One file of the task list. Plain data: the GUI thread owns the list's records, and an encode
// worker works on its own copy.
struct Task {
    QString id;
    long long seq = 0;
    QString input_path;
    QString input_name;
    QString rel_dir;
    std::optional<QString> output_path;
    long long source_size = 0;
    std::optional<MediaInfo> media;
    std::optional<long long> output_size;
    QString status = QString::fromLatin1(STATUS_QUEUED);
    double progress = 0.0;
    std::optional<QString> error;
    bool requeued = false;
    QStringList log;
    std::optional<int> run_index;  // absent until the first run numbering
};

// The record with its keys in creation order; absent values are null, except `run_index`,
// which is left out until it has been set.
Settings to_json(const Task& t);

}  // namespace torvix
