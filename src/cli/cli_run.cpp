/*
 * Takes one command-line request from its input paths to an exit status. Control moves through
 * phase_: files are read and probed, segments detected if asked, sizes estimated, and then the
 * queue is encoded, or the run stops after the plan on a dry run. The stages share tasks_, and
 * most hand over through signals or zero-delay timers, so code here holds task ids and looks each
 * one up again when a signal arrives. Success, failure and interruption all finish in end(), which
 * acts only once. A filter has to be set before start(), because it is applied as the intake
 * delivers its files.
 */
#include "cli/cli_run.h"

#include "core/app_paths.h"
#include "core/failure.h"
#include "core/natural_sort.h"
#include "core/profiles.h"
#include "core/target_size.h"
#include "detect/print_cache.h"
#include "detect/segment_detector.h"
#include "detect/sure_cuts.h"
#include "ffmpeg/ffmpeg_locate.h"
#include "queue/intake.h"
#include "queue/own_cuts.h"
#include "queue/prober.h"
#include "queue/scheduler.h"
#include "queue/size_measurer.h"
#include "table/engine_text.h"
#include "table/failure_text.h"
#include "table/formatting.h"

#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace torvix {

namespace {

// Progress of one file is reported at most this often in JSON.
constexpr qint64 PROGRESS_EVERY_MS = 500;
// The terminal's live lines are redrawn at most this often.
constexpr int REDRAW_MS = 250;
// A file name in a live line is cut to this many characters, so a line fits a narrow terminal
// (a wrapped line would throw the redraw off).
constexpr qsizetype LIVE_NAME_CHARS = 36;

// A missing value becomes null, so the key stays in the event and scripts see the same set of
// fields every time.
Json optional_number(std::optional<double> v) {
    return v ? Json(*v) : Json(nullptr);
}

// A name over the limit keeps its first 35 characters and gets the ellipsis as the 36th.
QString short_name(const QString& name) {
    return name.size() <= LIVE_NAME_CHARS ? name : name.left(LIVE_NAME_CHARS - 1) + u'…';
}

// Seconds as m:ss, or h:mm:ss from one hour up. Absent, infinite and NaN values are caught first,
// because llround has no defined result for the last two.
QString clock_text(std::optional<double> secs) {
    if (!secs || !std::isfinite(*secs)) {
        return QStringLiteral("--:--");
    }
    // Rounded before the hour test, so 3599.6 becomes 3600 and reads 1:00:00, not 60:00. In the
    // same way 3725.4 gives 3725, which splits into 1, 62 % 60 = 2 and 5: 1:02:05.
    const auto s = static_cast<long long>(std::llround(*secs));
    return s >= 3600 ? QStringLiteral("%1:%2:%3")
                           .arg(s / 3600)
                           .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
                           .arg(s % 60, 2, 10, QLatin1Char('0'))
                     : QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
}

// How a finished task came out, as the JSON names it.
const char* outcome_name(const Task& t) {
    // Completed covers two outcomes: an output that was kept, and one dropped for being larger
    // than its source.
    switch (t.status) {
        case TaskStatus::Completed:
            return t.larger_dropped ? "skipped_larger" : "done";
        case TaskStatus::Failed:
            return "failed";
        case TaskStatus::Cancelled:
            return "cancelled";
        default:
            return "interrupted";
    }
}

// A task in one of these states gets its finished event and counts with its full length in the
// total line; waiting and encoding tasks do not.
bool has_ended(const Task& t) {
    return t.status == TaskStatus::Completed || t.status == TaskStatus::Failed ||
           t.status == TaskStatus::Cancelled;
}

}  // namespace

