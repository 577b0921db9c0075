#pragma once

#include "queue/run_state.h"
#include "queue/run_summary.h"
#include "queue/task_list.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>

namespace torvix {

class Scheduler;

namespace platform {
class SleepGuard;
class TaskbarProgress;
class DesktopNotice;
}  // namespace platform

// What a Windows program does around a long batch, driven by the scheduler's signals: the
// machine stays awake while the run encodes (not while it is paused or after a stop), the
// taskbar button shows the run's progress (yellow while paused, red once a file failed, red at
// the end until the window is looked at again), and a run that ends while the window is not in
// front says so in a system notification.
class RunHabits : public QObject {
    Q_OBJECT
public:
    // The services the habits use; the habits take them over as children.
    struct Parts {
        platform::SleepGuard* sleep = nullptr;
        platform::TaskbarProgress* taskbar = nullptr;
        platform::DesktopNotice* notice = nullptr;
    };

    // On the system's own services, for `window`, whose child it becomes.
    RunHabits(const Scheduler& scheduler, const TaskList& tasks, const RunState& run,
              QWidget* window);
    // Test seam: the services given (on a private bus).
    RunHabits(const Scheduler& scheduler, const TaskList& tasks, const RunState& run,
              QWidget* window, Parts parts);
    ~RunHabits() override;
    RunHabits(const RunHabits&) = delete;
    RunHabits& operator=(const RunHabits&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void on_run_started();
    void on_pause_changed(bool paused);
    void after_pause_ended();
    void on_run_finished();
    void leave_run();
    void show_progress();
    // How far the run is, from 0 to 1: its files that are over count whole, the encoding ones
    // by their progress.
    double run_fraction() const;
    bool any_failed() const;
    bool window_in_front() const;

    const Scheduler& scheduler_;
    const TaskList& tasks_;
    const RunState& run_;
    QPointer<QWidget> window_;
    Parts parts_;
    bool in_run_ = false;
    bool paused_ = false;
    // The run ended with failures: the button stays red until the window is activated.
    bool red_after_run_ = false;
    // Every task that belonged to the run at some moment (re-queued ones join during it).
    QSet<QString> members_;
};

// The notification at the end of a run: "本轮压缩完成" when nothing failed or was cancelled,
// else "本轮压缩结束"; the text is what the run did, as the end's message says it.
QString run_notice_title(const RunSummary& s);
QString run_notice_text(const RunSummary& s);

}  // namespace torvix
