#include "cli/cli_watch.h"

#include "cli/cli_ledger.h"
#include "cli/cli_run.h"
#include "core/app_paths.h"
#include "core/normal_path.h"
#include "ffmpeg/ffmpeg_error.h"
#include "ffmpeg/ffmpeg_locate.h"
#include "queue/task.h"
#include "table/failure_text.h"
#include "watch/watch_session.h"

#include <QDir>
#include <QTimer>
#include <cmath>

namespace torvix {

namespace {

int to_ms(double seconds) {
    return static_cast<int>(std::lround(seconds * 1000.0));
}

}  // namespace

CliWatch::CliWatch(CliRequest request, CliOutput& output, QObject* parent)
    : QObject(parent),
      request_(std::move(request)),
      out_(output),
      ledger_(ledger_folder(request_), ledger_writer(request_)) {
    WatchOptions o;
    o.settle_ms = to_ms(request_.settle_seconds);
    // Files not yet settled are looked at a few times within the settle time.
    o.poll_ms = std::clamp(to_ms(request_.settle_seconds) / 4, 50, 1000);
    o.rescan_ms = to_ms(request_.rescan_seconds);
    // With change notices a rescan only catches what they missed (a notice lost, a watch the
    // system refused): less often.
    o.safety_rescan_ms = o.rescan_ms * 6;
    // What the program writes itself is never read as a source.
    o.excluded_dirs = {contents_dir(), ledger_folder(request_)};
    if (!request_.options.output_to_source) {
        o.excluded_dirs.append(resolve_output_dir(request_.options));
    }
    session_ = new WatchSession(request_.watch, ledger_, o, steady_clock_ms(), this);
    connect(session_, &WatchSession::wanted, this, &CliWatch::on_wanted);
    connect(session_, &WatchSession::done_before, this, [this](const WatchedFile& f) {
        out_.event({{"event", "skipped"}, {"input", u8(f.path)}, {"reason", "done_before"}});
    });
    FolderWatcher& w = session_->watcher();
    connect(&w, &FolderWatcher::growing, this, [this](const WatchedFile& f) {
        out_.event({{"event", "settling"},
                    {"input", u8(f.path)},
                    {"size", f.size},
                    {"mtime", f.mtime_ms}});
    });
    connect(&w, &FolderWatcher::folder_lost, this, [this] {
        out_.event({{"event", "folder_lost"}, {"folder", u8(request_.watch)}},
                   QStringLiteral("监视的文件夹不见了，等它回来 / the watched folder is gone; "
                                  "waiting for it: ") +
                       QDir::toNativeSeparators(request_.watch));
    });
    connect(&w, &FolderWatcher::folder_back, this, [this] {
        out_.event({{"event", "folder_back"}, {"folder", u8(request_.watch)}},
                   QStringLiteral("监视的文件夹回来了 / the watched folder is back: ") +
                       QDir::toNativeSeparators(request_.watch));
    });
}

CliWatch::~CliWatch() {
    delete run_;
    run_ = nullptr;
}

void CliWatch::start() {
    // Without ffmpeg every batch would fail: the watch does not begin.
    try {
        find_ffmpeg();
    } catch (const FfmpegError&) {
        const QString why = ffmpeg_missing_message(ffmpeg_candidates(app_dir()));
        out_.event({{"event", "error"}, {"kind", "no_ffmpeg"}, {"reason", u8(why)}}, why);
        end(EXIT_SOME_FAILED);
        return;
    }
    session_->start();
    out_.event({{"event", "watching"},
                {"folder", u8(request_.watch)},
                {"notifications", session_->watcher().notifying()},
                {"ledger", u8(ledger_.file_path())}},
               QStringLiteral("监视 / watching %1（Ctrl+C 结束 / to stop）")
                   .arg(QDir::toNativeSeparators(request_.watch)));
}

void CliWatch::on_wanted(const WatchedFile& f) {
    waiting_.push_back(f);
    if (run_ == nullptr && !stopping_) {
        // The files that settle in the same look go in one batch.
        QTimer::singleShot(0, this, &CliWatch::next_batch);
    }
}

void CliWatch::next_batch() {
    if (run_ != nullptr || stopping_ || waiting_.empty()) {
        return;
    }
    CliRequest batch = request_;
    batch.watch.clear();
    batch.inputs.clear();
    in_batch_.clear();
    for (const WatchedFile& f : waiting_) {
        batch.inputs.append(f.path);
        in_batch_.insert(normal_path(f.path), f);
    }
    waiting_.clear();
    run_ = new CliRun(batch, out_);
    run_->set_intake_filter([this](Task& t) {
        const auto it = in_batch_.constFind(normal_path(t.input_path));
        if (it == in_batch_.constEnd()) {
            return false;
        }
        // As the folder walk would have named it, so that --keep-structure keeps the folders.
        t.rel_dir = it->rel_dir;
        return true;
    });
    connect(run_, &CliRun::file_started, this, [this](const Task& t) {
        const auto it = in_batch_.constFind(normal_path(t.input_path));
        if (it != in_batch_.constEnd()) {
            session_->started(*it, t.output_path.value_or(QString()));
        }
    });
    connect(run_, &CliRun::file_finished, this, &CliWatch::on_file_finished);
    connect(run_, &CliRun::finished, this, &CliWatch::on_batch_finished, Qt::QueuedConnection);
    run_->start();
}

void CliWatch::on_file_finished(const Task& t) {
    const auto it = in_batch_.constFind(normal_path(t.input_path));
    const std::optional<LedgerRecord> r = ledger_record(t);
    if (it == in_batch_.constEnd() || !r) {
        return;
    }
    // The size and time the file settled at, so that a version written since is done again.
    session_->finished(*it, r->output, r->result == LedgerResult::Done, r->reason);
}

void CliWatch::on_batch_finished(int status) {
    delete run_;
    run_ = nullptr;
    in_batch_.clear();
    if (stopping_ || status == EXIT_INTERRUPTED) {
        end(EXIT_INTERRUPTED);
        return;
    }
    if (status == EXIT_BAD_ARGUMENTS) {
        // The options cannot make anything (--no-compress without a cut): so for every batch.
        end(status);
        return;
    }
    next_batch();
}

void CliWatch::interrupt(int count) {
    stopping_ = true;
    if (run_ != nullptr) {
        run_->interrupt(count);
        return;
    }
    end(EXIT_INTERRUPTED);
}

void CliWatch::end(int status) {
    if (ended_) {
        return;
    }
    ended_ = true;
    emit finished(status);
}

}  // namespace torvix