// Creates the workers and connects their signals; no path is handed to them before start().
CliRun::CliRun(CliRequest request, CliOutput& output, QObject* parent)
    : QObject(parent), request_(std::move(request)), out_(output) {
    intake_ = new Intake(tasks_, run_, request_.options, this);
    prober_ = new Prober(tasks_, this);
    scheduler_ = new Scheduler(tasks_, run_, {}, this);
    scheduler_->set_jobs(request_.jobs);
    connect(intake_, &Intake::probes_wanted, this, &CliRun::on_probes_wanted);
    // Reading is over only when the intake is idle and no probe is open. Either can come last, so
    // this handler and on_media both ask maybe_read().
    connect(intake_, &Intake::idle, this, [this] {
        intake_idle_ = true;
        maybe_read();
    });
    connect(prober_, &Prober::media_changed, this, &CliRun::on_media);
    // What the request took and what it left out (duplicates, other files, own outputs).
    connect(intake_, &Intake::notice, this, [this](const Notice& n) {
        if (n.kind != NoticeKind::IntakeRequest) {
            return;
        }
        const IntakeCounts& c = n.intake;
        // Duplicates and own outputs are not counted as refused. after_reading() relies on this: a
        // run whose files were all refused must fail, while one with nothing left to do succeeds.
        rejected_ += c.non_video + c.irregular + c.unreadable;
        out_.event({{"event", "intake"},
                    {"added", c.added},
                    {"duplicates", c.dup},
                    {"not_video", c.non_video},
                    {"not_regular", c.irregular},
                    {"unreadable", c.unreadable},
                    {"own_outputs", c.own_outputs}},
                   request_message(c));
    });
    connect(scheduler_, &Scheduler::notice, this, &CliRun::on_notice);
    connect(scheduler_, &Scheduler::task_changed, this, &CliRun::on_task_changed);
    connect(scheduler_, &Scheduler::progress_target, this, &CliRun::on_progress);
    connect(scheduler_, &Scheduler::encode_started, this, [this](const QString& id) {
        const Task* t = tasks_.find(id);
        if (t == nullptr) {
            return;
        }
        // All three records are reset, so a file that is started again is timed from its new
        // start, reports its first progress at once and gets a finished event of its own.
        started_[id].start();
        reported_.remove(id);
        ended_.remove(id);
        emit file_started(*t);
        out_.event({{"event", "started"},
                    {"id", u8(id)},
                    {"input", u8(t->input_path)},
                    {"output", t->output_path ? Json(u8(*t->output_path)) : Json(nullptr)}});
        redraw();
    });
    connect(scheduler_, &Scheduler::run_finished, this, [this] {
        // After the scheduler has finished its own end of the run.
        QTimer::singleShot(0, this, [this] {
            end(scheduler_->run_summary().clean() ? EXIT_ALL_DONE : EXIT_SOME_FAILED);
        });
    });
    // In JSON mode there is no timer, which is why start_encoding() and end() test the pointer
    // before using it.
    if (out_.mode() == CliOutput::Mode::Terminal) {
        redraw_timer_ = new QTimer(this);
        redraw_timer_->setInterval(REDRAW_MS);
        connect(redraw_timer_, &QTimer::timeout, this, &CliRun::redraw);
    }
}

CliRun::~CliRun() {
    // Nothing the engine runs may outlive the run: encodes are ended and their files deleted.
    intake_->shutdown();
    prober_->shutdown();
    if (measurer_ != nullptr) {
        measurer_->shutdown();
    }
    // Deleted by hand because QObject deletes its children only after the members of this class
    // are gone, and the detector's handlers use those members.
    delete detector_;
    detector_ = nullptr;
    // Cancelling comes first because shutdown() waits for each encode.
    scheduler_->cancel_all();
    scheduler_->shutdown();
}

// ---- reading the files ------------------------------------------------------------------------

void CliRun::start() {
    // Looked up before any path is taken, since detection and measuring are both handed this
    // program. Without it the run ends here and no file is read.
    const std::optional<QString> ffmpeg = prober_->ensure_ffmpeg();
    if (!ffmpeg) {
        const QString why = ffmpeg_missing_message(ffmpeg_candidates(app_dir()));
        out_.event({{"event", "error"}, {"kind", "no_ffmpeg"}, {"reason", u8(why)}});
        // The event above carries no text, so a terminal would show nothing; the message goes to
        // the standard error there.
        if (out_.mode() == CliOutput::Mode::Terminal) {
            std::fprintf(stderr, "%s\n", why.toUtf8().constData());
        }
        // end() emits finished from the event loop, not from inside this call, so a caller that
        // enters the loop after start() returns still receives it.
        end(EXIT_SOME_FAILED);
        return;
    }
    ffmpeg_ = *ffmpeg;
    for (const QString& path : request_.missing) {
        // Each shard says only its own share, as it encodes only its own.
        if (request_.shard && !in_shard(path, *request_.shard)) {
            continue;
        }
        missing_ << path;
        out_.event(
            {{"event", "missing"}, {"input", u8(path)}},
            QStringLiteral("✗ %1：找不到 / no such file").arg(QDir::toNativeSeparators(path)));
    }
    intake_->add_paths(request_.inputs);
}

// The filter returns true to keep a task and false to leave it out of this run. It is given the
// task itself, not a copy, so it may also change it.
void CliRun::set_intake_filter(std::function<bool(Task& t)> filter) {
    intake_filter_ = std::move(filter);
}

