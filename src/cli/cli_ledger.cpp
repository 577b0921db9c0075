/*
 * Connects a command-line run to the ledger, so that files already dealt with are skipped and each
 * start and result is written down. keep_ledger installs an intake filter that consults the
 * ledger, then listens for started and finished files and turns each task into a record. The small
 * functions before it derive the writer name, the folder and the shard's inputs from the request.
 * A failed ledger write is reported on stderr and does not stop the run.
 */
#include "cli/cli_ledger.h"

#include "cli/cli_run.h"
#include "core/failure.h"
#include "queue/task.h"
#include "watch/file_list.h"

#include <QFileInfo>

namespace torvix {

// Watching wins over a shard when both are set; shard index 2 of count 5 gives "shard-2-of-5".
QString ledger_writer(const CliRequest& request) {
    if (!request.watch.isEmpty()) {
        return QStringLiteral("watch");
    }
    if (request.shard) {
        return QStringLiteral("shard-%1-of-%2").arg(request.shard->index).arg(request.shard->count);
    }
    return QStringLiteral("list");
}

QString ledger_folder(const CliRequest& request) {
    return request.ledger_dir.isEmpty() ? ledger_dir() : request.ledger_dir;
}

LedgerRecord started_record(const Task& t) {
    return LedgerRecord{t.input_path,          t.source_size,
                        t.source_mtime,        t.output_path.value_or(QString()),
                        LedgerResult::Started, {}};
}

QStringList inputs_of_shard(const CliRequest& request) {
    return request.shard ? take_shard(request.inputs, *request.shard) : request.inputs;
}

// A task neither completed nor failed gives no record, so nothing is written for it here.
std::optional<LedgerRecord> ledger_record(const Task& t) {
    LedgerRecord r;
    r.path = t.input_path;
    r.size = t.source_size;
    r.mtime_ms = t.source_mtime;
    if (t.status == TaskStatus::Completed) {
        r.result = LedgerResult::Done;
        // With larger_dropped set, the record is still Done but its output stays empty.
        if (!t.larger_dropped) {
            r.output = t.output_path.value_or(QString());
        }
        return r;
    }
    if (t.status == TaskStatus::Failed) {
        r.result = LedgerResult::Failed;
        r.reason = t.failure ? QString::fromUtf8(failure_kind_name(t.failure->kind))
                             : QStringLiteral("unknown");
        return r;
    }
    return std::nullopt;
}

// The lambdas hold ledger and out by reference, so both must outlive their use by the run; the
// shard is copied, so request need not. Call this before files are taken in, or they pass
// unfiltered.
void keep_ledger(CliRun& run, Ledger& ledger, CliOutput& out, const CliRequest& request) {
    const std::optional<Shard> shard = request.shard;
    run.set_intake_filter([&ledger, &out, shard](Task& t) {
        if (shard && !in_shard(t.input_path, *shard)) {
            return false;  // another shard's: not said, each shard would list the others'
        }
        const char* why = nullptr;
        if (ledger.is_output(t.input_path)) {
            // recover is tried only when is_done says no.
            why = "own_output";
        } else if (ledger.is_done(t.input_path, t.source_size, t.source_mtime) ||
                   ledger.recover(t.input_path, t.source_size, t.source_mtime)) {
            why = "done_before";
        }
        if (why == nullptr) {
            return true;
        }
        out.event(
            {{"event", "skipped"}, {"input", u8(t.input_path)}, {"reason", why}},
            QStringLiteral("• %1：已做过 / done before").arg(QFileInfo(t.input_path).fileName()));
        return false;
    });
    QObject::connect(&run, &CliRun::file_started, &run, [&ledger](const Task& t) {
        if (const std::optional<QString> error = ledger.record(started_record(t))) {
            std::fprintf(stderr, "torvix-cli: the ledger cannot be written: %s\n",
                         error->toUtf8().constData());
        }
    });
    QObject::connect(&run, &CliRun::file_finished, &run, [&ledger](const Task& t) {
        if (const std::optional<LedgerRecord> r = ledger_record(t)) {
            if (const std::optional<QString> error = ledger.record(*r)) {
                std::fprintf(stderr, "torvix-cli: the ledger cannot be written: %s\n",
                             error->toUtf8().constData());
            }
        }
    });
}

}  // namespace torvix
