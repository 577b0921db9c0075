#pragma once

#include "app/resource_sampler.h"
#include "queue/run_state.h"
#include "queue/status_tally.h"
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
    // The figures kept row by row, and one row of them by id.
    using FiguresSource = std::function<const StatusTally&()>;
    using Clock = std::function<double()>;  // epoch seconds

    StatusBar(TaskSource tasks, RunState& run, const ResourceSampler* sampler, Clock clock,
              QWidget* parent = nullptr);

    // Reads the figures from a tally kept up to date elsewhere instead of counting the rows
    // from the task source at every refresh.
    void set_tally(FiguresSource tally) { tally_ = std::move(tally); }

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
    // The figures and the row in focus, from the tally or counted from the task source.
    struct Figures {
        StatusFigures sums;
        std::optional<StatusTask> current;
    };
    Figures figures() const;
    // The same steps on figures fetched once per refresh.
    void update_total(const Figures& f);
    void update_sb_extra(double now, const Figures& f);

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
    FiguresSource tally_;
    RunState& run_;
    const ResourceSampler* sampler_;
    Clock clock_;
    double eta_t_ = 0.0;
    bool eta_silent_ = false;  // the remaining time shown is the dash of a silent encode
    double sb_t_ = 0.0;
    double last_elapsed_ = 0.0;
};

}  // namespace torvix