// Applies the filter before anything is probed, so a file that is left out costs no probe. If a, b
// and c are wanted and the filter refuses b, left_out_ grows by one, b is removed from tasks_, and
// a and c go on to the prober.
void CliRun::on_probes_wanted(const std::vector<QString>& wanted) {
    std::vector<QString> ids;
    if (intake_filter_) {
        QSet<QString> out;
        for (const QString& id : wanted) {
            Task* t = tasks_.find(id);
            // An id whose task is already gone is not counted as left out; the loop below passes
            // over it without an event.
            if (t != nullptr && !intake_filter_(*t)) {
                out.insert(id);
            }
        }
        left_out_ += static_cast<int>(out.size());
        if (!out.isEmpty()) {
            // Removed in one pass after the loop, so the list does not change while the filter is
            // still being asked about its tasks.
            tasks_.remove_if([&out](const Task& t) { return out.contains(t.id); });
        }
        for (const QString& id : wanted) {
            if (!out.contains(id)) {
                ids.push_back(id);
            }
        }
    } else {
        ids = wanted;
    }
    for (const QString& id : ids) {
        const Task* t = tasks_.find(id);
        if (t == nullptr) {
            continue;
        }
        // Entered before the probes are queued: on_media() ignores ids that are not in this set,
        // and maybe_read() waits until it is empty.
        probing_.insert(id);
        out_.event({{"event", "added"},
                    {"id", u8(id)},
                    {"input", u8(t->input_path)},
                    {"size", t->source_size}});
    }
    prober_->queue_probes(ids);
}

void CliRun::on_media(const QString& id) {
    // Only the first change after a probe was asked for counts. Later changes to the same file's
    // media bring neither a second event nor another step forward.
    if (!probing_.remove(id)) {
        return;
    }
    if (const Task* t = tasks_.find(id)) {
        // A probe that found nothing is still reported, with the default values of MediaInfo, so
        // each added file that is still in the list gets its probed event.
        const MediaInfo m = t->media.value_or(MediaInfo{});
        out_.event({{"event", "probed"},
                    {"id", u8(id)},
                    {"input", u8(t->input_path)},
                    {"duration", m.duration},
                    {"width", m.width},
                    {"height", m.height},
                    {"video_codec", m.vcodec},
                    {"audio_codec", m.acodec}});
    }
    maybe_read();
}

void CliRun::maybe_read() {
    // read_ is needed besides the phase: the phase is still Reading until the posted call runs,
    // and another signal arriving in between would post it a second time.
    if (phase_ == Phase::Reading && intake_idle_ && probing_.isEmpty() && !interrupted_ && !read_) {
        read_ = true;
        // Out of the prober's own delivery, which the steps after it may stop.
        QTimer::singleShot(0, this, &CliRun::after_reading);
    }
}

void CliRun::after_reading() {
    // An empty list has three meanings, told apart by the counters. With nothing refused or
    // missing, a filter, list file or shard makes it a success; with only missing files it is a
    // failure that the summary explains; anything else is the no_videos error.
    if (tasks_.empty() && rejected_ == 0 && missing_.isEmpty() &&
        (left_out_ > 0 || request_.files_from || request_.shard)) {
        // Every file is another shard's or done already (or the list was empty): nothing
        // is left for this run, which is a success. Files the intake refused are not: they
        // were this run's to do.
        out_.event({{"event", "nothing_to_do"}, {"left_out", left_out_}},
                   QStringLiteral("没有要做的文件（%1 个已做过或属于其他分片）/ nothing to do "
                                  "(%1 done already or in other shards)")
                       .arg(left_out_));
        end(EXIT_ALL_DONE);
        return;
    }
    if (tasks_.empty() && rejected_ == 0 && !missing_.isEmpty()) {
        // Only files that are gone: the summary lists them.
        end(EXIT_SOME_FAILED);
        return;
    }
    // Refused files lead here even when others are missing: one unreadable file sets rejected_ to
    // 1, which makes both tests above fail.
    if (tasks_.empty()) {
        out_.event({{"event", "error"}, {"kind", "no_videos"}},
                   QStringLiteral("没有可压缩的视频 / no video to compress"));
        end(EXIT_SOME_FAILED);
        return;
    }
    // In name order, as the window lists a drop, whatever order the folders were read in.
    // Each key made once: a library of thousands of files sorts in a moment.
    std::vector<std::pair<NaturalKey, Task>> keyed;
    keyed.reserve(static_cast<size_t>(tasks_.size()));
    for (const Task& t : tasks_) {
        keyed.emplace_back(natural_key(t.input_path), t);
    }
    // Only the keys are compared. Tasks with equal keys stay in the order they were read, so the
    // same reading order gives the same list.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<Task> sorted;
    sorted.reserve(keyed.size());
    for (auto& [key, t] : keyed) {
        sorted.push_back(std::move(t));
    }
    // The loops over tasks_ from here on, and so the detection, the estimates and the summary,
    // follow this order.
    tasks_.set_order(std::move(sorted));
    if (request_.detect_segments) {
        detect();
        return;
    }
    measure();
}

