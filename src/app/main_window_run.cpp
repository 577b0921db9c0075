// The window's side of a batch run: the footer's start and stop buttons, the run lock over the
// settings card, the open-folder command, the shutdown countdown, and the view the scheduler
// drives.
#include "app/main_window.h"
#include "app/settings_panel.h"
#include "app/shutdown_countdown.h"
#include "app/status_bar.h"
#include "core/app_paths.h"
#include "platform/reveal.h"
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

void MainWindow::commit_panel() {
    // A trim value still being typed counts, then every control goes into the document.
    panel->commit_trim_fields();
    _sync_switch_states();
}

// ---- open folder --------------------------------------------------------------------------

void MainWindow::on_open_dir() {
    if (const Task* t = tablectl->_ctx_task()) {
        const bool done = t->status == TaskStatus::Completed;
        const QString path = done ? t->output_path.value_or(QString()) : t->input_path;
        if (!path.isEmpty() && QFileInfo(path).isFile()) {
            _reveal(path);
        } else {
            float_toast(QStringLiteral("被压缩文件不存在"));
        }
        return;
    }
    if (settings_bool(settings, "output_to_source", false)) {
        toast(QStringLiteral("当前为「源目录」模式：结果保存在各自源文件旁边"));
        return;
    }
    const QString dir = resolve_output_dir(settings);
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
    // A hand-edited value outside the panel's range is limited the same way, so there is always
    // time to cancel.
    const Settings* stored = settings_find(settings, "shutdown.countdown_secs");
    const long long wanted = stored != nullptr
                                 ? to_integer(*stored).value_or(SettingsPanel::COUNTDOWN_DEFAULT)
                                 : SettingsPanel::COUNTDOWN_DEFAULT;
    const int secs = static_cast<int>(
        std::clamp<long long>(wanted, SettingsPanel::COUNTDOWN_MIN, SettingsPanel::COUNTDOWN_MAX));
    countdown_ = new ShutdownCountdown(secs, this);
    countdown_->show();
}

// ---- the view the scheduler drives ------------------------------------------------------------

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

void MainWindow::focus_row(const QString& id) {
    const int row = tasks.index_of(id);
    if (row < 0) {
        return;
    }
    tablectl->_ctx_row = row;
    tablectl->_anchor_row = row;
    table->clearSelection();
    tablectl->_select_row(row);
    table->scrollTo(table->model()->index(row, COL_NAME), QAbstractItemView::PositionAtCenter);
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
