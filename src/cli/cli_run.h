#pragma once

#include "cli/cli_options.h"
#include "cli/cli_output.h"
#include "core/json.h"
#include "queue/notice.h"
#include "queue/run_state.h"
#include "queue/task_list.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

class QTimer;

namespace torvix {

class Intake;
class Prober;
class Scheduler;
class SegmentDetector;
class SizeMeasurer;
struct SegmentFinding;
struct Task;

// One start of the command line, from the files to the exit status: the intake reads the files
// and folders, the prober reads each file, the detection (--detect-segments) gives each file its
// sure cuts, the estimates are made (measured with --measure), and then the window's own
// scheduler encodes them all with its checks. Every step is reported to the output as it
// happens. GUI thread (the QCoreApplication's) only.
class CliRun : public QObject {
    Q_OBJECT
public:
    CliRun(CliRequest request, CliOutput& output, QObject* parent = nullptr);
    ~CliRun() override;

    // Begins; finished() follows exactly once.
    void start();
    // Each file the intake makes passes `filter` before it is probed: false leaves it out of
    // the run (another shard's, or done already); it may fill in what the intake could not know
    // (the folder a watched file lies in). Set before start().
    void set_intake_filter(std::function<bool(Task& t)> filter);

    // Ctrl+C or a request to terminate, the `count`th. The first stops the run cleanly (the
    // encodes are ended and their temporary files deleted, what finished is listed); a second
    // one during that stop ends the encodes at once, and still deletes their files.
    void interrupt(int count);

signals:
    void finished(int status);
    // A file's encode began, its output planned (Task::output_path), just before its event.
    void file_started(const torvix::Task& t);
    // A file's encode ended (done, kept the source, failed or cancelled), just before its
    // event is written.
    void file_finished(const torvix::Task& t);

private:
    enum class Phase { Reading, Detecting, Measuring, Encoding, Done };

    void on_probes_wanted(const std::vector<QString>& ids);
    void on_media(const QString& id);
    void maybe_read();
    void after_reading();
    void detect();
    void on_detected(const QStringList& ids, const std::vector<SegmentFinding>& findings);
    void measure();
    void after_measuring();
    void start_encoding();
    void on_notice(const Notice& n);
    void on_task_changed(const QString& id);
    void on_progress(const QString& id, double fraction);
    void report_finished(const Task& t);
    void redraw();
    void end(int status);

    // The length an encode of the task produces, in seconds (0: not known).
    double encoded_length(const Task& t) const;
    // A task's encode so far: the share done, media seconds a wall-clock second, seconds left.
    struct Pace {
        double fraction = 0.0;
        double speed = 0.0;
        std::optional<double> eta;
    };
    Pace pace_of(const Task& t) const;
    Json summary_event(bool interrupted) const;
    QString summary_text(bool interrupted) const;

    CliRequest request_;
    CliOutput& out_;
    TaskList tasks_;
    RunState run_;
    Intake* intake_ = nullptr;
    Prober* prober_ = nullptr;
    Scheduler* scheduler_ = nullptr;
    SizeMeasurer* measurer_ = nullptr;
    SegmentDetector* detector_ = nullptr;
    QTimer* redraw_timer_ = nullptr;
    std::function<bool(Task&)> intake_filter_;
    int left_out_ = 0;     // files the intake filter left out
    int rejected_ = 0;     // names the intake refused: not video, not a regular file, unreadable
    QStringList missing_;  // this run's list entries that did not exist
    QString ffmpeg_;

    Phase phase_ = Phase::Reading;
    bool intake_idle_ = false;
    bool read_ = false;  // the files are read and probed: the next steps are due
    QSet<QString> probing_;
    bool interrupted_ = false;
    int status_ = -1;
    // Per task: when its encode started, when its progress was last reported, and whether its
    // end was reported in this run.
    QHash<QString, QElapsedTimer> started_;
    QHash<QString, QElapsedTimer> reported_;
    QSet<QString> ended_;
    QElapsedTimer run_clock_;
};

}  // namespace torvix