// ---- the detection ----------------------------------------------------------------------------

void CliRun::detect() {
    phase_ = Phase::Detecting;
    std::vector<DetectInput> inputs;
    QStringList ids;
    for (const Task& t : tasks_) {
        // The two lists are filled together, so ids[i] names the file of inputs[i]; on_detected()
        // finds its tasks by that position. A file without a known length, or whose cuts may not
        // be changed, goes into neither.
        if (cuts_changeable(t) && t.media && t.media->duration > 0.0) {
            inputs.push_back({t.input_path, t.media->duration});
            ids.append(t.id);
        }
    }
    if (inputs.empty()) {
        measure();
        return;
    }
    // The same fingerprint store as the window's: a season detected there is not decoded again.
    set_print_cache_folder(QDir(contents_dir()).filePath(QStringLiteral("fingerprints")));
    detector_ = new SegmentDetector(ffmpeg_, this);
    connect(detector_, &SegmentDetector::progress, this, [this](int done, int total) {
        out_.event({{"event", "detecting"}, {"done", done}, {"total", total}});
        // Guards the division below. The percentage is whole and rounded down: 3 of 8 gives 37.
        if (total > 0) {
            out_.set_live({QStringLiteral("检测片头片尾 / detecting openings and endings  %1%")
                               .arg(100 * done / total)});
        }
    });
    // ids is captured by value because the findings arrive after detect() has returned.
    connect(
        detector_, &SegmentDetector::finished, this,
        [this, ids](const std::vector<SegmentFinding>& findings) { on_detected(ids, findings); });
    detector_->start(inputs);
}

void CliRun::on_detected(const QStringList& ids, const std::vector<SegmentFinding>& findings) {
    out_.clear_live();
    // An interruption in this phase has already gone through end(); late findings must not start
    // the next stage.
    if (interrupted_) {
        return;
    }
    std::vector<CutsChoice> choices;
    // Stops at the shorter of the two lists, so a result with fewer findings than inputs does not
    // read past its end.
    for (std::size_t i = 0; i < findings.size() && i < static_cast<std::size_t>(ids.size()); ++i) {
        const SegmentFinding& f = findings[i];
        const QString& id = ids[static_cast<int>(i)];
        const FileCuts cuts = sure_cuts(f);
        Json opening = nullptr;
        if (cuts.opening) {
            opening = Json::array({cuts.opening->start, cuts.opening->end});
        }
        // opening and ending hold the cuts that sure_cuts() accepted, while the two _found fields
        // say whether the detector had a finding at all. A script can therefore tell a find that
        // was not cut from no find.
        out_.event(
            {{"event", "segments"},
             {"id", u8(id)},
             {"input", u8(f.path)},
             {"opening", opening},
             {"ending", cuts.ending ? Json(*cuts.ending) : Json(nullptr)},
             {"opening_found", f.opening.has_value()},
             {"ending_found", f.ending.has_value()}},
            cuts.empty()
                ? QString()
                : QStringLiteral("✂ %1：%2%3")
                      .arg(QFileInfo(f.path).fileName(),
                           cuts.opening ? QStringLiteral("片头 %1–%2 s  ")
                                              .arg(cuts.opening->start, 0, 'f', 1)
                                              .arg(cuts.opening->end, 0, 'f', 1)
                                        : QString(),
                           cuts.ending ? QStringLiteral("片尾 %1 s 起").arg(*cuts.ending, 0, 'f', 1)
                                       : QString()));
        if (!cuts.empty()) {
            choices.push_back({id, cuts});
        }
    }
    // Done before measuring, so the estimates and the encode both start from tasks that have their
    // cuts.
    apply_cuts(tasks_, choices, false);
    measure();
}

// ---- the estimates ----------------------------------------------------------------------------

void CliRun::measure() {
    phase_ = Phase::Measuring;
    // measurer_ stays null on this path, and after_measuring() then works from an empty set of
    // estimates.
    if (!request_.measure) {
        after_measuring();
        return;
    }
    measurer_ = new SizeMeasurer(
        tasks_, request_.options, run_, measure_estimate, [this] { return std::optional(ffmpeg_); },
        this);
    // Nobody is waiting on the window: the samples run at the normal priority.
    measurer_->set_priority(QThread::NormalPriority);
    connect(
        measurer_, &SizeMeasurer::finished, this,
        [this] {
            // The signal is queued, so things may have changed by the time it is delivered: the
            // measurer may be busy again, or the run may have been interrupted or moved on.
            // after_measuring() always leaves this phase, so the phase test also stops it from
            // running twice.
            if (!measurer_->busy() && phase_ == Phase::Measuring && !interrupted_) {
                after_measuring();
            }
        },
        Qt::QueuedConnection);
    connect(measurer_, &SizeMeasurer::started, this, [this](const QString& id) {
        if (const Task* t = tasks_.find(id)) {
            out_.set_live({QStringLiteral("试压样本 / measuring  ") +
                           short_name(QFileInfo(t->input_path).fileName())});
        }
    });
    measurer_->kick();
    // If kick() found nothing to sample there is no result to wait for, so the run goes on at
    // once.
    if (!measurer_->busy()) {
        after_measuring();
    }
}

