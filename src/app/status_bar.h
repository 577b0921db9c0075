#pragma once

#include "app/resource_sampler.h"
#include "queue/run_state.h"
#include "table/formatting.h"

#include <QLabel>
#include <QStatusBar>
#include <QString>
#include <functional>
#include <vector>

namespace torvix {

inline constexpr double ETA_REFRESH_SECS = 3.5;
inline constexpr double SB_EXTRA_THROTTLE_SECS = 1.0;

// "{s} 秒", "{m} 分 {s} 秒" or "{h} 时 {m} 分".
QString fmt_eta(double seconds);

// The window's status bar: overall progress, run speed, remaining time of the file in focus,
// elapsed and remaining time of the run, machine load; at the right the state and the count.
class StatusBar : public QStatusBar {
    Q_OBJECT
public:
    using TaskSource = std::function<std::vector<StatusTask>()>;
    using Clock = std::function<double()>;  // epoch seconds

    StatusBar(TaskSource tasks, RunState& run, const ResourceSampler* sampler, Clock clock,
              QWidget* parent = nullptr);

    void update_status();
    void update_total();
    void update_sb_extra(double now);
    void sb_idle_tick();
    // The toast's half that lands here: the state field shows the message until the next refresh.
    void show_state_message(const QString& msg);
    // A new run starts counting elapsed time from zero.
    void reset_run_figures();
    // The focus file changed or reported its duration: show its remaining time at once.
    void refresh_eta_now() { eta_t_ = 0.0; }

private:
    QLabel* sb_sep();
    // The same steps on a task list fetched once per refresh.
    void update_total(const std::vector<StatusTask>& tasks);
    void update_sb_extra(double now, const std::vector<StatusTask>& tasks);

    // The fields; each answers to its member's name without the underscore ("sb_total").
    QLabel* sb_total_ = nullptr;
    QLabel* sb_speed_ = nullptr;
    QLabel* sb_eta_ = nullptr;
    QLabel* sb_elapsed_ = nullptr;
    QLabel* sb_teta_ = nullptr;
    QLabel* sb_res_ = nullptr;
    QLabel* sb_state_ = nullptr;
    QLabel* sb_count_ = nullptr;
    TaskSource tasks_;
    RunState& run_;
    const ResourceSampler* sampler_;
    Clock clock_;
    double eta_t_ = 0.0;
    bool eta_silent_ = false;  // the remaining time shown is the dash of a silent encode
    double sb_t_ = 0.0;
    double last_elapsed_ = 0.0;
};

}  // namespace torvix
