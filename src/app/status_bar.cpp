/*
 * Turns the task rows, the shared run state and the machine load into the texts of the status bar.
 * A full refresh fetches the figures once and passes them down from update_status() through
 * update_total() to update_sb_extra(), so the fields agree with each other. The idle tick enters
 * at the last step only. Two throttles limit how often the slower fields change, and both run on
 * the real clock, while elapsed and remaining times use the run clock, which stands still during a
 * pause.
 */
#include "app/status_bar.h"

#include "app/log_category.h"
#include "core/remaining_time.h"
#include "palette/palette.h"
#include "table/formatting.h"

#include <QCoreApplication>
#include <QHash>
#include <algorithm>
#include <cmath>
#include <exception>

namespace torvix {

// Fractions are cut off, not rounded, and the seconds are dropped from an hour on: 59.9 gives 59
// seconds, 3725 gives 1 hour 2 minutes. Negative and non-finite input counts as 0.
QString fmt_eta(double seconds) {
    // A tiny progress early in an encode can make the estimate huge; keep the cast defined.
    const double bounded = std::isfinite(seconds) ? std::clamp(seconds, 0.0, 1e12) : 0.0;
    const long long s = static_cast<long long>(bounded);
    if (s < 60) {
        return QCoreApplication::translate("torvix::StatusBar", "%n 秒", nullptr, s);
    }
    if (s < 3600) {
        return QCoreApplication::translate("torvix::StatusBar", "%1 分 %2 秒")
            .arg(s / 60)
            .arg(s % 60);
    }
    return QCoreApplication::translate("torvix::StatusBar", "%1 时 %2 分")
        .arg(s / 3600)
        .arg((s % 3600) / 60);
}

// The run state and the sampler are borrowed and must outlive the bar; the sampler may be null.
StatusBar::StatusBar(TaskSource tasks, RunState& run, const ResourceSampler* sampler, Clock clock,
                     QWidget* parent)
    : QStatusBar(parent),
      tasks_(std::move(tasks)),
      run_(run),
      sampler_(sampler),
      clock_(std::move(clock)) {
    setStyleSheet(QStringLiteral("QStatusBar{background:" PAL_WHITE ";color:" PAL_SLATE_L54
                                 ";font-size:12px;border-top:1px solid " PAL_SLATE_L94
                                 ";} QStatusBar::item{border:none;}"));
    auto make = [this](const QString& text, const QString& style) {
        auto* label = new QLabel(text, this);
        if (!style.isEmpty()) {
            label->setStyleSheet(style);
        }
        return label;
    };
    const QString strong = QStringLiteral("color:" PAL_SLATE_700 ";font-weight:700;");
    sb_total_ = make(tr("总进度 0.00%"), strong);
    sb_speed_ = make(tr("速度：—"), {});
    sb_eta_ = make(tr("剩余：—"), {});
    sb_elapsed_ = make(tr("总用时：—"), {});
    sb_teta_ = make(tr("总剩余：—"), {});
    sb_res_ = make(tr("CPU —%  GPU —%  内存 —%"), {});
    sb_state_ = make(tr("状态：空闲"), QStringLiteral("color:" PAL_BRAND ";font-weight:700;"));
    sb_count_ = make(tr("共 0 个"), strong);
    sb_count_->setToolTip(tr("当前列表里的视频文件总数"));
    for (const auto& [label, name] :
         {std::pair{sb_total_, "sb_total"}, std::pair{sb_speed_, "sb_speed"},
          std::pair{sb_eta_, "sb_eta"}, std::pair{sb_elapsed_, "sb_elapsed"},
          std::pair{sb_teta_, "sb_teta"}, std::pair{sb_res_, "sb_res"},
          std::pair{sb_state_, "sb_state"}, std::pair{sb_count_, "sb_count"}}) {
        label->setObjectName(QString::fromLatin1(name));
    }

    const QList<QLabel*> left{sb_total_, sb_speed_, sb_eta_, sb_elapsed_, sb_teta_, sb_res_};
    for (qsizetype i = 0; i < left.size(); ++i) {
        if (i > 0) {
            addWidget(sb_sep());
        }
        addWidget(left[i]);
    }
    addPermanentWidget(sb_state_);
    addPermanentWidget(sb_sep());
    addPermanentWidget(sb_count_);
}

QLabel* StatusBar::sb_sep() {
    auto* sep = new QLabel(tr("｜"), this);
    sep->setStyleSheet(QStringLiteral("color:" PAL_SLATE_200 ";"));
    return sep;
}

// Of the refreshes only update_status() writes this field again, so the message survives
// update_total() and idle ticks.
void StatusBar::show_state_message(const QString& msg) {
    sb_state_->setText(msg);
}

// Zero in sb_t_ and eta_t_ means "not shown yet": the next refresh passes both throttles instead
// of leaving the previous run's figures up.
void StatusBar::reset_run_figures() {
    last_elapsed_ = 0.0;
    sb_t_ = 0.0;
    eta_t_ = 0.0;
}

StatusBar::Figures StatusBar::figures() const {
    Figures f;
    // The tally takes precedence over the task source. Either way, current stays empty when no
    // file is in focus.
    if (tally_) {
        const StatusTally& tally = tally_();
        f.sums = tally.figures();
        if (run_.cur_tid) {
            f.current = tally.task(*run_.cur_tid);
        }
        return f;
    }
    const std::vector<StatusTask> tasks = tasks_();
    f.sums = status_figures(tasks);
    if (run_.cur_tid) {
        for (const StatusTask& t : tasks) {
            if (t.id == *run_.cur_tid) {
                f.current = t;
            }
        }
    }
    return f;
}

void StatusBar::update_status() {
    const Figures f = figures();
    update_total(f);
    sb_count_->setText(tr("共 %n 个", nullptr, f.sums.count));
    // The count check keeps an empty list, where 0 equals 0, from reading as all finished.
    const bool all_done = f.sums.count > 0 && f.sums.completed == f.sums.count;
    const bool any_failed = f.sums.failed > 0;
    const bool any_stalled = f.sums.stalled_encoding > 0;
    // The order decides which state wins: a pause hides a stall, and a stall must be tested before
    // plain running or it would never show. The outcome of the list counts only once nothing runs.
    if (run_.running.load() && run_.paused) {
        sb_state_->setText(tr("状态：已暂停"));
    } else if (run_.running.load() && any_stalled) {
        sb_state_->setText(tr("状态：无响应"));
    } else if (run_.running.load()) {
        sb_state_->setText(tr("状态：运行中"));
    } else if (all_done) {
        sb_state_->setText(tr("状态：全部完成"));
    } else if (any_failed) {
        sb_state_->setText(tr("状态：有任务失败"));
    } else {
        sb_state_->setText(tr("状态：空闲"));
    }
}

void StatusBar::update_total() {
    update_total(figures());
}

void StatusBar::update_total(const Figures& f) {
    const double real_now = clock_();
    // Paused, every figure stands where the pause found it.
    const double now = run_clock(run_, real_now);
    const auto n = static_cast<double>(f.sums.count);
    // A failed file is over as much as a finished one: a run that ended reads 100 %.
    const double sum = f.sums.progress_sum();
    double pct = f.sums.count == 0 ? 0.0 : sum / n * 100.0;
    // Absorbs the rounding of many added fractions and caps the figure at 100. Below that it is a
    // plain mean: a sum of 2.5 over 4 files reads 62.50.
    if (f.sums.count > 0 && sum >= n - 0.000001) {
        pct = 100.0;
    }
    sb_total_->setText(tr("总进度 %1%").arg(pct, 0, 'f', 2));

    const bool active = run_.running.load();
    if (active && run_.run_t0 > 0.0) {
        const double done = f.sums.run_done();
        if (done > 0.0) {
            // Work done per second of run time: 120 done in 40 s shows 3.00x. The 0.05 s floor
            // avoids a division by zero right at the start; while nothing is done yet, the last
            // speed stands.
            run_.speed = done / std::max(0.05, now - run_.run_t0);
        }
    } else if (!active) {
        run_.speed = 0.0;
        // Clearing this here lets the dash replace the old remaining time in this same refresh,
        // since the throttle below sees no earlier showing.
        eta_t_ = 0.0;
    }
    sb_speed_->setText(run_.speed > 0.0 ? tr("速度：%1x").arg(run_.speed, 0, 'f', 2)
                                        : tr("速度：—"));

    QString eta = QStringLiteral("—");
    bool silent = false;
    if (active && run_.cur_tid && run_.cur_duration > 0.0 && run_.job_t0 > 0.0) {
        double p = 0.0;
        if (f.current) {
            p = f.current->row_progress;
            silent = f.current->stalled && is_encoding(f.current->status);
        }
        // A silent ffmpeg gives no pace to go by: no time is better than a made-up one.
        if (!silent) {
            const std::optional<double> left = remaining_secs(p, now - run_.job_t0);
            eta = left ? fmt_eta(*left) : tr("估算中…");
        }
    }
    // The estimate changes at most every 3.5 s to keep it readable, but a file falling silent or
    // speaking again shows at once.
    if (eta_t_ <= 0.0 || real_now - eta_t_ >= ETA_REFRESH_SECS || silent != eta_silent_) {
        sb_eta_->setText(tr("剩余：") + eta);
        eta_t_ = real_now;
        eta_silent_ = silent;
    }
    update_sb_extra(real_now, f);
}

void StatusBar::update_sb_extra(double now) {
    // Tested before the figures are fetched, so a call that comes too early counts no rows. The
    // overload repeats the test because update_total() calls it directly.
    if (sb_t_ > 0.0 && now - sb_t_ < SB_EXTRA_THROTTLE_SECS) {
        return;
    }
    // Only a run's figures read the rows; a long list is not counted for the others.
    const bool run_figures = run_.running.load() && run_.run_t0 > 0.0;
    update_sb_extra(now, run_figures ? figures() : Figures{});
}

void StatusBar::update_sb_extra(double real_now, const Figures& f) {
    if (sb_t_ > 0.0 && real_now - sb_t_ < SB_EXTRA_THROTTLE_SECS) {
        return;
    }
    sb_t_ = real_now;
    const double now = run_clock(run_, real_now);
    const bool active = run_.running.load();
    if (active && run_.run_t0 > 0.0) {
        // Kept in a member so that the total time of a finished run stays on show until
        // reset_run_figures().
        last_elapsed_ = now - run_.run_t0;
    }
    sb_elapsed_->setText(tr("总用时：") +
                         (last_elapsed_ > 0.0 ? fmt_eta(last_elapsed_) : QStringLiteral("—")));

    QString remaining = QStringLiteral("—");
    if (active && run_.run_t0 > 0.0) {
        // A failed file leaves no work behind: its unfinished share, or a retry that started
        // over, would hold the remaining time up until the run ends.
        const double total = f.sums.run_total();
        const double done = f.sums.run_settled();
        if (total > 0.0) {
            // The share settled so far and the run time give the estimate: 30 settled of 120 is
            // passed as 0.25. No result means it is too early to tell, and the text says so.
            const std::optional<double> left = remaining_secs(done / total, now - run_.run_t0);
            remaining = left ? fmt_eta(*left) : tr("估算中…");
        }
    }
    sb_teta_->setText(tr("总剩余：") + remaining);

    const ResourceLoad load = sampler_ != nullptr ? sampler_->snapshot() : ResourceLoad{};
    auto pct = [](double v) {
        // A negative load stands for no reading and shows a dash; 42.4 shows as 42%.
        return v >= 0.0 ? QStringLiteral("%1%").arg(v, 0, 'f', 0) : QStringLiteral("—%");
    };
    sb_res_->setText(
        tr("CPU %1  GPU %2  内存 %3").arg(pct(load.cpu), pct(load.gpu), pct(load.mem)));
}

// If the clock or the row count throws, sb_t_ is still unchanged, so the next tick tries again
// without waiting out the throttle.
void StatusBar::sb_idle_tick() {
    try {
        update_sb_extra(clock_());
    } catch (const std::exception& e) {
        qCWarning(log_app) << "status bar figures not updated:" << e.what();
    } catch (...) {
        // The clock is injected and may throw anything; the bar keeps ticking.
        qCWarning(log_app) << "status bar figures not updated: unknown exception";
    }
}

}  // namespace torvix