void CliRun::after_measuring() {
    out_.clear_live();
    // The names the run would give them now.
    scheduler_->plan_queued_outputs(request_.options);
    long long total_source = 0;
    long long total_estimate = 0;
    const SizeEstimates empty;
    // The empty set is a named local so that the reference stays valid to the end of the function.
    const SizeEstimates& est = measurer_ != nullptr ? measurer_->estimates() : empty;
    for (const Task& t : tasks_) {
        const OutputEstimate e = est.raw_estimate(t, options_for(request_.options, t));
        total_source += t.source_size;
        // An estimate of 0 bytes means there is none: it adds nothing to the total and appears as
        // null in JSON and as a question mark on a terminal.
        total_estimate += e.bytes;
        const QString output = t.output_path.value_or(QString());
        out_.event(
            {{"event", "estimate"},
             {"id", u8(t.id)},
             {"input", u8(t.input_path)},
             {"output", t.output_path ? Json(u8(output)) : Json(nullptr)},
             {"source_size", t.source_size},
             {"estimate", e.bytes > 0 ? Json(e.bytes) : Json(nullptr)},
             {"measured", e.measured},
             {"samples", e.samples}},
            request_.dry_run
                ? QStringLiteral("%1\n  → %2  %3 → ≈%4%5")
                      .arg(QDir::toNativeSeparators(t.input_path), QDir::toNativeSeparators(output),
                           fmt_size(static_cast<double>(t.source_size)),
                           e.bytes > 0 ? fmt_size(static_cast<double>(e.bytes))
                                       : QStringLiteral("?"),
                           e.measured ? QStringLiteral("（实测 / measured）") : QString())
                : QString());
    }
    if (request_.dry_run) {
        out_.event(
            {{"event", "plan"},
             {"files", tasks_.size()},
             {"source_size", total_source},
             {"estimate", total_estimate}},
            QStringLiteral("共 %1 个文件 / %1 files: %2 → ≈%3（未写入任何文件 / nothing written）")
                .arg(tasks_.size())
                .arg(fmt_size(static_cast<double>(total_source)),
                     fmt_size(static_cast<double>(total_estimate))));
        // The phase is still Measuring, so end() prints no summary after the plan unless listed
        // files were missing; in that case it also turns this status into EXIT_SOME_FAILED.
        end(EXIT_ALL_DONE);
        return;
    }
    out_.say(QStringLiteral("压缩 %1 个文件 / encoding %1 files: %2 → ≈%3")
                 .arg(tasks_.size())
                 .arg(fmt_size(static_cast<double>(total_source)),
                      fmt_size(static_cast<double>(total_estimate))));
    start_encoding();
}

// ---- the run ----------------------------------------------------------------------------------

void CliRun::start_encoding() {
    // Set before the queue starts, because on_task_changed() and redraw() ignore whatever reaches
    // them in another phase.
    phase_ = Phase::Encoding;
    run_clock_.start();
    if (redraw_timer_ != nullptr) {
        redraw_timer_->start();
    }
    scheduler_->start_queue(request_.options);
}

void CliRun::on_notice(const Notice& n) {
    switch (n.kind) {
        case NoticeKind::NothingToRun:
            out_.event({{"event", "error"}, {"kind", "nothing_to_run"}},
                       QStringLiteral("不压缩时需要去片头片尾（--trim-head/--trim-tail）/ "
                                      "--no-compress needs a cut (--trim-head/--trim-tail)"));
            // The chosen flags leave the engine nothing to do, so this counts as a mistake in the
            // arguments and not as a failed file.
            end(EXIT_BAD_ARGUMENTS);
            break;
        case NoticeKind::NoPendingTasks:
            out_.event({{"event", "error"}, {"kind", "no_videos"}},
                       QStringLiteral("没有可压缩的视频 / no video to compress"));
            end(EXIT_SOME_FAILED);
            break;
        // The answer to stop_queue(): after a first Ctrl+C the run ends here, not in interrupt().
        case NoticeKind::Stopped:
        case NoticeKind::StoppedIdle:
            end(EXIT_INTERRUPTED);
            break;
        default:
            break;
    }
}

