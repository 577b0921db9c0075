#include "app/run_habits.h"

#include "app/log_category.h"
#include "core/app_info.h"
#include "platform/desktop_notice.h"
#include "platform/sleep_guard.h"
#include "platform/taskbar_progress.h"
#include "queue/scheduler.h"
#include "table/formatting.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>

namespace torvix {

namespace {

using platform::TaskbarState;

RunHabits::Parts system_parts(QWidget* window) {
    // The native window only on Windows' own platform: an offscreen window (the tests) has a
    // handle that is no HWND.
    QPointer<QWidget> w(window);
    platform::WindowHandle handle = [w]() -> quintptr {
        if (w == nullptr || QGuiApplication::platformName() != QLatin1String("windows")) {
            return 0;
        }
        // Never winId(): it would make a native window for a window that is being destroyed.
        return static_cast<quintptr>(w->internalWinId());
    };
    RunHabits::Parts parts;
    parts.sleep = new platform::SleepGuard();
    parts.taskbar = new platform::TaskbarProgress(handle);
    parts.notice = new platform::DesktopNotice(handle);
    parts.notice->set_app_name(app_display_name());
    return parts;
}

}  // namespace

QString run_notice_title(const RunSummary& s) {
    return s.clean() ? QCoreApplication::translate("torvix::RunHabits", "本轮压缩完成")
                     : QCoreApplication::translate("torvix::RunHabits", "本轮压缩结束");
}

// The notice is read at a glance outside the window, so the count leads each part
// ("12 个完成，1 个失败，节省 2.3 GB"), unlike the status bar's sentence.
QString run_notice_text(const RunSummary& s) {
    QStringList parts;
    if (s.done > 0 || s.empty()) {
        parts << QCoreApplication::translate("torvix::RunHabits", "%n 个完成", nullptr, s.done);
    }
    if (s.skipped > 0) {
        parts << QCoreApplication::translate("torvix::RunHabits", "%n 个跳过（压缩后更大）",
                                             nullptr, s.skipped);
    }
    if (s.failed > 0) {
        parts << QCoreApplication::translate("torvix::RunHabits", "%n 个失败", nullptr, s.failed);
    }
    if (s.cancelled > 0) {
        parts << QCoreApplication::translate("torvix::RunHabits", "%n 个取消", nullptr,
                                             s.cancelled);
    }
    if (s.saved > 0) {
        parts << QCoreApplication::translate("torvix::RunHabits", "节省 ") +
                     fmt_mb(static_cast<double>(s.saved));
    } else if (s.saved < 0) {
        parts << QCoreApplication::translate("torvix::RunHabits", "体积增加 ") +
                     fmt_mb(static_cast<double>(-s.saved));
    }
    return parts.join(QCoreApplication::translate("torvix::RunHabits", "，"));
}

RunHabits::RunHabits(const Scheduler& scheduler, const TaskList& tasks, const RunState& run,
                     QWidget* window)
    : RunHabits(scheduler, tasks, run, window, system_parts(window)) {}

RunHabits::RunHabits(const Scheduler& scheduler, const TaskList& tasks, const RunState& run,
                     QWidget* window, Parts parts)
    : QObject(window),
      scheduler_(scheduler),
      tasks_(tasks),
      run_(run),
      window_(window),
      parts_(parts) {
    Q_ASSERT(parts_.sleep != nullptr && parts_.taskbar != nullptr && parts_.notice != nullptr);
    parts_.sleep->setParent(this);
    parts_.taskbar->setParent(this);
    parts_.notice->setParent(this);
    if (window_ != nullptr) {
        window_->installEventFilter(this);
    }
    connect(&scheduler, &Scheduler::run_started, this, &RunHabits::on_run_started);
    connect(&scheduler, &Scheduler::pause_changed, this, &RunHabits::on_pause_changed);
    connect(&scheduler, &Scheduler::run_finished, this, &RunHabits::on_run_finished);
    // The lock comes off at the end, at a stop request and when a running list is cleared.
    connect(&scheduler, &Scheduler::run_lock_changed, this, [this](bool locked) {
        if (!locked) {
            leave_run();
        }
    });
    connect(&scheduler, &Scheduler::list_cleared, this, &RunHabits::leave_run);
    connect(&scheduler, &Scheduler::progress_target, this, &RunHabits::show_progress);
    connect(&scheduler, &Scheduler::progress_set, this, &RunHabits::show_progress);
    connect(&scheduler, &Scheduler::task_changed, this, &RunHabits::show_progress);
    connect(&scheduler, &Scheduler::tasks_changed, this, [this] {
        if (in_run_) {
            members_.unite(run_.run_ids);  // re-queued during the run
        }
        show_progress();
    });
}

RunHabits::~RunHabits() {
    if (window_ != nullptr) {
        window_->removeEventFilter(this);
    }
}

void RunHabits::on_run_started() {
    in_run_ = true;
    paused_ = run_.paused;
    red_after_run_ = false;
    members_ = run_.run_ids;
    if (!paused_) {
        parts_.sleep->hold();
    }
    show_progress();
}

void RunHabits::on_pause_changed(bool paused) {
    if (!in_run_) {
        return;
    }
    if (paused) {
        paused_ = true;
        parts_.sleep->release();
        show_progress();
        return;
    }
    // A pause also ends when the run is stopped or cleared, and then the lock comes off at
    // once after it: only a run that still goes on once the scheduler is done keeps the
    // machine awake again.
    QMetaObject::invokeMethod(this, &RunHabits::after_pause_ended, Qt::QueuedConnection);
}

void RunHabits::after_pause_ended() {
    if (!in_run_ || run_.paused || !run_.running.load()) {
        return;
    }
    paused_ = false;
    parts_.sleep->hold();
    show_progress();
}

void RunHabits::on_run_finished() {
    const RunSummary summary = scheduler_.run_summary();
    in_run_ = false;
    paused_ = false;
    members_.clear();
    parts_.sleep->release();
    if (summary.failed > 0) {
        red_after_run_ = true;
        parts_.taskbar->show(TaskbarState::Error, 1.0);
    } else {
        parts_.taskbar->show(TaskbarState::None, 0.0);
    }
    if (window_in_front()) {
        qCDebug(log_app) << "run over, the window is in front: no notification";
        return;
    }
    parts_.notice->show(run_notice_title(summary), run_notice_text(summary));
}

void RunHabits::leave_run() {
    if (!in_run_) {
        return;
    }
    in_run_ = false;
    paused_ = false;
    members_.clear();
    parts_.sleep->release();
    parts_.taskbar->show(TaskbarState::None, 0.0);
}

void RunHabits::show_progress() {
    if (!in_run_) {
        return;
    }
    const TaskbarState state = paused_        ? TaskbarState::Paused
                               : any_failed() ? TaskbarState::Error
                                              : TaskbarState::Normal;
    parts_.taskbar->show(state, run_fraction());
}

double RunHabits::run_fraction() const {
    double sum = 0.0;
    int n = 0;
    for (const QString& id : members_) {
        const Task* t = tasks_.find(id);
        if (t == nullptr) {
            continue;  // removed from the list
        }
        ++n;
        if (is_encoding(t->status)) {
            sum += t->progress;
        } else if (!(is_pending(t->status) && run_.run_ids.contains(id))) {
            sum += 1.0;  // over for this run: done, failed, or cancelled out of it
        }
    }
    return n == 0 ? 0.0 : sum / n;
}

bool RunHabits::any_failed() const {
    for (const QString& id : members_) {
        const Task* t = tasks_.find(id);
        if (t != nullptr && t->status == TaskStatus::Failed) {
            return true;
        }
    }
    return false;
}

bool RunHabits::window_in_front() const {
    return window_ != nullptr && window_->isVisible() && !window_->isMinimized() &&
           window_->isActiveWindow();
}

bool RunHabits::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_ && event->type() == QEvent::WindowActivate && red_after_run_) {
        // The user has seen the window, and with it the failed rows.
        red_after_run_ = false;
        parts_.taskbar->show(TaskbarState::None, 0.0);
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace torvix
