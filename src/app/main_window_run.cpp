// The window's side of a batch run: the footer's start, pause and stop buttons, the run lock over
// the settings card, the open-folder command, the shutdown countdown, and the view the scheduler
// drives.
#include "app/main_window.h"
#include "app/settings_panel.h"
#include "app/shutdown_countdown.h"
#include "app/status_bar.h"
#include "core/app_paths.h"
#include "platform/reveal.h"
#include "queue/prober.h"
#include "queue/run_members.h"
#include "table/engine_text.h"
#include "table/table_controller.h"
#include "table/task_model.h"
#include "table/task_table.h"

#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <algorithm>

namespace torvix {

// ---- the commands ----------------------------------------------------------------------------

void MainWindow::start_queue() {
    panel_->request_start();
}

// ---- open folder --------------------------------------------------------------------------

void MainWindow::on_open_dir() {
    if (const Task* t = table_ctl_->ctx_task()) {
        // A dropped larger output leaves the source as the file to show.
        const bool done = t->status == TaskStatus::Completed && !t->larger_dropped;
        const QString path = done ? t->output_path.value_or(QString()) : t->input_path;
        if (!path.isEmpty() && QFileInfo(path).isFile()) {
            reveal(path);
        } else {
            float_toast(tr("被压缩文件不存在"));
        }
        return;
    }
    if (store_.options().output_to_source) {
        toast(tr("当前为「源目录」模式：结果保存在各自源文件旁边"));
        return;
    }
    const QString dir = resolve_output_dir(store_.options());
    if (dir.isEmpty() || !QFileInfo(dir).isDir()) {
        toast(tr("暂无可打开的输出目录"));
        return;
    }
    if (const QString error = platform::open_folder(dir); !error.isEmpty()) {
        toast(tr("打开目录失败：") + error);
    }
}

void MainWindow::reveal(const QString& path) {
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    if (const QString error = platform::reveal_file(clean); !error.isEmpty()) {
        toast(tr("打开失败：") + error);
    }
}

// ---- the end of a run ----------------------------------------------------------------------

ShutdownCountdown* MainWindow::countdown() const {
    return countdown_;
}

void MainWindow::start_shutdown_countdown() {
    if (countdown_ != nullptr) {
        countdown_->close();
    }
    // The store keeps the countdown inside its range, so there is always time to cancel.
    countdown_ = new ShutdownCountdown(store_.options().countdown_secs, this,
                                       shutdown_note(scheduler_->run_summary()));
    countdown_->show();
}

// ---- how a run shows -------------------------------------------------------------------------

void MainWindow::connect_scheduler() {
    Scheduler* s = scheduler_;
    TableController* rows = table_ctl_;
    connect(s, &Scheduler::notice, this, [this](const Notice& n) { toast(notice_text(n)); });
    connect(s, &Scheduler::run_started, this, [this] {
        cancel_detection(tr("开始压缩，片头片尾检测已停止"));
        status_->reset_run_figures();
        if (options_.start_resource_sampler) {
            sampler_->res_start();
        }
        table_ctl_->start_smooth();
        refresh_run_view();
    });
    connect(s, &Scheduler::run_lock_changed, panel_, &SettingsPanel::set_run_lock);
    connect(s, &Scheduler::task_changed, rows, &TableController::update_row);
    connect(s, &Scheduler::tasks_changed, this, &MainWindow::refresh_run_view);
    connect(s, &Scheduler::progress_set, rows, &TableController::show_progress);
    connect(s, &Scheduler::progress_target, rows, &TableController::glide_progress);
    connect(s, &Scheduler::encode_started, this, [this](const QString& id, bool first) {
        table_ctl_->encode_started(id, first);
        update_status();
    });
    connect(s, &Scheduler::current_changed, status_, &StatusBar::refresh_eta_now);
    // A jump reorders the list under the user's selection: it stays on the same files.
    connect(s, &Scheduler::queue_about_to_jump, this,
            [this] { jump_marks_ = table_ctl_->view_marks(); });
    connect(s, &Scheduler::queue_jumped, this, [this](const QString& id) {
        table_ctl_->restore_view_marks(jump_marks_.value_or(TableController::ViewMarks{}));
        jump_marks_.reset();
        refresh_run_view();
        table_ctl_->play_jump_animation(tasks_.index_of(id));
    });
    connect(s, &Scheduler::list_cleared, this, [this] {
        // Probes of the files that left the list would only hold threads and ffmpeg processes.
        prober_->cancel_probes();
        table_ctl_->forget_rows();
        table_ctl_->refresh_table();
        // The last run's figures went with its rows.
        status_->reset_run_figures();
        update_status();
    });
    connect(s, &Scheduler::shutdown_due, this, &MainWindow::start_shutdown_countdown);
    connect(s, &Scheduler::pause_changed, this, [this] {
        // The encoding rows read "已暂停" while the run holds still.
        table_ctl_->sync_run_badges(false);
        status_->refresh_eta_now();
        update_status();
    });
}

void MainWindow::requeue_tasks() {
    const bool idle = !run_.running.load();
    scheduler_->requeue_tasks(table_ctl_->selected_ids());
    if (idle) {
        // Rows put back in the queue wait for a new run: the last one's time no longer stands.
        status_->reset_run_figures();
        update_status();
    }
}

void MainWindow::refresh_run_view() {
    table_ctl_->refresh_run_view();
    update_status();
}

}  // namespace torvix