void CliRun::on_task_changed(const QString& id) {
    const Task* t = tasks_.find(id);
    // Tasks change for many reasons; only the first change to an ended state after a start is
    // reported.
    if (t == nullptr || phase_ != Phase::Encoding || !has_ended(*t) || ended_.contains(id)) {
        return;
    }
    // Recorded before reporting, since report_finished() redraws the total and redraw() looks in
    // ended_.
    ended_.insert(id);
    report_finished(*t);
}

// For JSON only, as the terminal redraws from its timer. The number passed with the signal is not
// used: pace_of() reads the fraction from the task.
void CliRun::on_progress(const QString& id, double) {
    const Task* t = tasks_.find(id);
    if (t == nullptr || out_.mode() != CliOutput::Mode::Json) {
        return;
    }
    auto it = reported_.find(id);
    // Each file has its own timer and no entry before its first report. Updates at 0, 200, 499 and
    // 510 ms are sent at 0 and 510.
    if (it != reported_.end() && it->isValid() && it->elapsed() < PROGRESS_EVERY_MS) {
        return;
    }
    reported_[id].start();
    const Pace p = pace_of(*t);
    out_.event({{"event", "progress"},
                {"id", u8(id)},
                {"input", u8(t->input_path)},
                {"fraction", p.fraction},
                {"speed", p.speed},
                {"eta", optional_number(p.eta)}});
}

void CliRun::report_finished(const Task& t) {
    const BatchOptions o = options_for(request_.options, t);
    const bool kept = t.status == TaskStatus::Completed && !t.larger_dropped;
    Json crf = nullptr;
    // Left null where no CRF describes the result: the task did not complete, nothing was encoded,
    // or a target size set the bitrate.
    if (t.status == TaskStatus::Completed && run_mode(o) == RunMode::Encode &&
        !target_size_applies(o)) {
        // A quality chosen for this one file takes precedence over the CRF of the options.
        crf = t.quality ? t.quality->crf : video_params(o).crf;
    }
    // Absent when there is no output size or the source size is 0, which would divide by zero. 250
    // MB from 1000 MB gives 0.25, shown as 25%.
    const std::optional<double> ratio = t.output_size && t.source_size > 0
                                            ? std::optional(static_cast<double>(*t.output_size) /
                                                            static_cast<double>(t.source_size))
                                            : std::nullopt;
    Json e = {
        {"event", "finished"},
        {"id", u8(t.id)},
        {"input", u8(t.input_path)},
        {"status", outcome_name(t)},
        {"output", kept && t.output_path ? Json(u8(*t.output_path)) : Json(nullptr)},
        {"source_size", t.source_size},
        {"size", t.output_size ? Json(*t.output_size) : Json(nullptr)},
        {"ratio", optional_number(ratio)},
        {"crf", crf},
        {"failure_kind", t.failure ? Json(failure_kind_name(t.failure->kind)) : Json(nullptr)},
        {"reason", t.failure ? Json(u8(failure_text(*t.failure))) : Json(nullptr)}};
    const QString name = QFileInfo(t.input_path).fileName();
    QString text;
    if (kept) {
        text =
            QStringLiteral("✓ %1 → %2  %3 (%4)")
                .arg(name, QDir::toNativeSeparators(t.output_path.value_or(QString())),
                     fmt_size(t.output_size ? std::optional<double>(*t.output_size) : std::nullopt),
                     ratio ? QStringLiteral("%1%").arg(*ratio * 100.0, 0, 'f', 0)
                           : QStringLiteral("?"));
    } else if (t.status == TaskStatus::Completed) {
        text = QStringLiteral(
                   "• %1：输出比原文件大，已保留原文件 / the output was larger, the source kept")
                   .arg(name);
    } else if (t.status == TaskStatus::Failed) {
        const QString reason = t.failure ? failure_text(*t.failure) : QString();
        text = QStringLiteral("✗ %1 [%2]\n  %3")
                   .arg(name,
                        t.failure ? QString::fromUtf8(failure_kind_name(t.failure->kind))
                                  : QStringLiteral("?"),
                        QString(reason).replace(u'\n', QStringLiteral("\n  ")));
    } else {
        text = QStringLiteral("– %1：已取消 / cancelled").arg(name);
    }
    // Its ledger record (when kept) is written first: a script that sees the event and kills
    // the run finds the file known to the next one.
    emit file_finished(t);
    out_.event(e, text);
    redraw();
}

