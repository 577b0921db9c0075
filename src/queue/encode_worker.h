#pragma once

#include "core/batch_options.h"
#include "core/created_folders.h"
#include "core/output_paths.h"
#include "core/target_size.h"
#include "ffmpeg/encode_runner.h"
#include "ffmpeg/probe.h"
#include "ffmpeg/quality_measure.h"
#include "queue/task.h"

#include <QString>
#include <QThread>
#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace torvix {

// Extra encode attempts after a failure.
inline constexpr int MAX_RETRIES = 1;

// Encodes one task on its own thread, from finding ffmpeg to the result: duration (probed when
// the task has none), the output folder (only once there is something to write), the runner with
// one automatic retry into the output's temporary name, the check of the result against the kept
// length, the size rule, and the move to the final name (the result's `output_path`). A failed or
// cancelled encode leaves its temporary file for the caller to delete. Works on its own copies of
// the task and the batch options. Reports only through signals, each carrying the task id: zero or
// one `probed`, any number of `progress`, `log` and `stalled`, then exactly one `encode_finished`,
// always the last. (QThread's own `finished` only says the thread ended.)
class EncodeWorker : public QThread {
    Q_OBJECT
public:
    EncodeWorker(Task task, BatchOptions options, QObject* parent = nullptr);

    // Holds the encode still (its ffmpeg suspended) or lets it go on; any thread.
    void set_paused(bool paused) { pause_.store(paused); }
    bool paused() const { return pause_.load(); }
    // How long the encode may go without progress (see StallLimits). Before start() only.
    void set_stall_limits(StallLimits limits) { stall_limits_ = limits; }
    // Asks the encode to stop; any thread, any number of times.
    void cancel() { cancel_.store(true); }
    bool cancelled() const { return cancel_.load(); }
    const QString& task_id() const { return task_.id; }
    // The names planned for the other files of the run, which this output does not take when
    // its own planned name is gone. Before start() only.
    void reserve_names(UsedPaths names) { reserved_ = std::move(names); }
    // Where the run notes the output folders it creates; without one they are created all the
    // same and not noted. Before start() only.
    void note_folders_in(std::shared_ptr<CreatedFolders> folders) { folders_ = std::move(folders); }
    // How long each duration probe may take (see PROBE_DEADLINE_MS). Before start() only.
    void set_probe_deadline(int ms) { probe_deadline_ms_ = ms; }
    // The part of a target size kept free against the rate control's aim (see
    // TARGET_SAFETY_MARGIN); benchmarks and tests vary it. Before start() only.
    void set_target_margin(double margin) { target_margin_ = margin; }
    // The samples a "智能画质" search measures on (see QUALITY_SAMPLES). Before start() only.
    void set_quality_policy(const SamplePolicy& policy) { quality_policy_ = policy; }

signals:
    void progress(const QString& task_id, double fraction);
    void log(const QString& task_id, const torvix::LogEntry& entry);
    void probed(const QString& task_id, double duration);
    // The source is no longer the file its row was made from (another size or modification
    // time): it was probed again, and this is what it is now. Before `probed`, at most once.
    void source_changed(const QString& task_id, long long size, qint64 mtime_ms,
                        const torvix::MediaInfo& media);
    // ffmpeg stopped making progress (true), or made progress again or ended (false).
    void stalled(const QString& task_id, bool stalled);
    void encode_finished(const QString& task_id, const torvix::EncodeResult& result);

protected:
    void run() override;

private:
    // What every mode of an encode works with once the source is known.
    struct Run {
        QString ffmpeg;
        QString output_path;  // the planned final name
        QString partial;      // the temporary name ffmpeg writes
        double duration = 0.0;
    };
    // One try of an encode; `final` when trying again would end the same.
    struct Attempt {
        EncodeResult result;
        bool final = false;
    };

    // From finding ffmpeg to the result: the duration, then the mode's own encode, then the
    // shared check and move of the output.
    EncodeResult encode();
    // The three modes: the preset's quality, "智能画质" (a CRF picked on samples first), and
    // "目标体积" (a bit rate held to the size, or the preset for a source already within it).
    EncodeResult encode_by_preset(const Run& run);
    EncodeResult encode_by_quality(const Run& run);
    EncodeResult encode_to_target(const Run& run);
    // Runs `attempt` until it succeeds, is cancelled or is final, at most MAX_RETRIES more
    // times, noting each retry in the log.
    EncodeResult with_retry(const std::function<Attempt()>& attempt);
    // One run of ffmpeg with `options` into the temporary name; its progress fills what
    // `search_share` of the bar leaves.
    EncodeResult preset_encode(const Run& run, const BatchOptions& options, double search_share);
    // The output's folder, made only once ffmpeg is about to write; why it could not be made.
    std::optional<Failure> make_output_folder(const Run& run);
    EncodeWatch watch();
    QString source_vcodec() const;
    QString source_pix_fmt() const;
    // The finished output read back and held to the kept length, the size rule, then the move
    // to its final name.
    EncodeResult check_and_keep(EncodeResult result, const Run& run);
    // Probes the source again when it changed since its row was made, and takes what it is
    // now as the task's; false when a cancel cut the probe short.
    bool reread_changed_source(const QString& ffmpeg);
    // Sends one line of ffmpeg's output on, or past TASK_LOG_LINES in this encode holds the
    // latest ones back until the end, so a program that floods its output cannot flood the
    // event queue of the thread that keeps the log.
    void pass_log_line(const LogEntry& entry);
    void flush_held_log();
    // The encode's checks passed: the output moves to its final name.
    EncodeResult keep_output(EncodeResult result, const QString& partial, const QString& planned);
    // With "输出更大时保留原文件" on, an output larger than its source is deleted before it
    // takes its final name; true when that happened.
    bool drop_if_larger(const EncodeResult& result, const QString& partial);
    // The size plan of a target-size encode, from the source file and its media record.
    TargetPlan plan_for_target(double duration) const;
    // The finished temporary output read back from its header: its length, or why it does not
    // open (a full disk under it says so).
    struct ReadBack {
        double seconds = 0.0;
        std::optional<Failure> why;
        bool cancelled = false;
    };
    ReadBack read_back(const QString& partial, const QString& ffmpeg);

    // Below this much free space (or a fiftieth of the output) an unreadable output is put down to
    // the disk: an MP4's index alone takes a few MB for a long film.
    static constexpr qint64 LOW_SPACE_BYTES = 4 * 1024 * 1024;

    Task task_;  // its source's figures follow the file when it changed (see encode())
    const BatchOptions options_;
    UsedPaths reserved_;
    std::shared_ptr<CreatedFolders> folders_;
    int probe_deadline_ms_ = PROBE_DEADLINE_MS;
    double target_margin_ = TARGET_SAFETY_MARGIN;
    SamplePolicy quality_policy_ = QUALITY_SAMPLES;
    StallLimits stall_limits_;
    std::atomic_bool cancel_{false};
    std::atomic_bool pause_{false};
    int log_lines_sent_ = 0;
    std::deque<LogEntry> held_log_;
    long long log_lines_dropped_ = 0;
    const char* step_ = "start";  // where an unexpected failure arose, for its diagnostic
};

}  // namespace torvix
