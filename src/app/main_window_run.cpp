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
#include "table/table_controller.h"
#include "table/task_model.h"
#include "table/task_table.h"

#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <algorithm>

namespace torvix {

// ---- the settings panel's rules, as the scheduler reaches them ---------------------------------

void MainWindow::_sync_start_button() {
    if (panel != nullptr) {
        panel->_sync_start_button();
    }
}

void MainWindow::_set_params_enabled(bool enabled) {
    panel->_set_params_enabled(enabled);
}

void MainWindow::_refresh_copy_mode_ui() {
    panel->_refresh_copy_mode_ui();
}

void MainWindow::_sync_switch_states() {
    panel->_sync_switch_states();
}

void MainWindow::start_queue() {
    panel->request_start();
}

// ---- open folder --------------------------------------------------------------------------

void MainWindow::on_open_dir() {
    if (const Task* t = tablectl->_ctx_task()) {
        // A dropped larger output leaves the source as the file to show.
        const bool done = t->status == TaskStatus::Completed && !t->larger_dropped;
        const QString path = done ? t->output_path.value_or(QString()) : t->input_path;
        if (!path.isEmpty() && QFileInfo(path).isFile()) {
            _reveal(path);
        } else {
            float_toast(QStringLiteral("被压缩文件不存在"));
        }
        return;
    }
    if (store.options().output_to_source) {
        toast(QStringLiteral("当前为「源目录」模式：结果保存在各自源文件旁边"));
        return;
    }
    const QString dir = resolve_output_dir(store.options());
    if (dir.isEmpty() || !QFileInfo(dir).isDir()) {
        toast(QStringLiteral("暂无可打开的输出目录"));
        return;
    }
    if (const QString error = platform::open_folder(dir); !error.isEmpty()) {
        toast(QStringLiteral("打开目录失败：") + error);
    }
}

void MainWindow::_reveal(const QString& path) {
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    if (const QString error = platform::reveal_file(clean); !error.isEmpty()) {
        toast(QStringLiteral("打开失败：") + error);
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
    countdown_ = new ShutdownCountdown(store.options().countdown_secs, this,
                                       shutdown_note(scheduler->run_summary()));
    countdown_->show();
}

// ---- how a run shows -------------------------------------------------------------------------

void MainWindow::_connect_scheduler() {
    Scheduler* s = scheduler;
    connect(s, &Scheduler::message, this, &MainWindow::toast);
    connect(s, &Scheduler::run_started, this, [this] {
        cancel_detection(QStringLiteral("开始压缩，片头片尾检测已停止"));
        run_started();
        start_smooth();
        refresh_run_view();
    });
    connect(s, &Scheduler::run_lock_changed, this, [this](bool locked) {
        _set_params_enabled(!locked);
        if (!locked) {
            _refresh_copy_mode_ui();
        }
    });
    connect(s, &Scheduler::task_changed, this, &MainWindow::update_row);
    connect(s, &Scheduler::tasks_changed, this, &MainWindow::refresh_run_view);
    connect(s, &Scheduler::progress_set, this, [this](const QString& id, double fraction) {
        set_target(id, fraction);
        paint_progress(id, fraction);
        start_smooth();
    });
    connect(s, &Scheduler::progress_target, this, [this](const QString& id, double fraction) {
        set_target(id, fraction);
        start_smooth();
    });
    connect(s, &Scheduler::encode_started, this, [this](const QString& id, bool first) {
        sync_row_buttons();
        if (first) {
            follow_row(id);
        }
        update_status();
    });
    connect(s, &Scheduler::current_changed, this, &MainWindow::focus_changed);
    // A jump reorders the list under the user's selection: it stays on the same files.
    connect(s, &Scheduler::queue_about_to_jump, this,
            [this] { jump_marks_ = tablectl->view_marks(); });
    connect(s, &Scheduler::queue_jumped, this, [this](const QString& id) {
        tablectl->restore_view_marks(jump_marks_.value_or(TableController::ViewMarks{}));
        jump_marks_.reset();
        refresh_run_view();
        play_jump_animation(tasks.index_of(id));
    });
    connect(s, &Scheduler::list_cleared, this, [this] {
        // Probes of the files that left the list would only hold threads and ffmpeg processes.
        prober->cancel_probes();
        forget_rows();
        refresh_table();
        // The last run's figures went with its rows.
        status->reset_run_figures();
        update_status();
        _sync_start_button();
    });
    connect(s, &Scheduler::shutdown_due, this, &MainWindow::start_shutdown_countdown);
    connect(s, &Scheduler::pause_changed, this, [this] {
        // The encoding rows read "已暂停" while the run holds still.
        sync_run_badges(false);
        _sync_start_button();
        status->refresh_eta_now();
        update_status();
    });
}

void MainWindow::requeue_tasks() {
    const bool idle = !run.running.load();
    scheduler->requeue_tasks(selected_ids());
    if (idle) {
        // Rows put back in the queue wait for a new run: the last one's time no longer stands.
        status->reset_run_figures();
        update_status();
    }
}

void MainWindow::refresh_run_view() {
    sync_run_badges(false);
    sync_row_buttons();
    apply_row_styles();
    _sync_start_button();
    update_status();
}

void MainWindow::run_started() {
    status->reset_run_figures();
    if (options_.start_resource_sampler) {
        sampler_->_res_start();
    }
}

void MainWindow::focus_changed() {
    status->refresh_eta_now();
}

void MainWindow::update_row(const QString& id) {
    tablectl->update_row(id);
}

void MainWindow::sync_row_buttons() {
    tablectl->_sync_all_row_buttons();
}

void MainWindow::apply_row_styles() {
    tablectl->_apply_row_styles(true);
}

void MainWindow::sync_run_badges(bool renumber) {
    tablectl->_sync_run_badges(renumber);
}

QSet<QString> MainWindow::selected_ids() const {
    return tablectl->_selected_ids();
}

void MainWindow::follow_row(const QString& id) {
    tablectl->follow_row(tasks.index_of(id));
}

void MainWindow::play_jump_animation(int row) {
    tablectl->_play_jump_animation(row);
}

void MainWindow::paint_progress(const QString& id, double value) {
    tablectl->_paint_row(id, value);
}

void MainWindow::set_target(const QString& id, double value) {
    tablectl->_target.insert(id, value);
}

void MainWindow::start_smooth() {
    tablectl->_start_smooth();
}

void MainWindow::forget_rows() {
    tablectl->_disp.clear();
    tablectl->_target.clear();
    tablectl->_smooth_timer->stop();
    tablectl->_ctx_row.reset();
    tablectl->_anchor_row.reset();
    tablectl->clear_sort_state();
}

}  // namespace torvix