// Seconds of video that are really encoded, after the cuts and with the options of this file. A
// task without media counts as length 0, which the callers handle.
double CliRun::encoded_length(const Task& t) const {
    const double duration = t.media ? t.media->duration : 0.0;
    return effective_duration(duration, options_for(request_.options, t));
}

CliRun::Pace CliRun::pace_of(const Task& t) const {
    Pace p;
    p.fraction = std::clamp(t.progress, 0.0, 1.0);
    const double length = encoded_length(t);
    const auto it = started_.find(t.id);
    const double wall =
        it != started_.end() && it->isValid() ? static_cast<double>(it->elapsed()) / 1000.0 : 0.0;
    // With any of the three at zero there is no rate yet, and eta stays empty. Otherwise, a
    // quarter of 1200 s done in 100 s is a speed of 3, and the remaining 900 s take 300 s more.
    if (length > 0.0 && wall > 0.0 && p.fraction > 0.0) {
        p.speed = p.fraction * length / wall;
        p.eta = (1.0 - p.fraction) * length / p.speed;
    }
    return p;
}

void CliRun::redraw() {
    if (out_.mode() != CliOutput::Mode::Terminal || phase_ != Phase::Encoding) {
        return;
    }
    QStringList lines;
    double all = 0.0;
    double done = 0.0;
    int finished = 0;
    int in_run = 0;
    for (const Task& t : tasks_) {
        // Tasks outside this run are not counted. Those in ended_ are, even if run_ids no longer
        // holds them, so the total does not shrink as files finish.
        if (!run_.run_ids.contains(t.id) && !ended_.contains(t.id)) {
            continue;
        }
        ++in_run;
        // At least one second, so a file of unknown length still has weight and the total is not
        // zero.
        const double length = std::max(encoded_length(t), 1.0);
        all += length;
        // Failed and cancelled files also count in full, because no work is left on them;
        // otherwise the total could never reach 100%.
        if (has_ended(t)) {
            ++finished;
            done += length;
        } else if (t.status == TaskStatus::Encoding) {
            const Pace p = pace_of(t);
            done += p.fraction * length;
            lines << QStringLiteral("  %1%  %2  %3×  %4")
                         .arg(static_cast<int>(p.fraction * 100), 3)
                         .arg(short_name(QFileInfo(t.input_path).fileName()))
                         .arg(p.speed, 0, 'f', 1)
                         .arg(clock_text(p.eta));
        }
    }
    const double wall = static_cast<double>(run_clock_.elapsed()) / 1000.0;
    std::optional<double> eta;
    // Weighted by length, not by number of files. With 600 s ended and half of a 200 s file done,
    // 700 of 800 s shows as 87%; if that took 350 s, the rate is 2 and the last 100 s need 50 s.
    if (done > 0.0 && wall > 0.0 && all > done) {
        eta = (all - done) / (done / wall);
    }
    lines << QStringLiteral("总计 / total  %1/%2  %3%  %4  剩余 / left %5")
                 .arg(finished)
                 .arg(in_run)
                 .arg(all > 0.0 ? static_cast<int>(100.0 * done / all) : 0)
                 .arg(wall > 0.0 ? QStringLiteral("%1×").arg(done / wall, 0, 'f', 1) : QString())
                 .arg(clock_text(eta));
    out_.set_live(lines);
}

// ---- the end ----------------------------------------------------------------------------------

void CliRun::interrupt(int count) {
    if (phase_ == Phase::Done) {
        return;
    }
    interrupted_ = true;
    // With no encode running there is nothing to wind down, so the run ends at the first request.
    if (phase_ != Phase::Encoding || !run_.running.load()) {
        end(EXIT_INTERRUPTED);
        return;
    }
    if (count == 1) {
        out_.event({{"event", "stopping"}},
                   QStringLiteral("正在停止… 再按一次 Ctrl+C 立即结束 / stopping… Ctrl+C again to "
                                  "end at once"));
        // Only asks for the stop. The phase stays Encoding until the scheduler's notice arrives,
        // so a second Ctrl+C can still reach the branch below.
        scheduler_->stop_queue();
        return;
    }
    // The encodes are ended now; shutdown() waits for each and deletes its temporary file.
    scheduler_->cancel_all();
    scheduler_->shutdown();
    // If the scheduler has already reported its stop during the calls above, end() has run and
    // this call does nothing.
    end(EXIT_INTERRUPTED);
}

// The counts come from the scheduler and the lists from tasks_. The finished list holds every
// Completed task, including those whose larger output was dropped, so it can be longer than the
// done count.
Json CliRun::summary_event(bool interrupted) const {
    const RunSummary s = scheduler_->run_summary();
    Json done = Json::array();
    Json failed = Json::array();
    Json left = Json::array();
    for (const Task& t : tasks_) {
        if (t.status == TaskStatus::Completed) {
            done.push_back({{"input", u8(t.input_path)},
                            {"output", t.output_path ? Json(u8(*t.output_path)) : Json(nullptr)}});
        } else if (t.status == TaskStatus::Failed) {
            failed.push_back(
                {{"input", u8(t.input_path)},
                 {"failure_kind",
                  t.failure ? Json(failure_kind_name(t.failure->kind)) : Json(nullptr)},
                 {"reason", t.failure ? Json(u8(failure_text(*t.failure))) : Json(nullptr)}});
        } else if (t.status != TaskStatus::Cancelled) {
            left.push_back(u8(t.input_path));
        }
    }
    Json missing = Json::array();
    for (const QString& path : missing_) {
        missing.push_back(u8(path));
    }
    return {{"event", "summary"},
            {"status", status_},
            {"interrupted", interrupted},
            {"done", s.done},
            {"skipped_larger", s.skipped},
            {"failed", s.failed},
            {"cancelled", s.cancelled},
            {"saved_bytes", s.saved},
            {"finished", done},
            {"failed_files", failed},
            {"not_done", left},
            {"missing", missing}};
}

QString CliRun::summary_text(bool interrupted) const {
    const RunSummary s = scheduler_->run_summary();
    QString text = interrupted ? QStringLiteral("已中断 / interrupted. ") : QString();
    text += QStringLiteral(
                "完成 / done %1，保留原文件 / kept source %2，失败 / failed %3，节省 / saved %4")
                .arg(s.done)
                .arg(s.skipped)
                .arg(s.failed)
                .arg(fmt_size(static_cast<double>(s.saved)));
    QStringList failed;
    QStringList left;
    for (const Task& t : tasks_) {
        if (t.status == TaskStatus::Failed) {
            failed << QStringLiteral("  ✗ ") + QDir::toNativeSeparators(t.input_path) +
                          (t.failure ? QStringLiteral(" [%1]").arg(
                                           QString::fromUtf8(failure_kind_name(t.failure->kind)))
                                     : QString());
        } else if (t.status != TaskStatus::Completed && t.status != TaskStatus::Cancelled) {
            left << QStringLiteral("  · ") + QDir::toNativeSeparators(t.input_path);
        }
    }
    if (!failed.isEmpty()) {
        text += QStringLiteral("\n失败的文件 / failed:\n") + failed.join(u'\n');
    }
    if (!missing_.isEmpty()) {
        QStringList gone;
        for (const QString& path : missing_) {
            gone << QStringLiteral("  ✗ ") + QDir::toNativeSeparators(path);
        }
        text += QStringLiteral("\n找不到的文件 / missing:\n") + gone.join(u'\n');
    }
    // Unfinished files are listed only after an interruption; the JSON summary carries them in
    // every case.
    if (interrupted && !left.isEmpty()) {
        text += QStringLiteral("\n未完成 / not done:\n") + left.join(u'\n');
    }
    return text;
}

void CliRun::end(int status) {
    // The first call decides the status. Later ones, such as a run_finished that was posted before
    // an interruption, change nothing.
    if (phase_ == Phase::Done) {
        return;
    }
    // Read before the phase is overwritten, because the summary below depends on whether encoding
    // had begun.
    const bool encoded = phase_ == Phase::Encoding;
    phase_ = Phase::Done;
    // A file of the list that was not there is not done: the run did not do all it was given.
    if (status == EXIT_ALL_DONE && !missing_.isEmpty()) {
        status = EXIT_SOME_FAILED;
    }
    // Stored before the summary is built, since summary_event() reads it from the member.
    status_ = status;
    if (redraw_timer_ != nullptr) {
        redraw_timer_->stop();
    }
    out_.clear_live();
    // A run that ended before encoding has already said why in its own event, so it gets a summary
    // only if it was interrupted or has missing files to list.
    if (encoded || status == EXIT_INTERRUPTED || !missing_.isEmpty()) {
        out_.event(summary_event(status == EXIT_INTERRUPTED),
                   summary_text(status == EXIT_INTERRUPTED));
    }
    // Out of whatever signal brought the end: reading, probing, measuring and detecting stop
    // (nothing of theirs is wanted any more), then the program may end.
    QTimer::singleShot(0, this, [this] {
        intake_->shutdown();
        prober_->shutdown();
        if (measurer_ != nullptr) {
            measurer_->shutdown();
        }
        if (detector_ != nullptr) {
            detector_->cancel();
        }
        // Sent last, once the workers above have been told to stop, because the receiver may end
        // the program on it.
        emit finished(status_);
    });
}

}  // namespace torvix
