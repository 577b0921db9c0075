// The window's side of a batch run: the footer's start and stop buttons, the run lock over the
// settings card, the open-folder command, the shutdown countdown, and the view the scheduler
// drives.
#include "app/main_window.h"
#include "app/shutdown_countdown.h"
#include "app/status_bar.h"
#include "core/app_paths.h"
#include "core/profiles.h"
#include "platform/reveal.h"
#include "queue/run_members.h"
#include "table/table_controller.h"
#include "table/task_model.h"
#include "table/task_table.h"

#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace torvix {

namespace {

const char* START_QSS =
    "QPushButton{background:#4f46e5;color:#ffffff;border:none;border-radius:12px;"
    "font-weight:800;font-size:15.5px;letter-spacing:1px;}"
    "QPushButton:hover{background:#4338ca;}"
    "QPushButton:pressed{background:#3730a3;}"
    "QPushButton:disabled{background:#e5e9f2;color:#a7b0c0;}";

const char* STOP_QSS =
    "QPushButton{background:#fee2e2;color:#dc2626;border:none;border-radius:12px;"
    "font-weight:800;font-size:14px;}"
    "QPushButton:hover{background:#fecaca;}"
    "QPushButton:pressed{background:#fca5a5;}"
    "QPushButton:disabled{background:#f2f4f9;color:#c3cad6;}";

bool is_inside(const QWidget* w, const QWidget* ancestor) {
    for (const QWidget* p = w; p != nullptr; p = p->parentWidget()) {
        if (p == ancestor) {
            return true;
        }
    }
    return false;
}

}  // namespace

QWidget* MainWindow::_build_footer(QWidget* parent) {
    auto* footer = new QFrame(parent);
    footer->setObjectName(QStringLiteral("footer"));
    auto* col = new QVBoxLayout(footer);
    col->setContentsMargins(14, 14, 14, 14);
    col->setSpacing(8);
    auto* row = new QHBoxLayout();
    row->setSpacing(8);
    btn_start = new QPushButton(QStringLiteral("▶  开始压缩"), footer);
    btn_start->setFixedHeight(48);
    btn_start->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    btn_start->setCursor(Qt::PointingHandCursor);
    btn_start->setStyleSheet(QString::fromLatin1(START_QSS));
    connect(btn_start, &QPushButton::clicked, this, &MainWindow::start_queue);
    btn_stop = new QPushButton(QStringLiteral("■  停止"), footer);
    btn_stop->setFixedSize(96, 48);
    btn_stop->setCursor(Qt::PointingHandCursor);
    btn_stop->setEnabled(false);
    btn_stop->setToolTip(QStringLiteral("停止当前整批压缩；未完成文件的临时产物会被删除"));
    btn_stop->setStyleSheet(QString::fromLatin1(STOP_QSS));
    connect(btn_stop, &QPushButton::clicked, this, &MainWindow::stop_queue);
    row->addWidget(btn_start, 1);
    row->addWidget(btn_stop, 0);
    col->addLayout(row);
    footer_hint = new QLabel(QStringLiteral("默认输出到桌面 · H.264 全设备可播"), footer);
    footer_hint->setObjectName(QStringLiteral("hint"));
    footer_hint->setAlignment(Qt::AlignCenter);
    col->addWidget(footer_hint);
    return footer;
}

// ---- start and stop buttons, run lock ---------------------------------------------------------

void MainWindow::_sync_start_button() {
    if (btn_start == nullptr || btn_stop == nullptr) {
        return;  // still being built
    }
    const bool busy = run.running.load();
    const bool cut = is_copy_trim(settings);
    btn_stop->setEnabled(busy);
    btn_start->setEnabled(!busy && (settings_bool(settings, "compress_enabled", true) || cut));
    btn_start->setText(busy  ? QStringLiteral("▶  压缩中…")
                       : cut ? QStringLiteral("▶  极速剪切")
                             : QStringLiteral("▶  开始压缩"));
}

void MainWindow::_set_params_enabled(bool enabled) {
    if (_param_panel == nullptr) {
        return;
    }
    const QList<QWidget*> inside = _param_panel->findChildren<QWidget*>();
    if (enabled) {
        _param_panel->setEnabled(true);
        for (QWidget* w : inside) {
            w->setEnabled(true);
        }
        _sync_output_controls();
        return;
    }
    // The shutdown row stays usable: neither it, nor anything in it, nor any container that
    // holds it is disabled (a disabled container disables all it holds).
    for (QWidget* w : inside) {
        const bool kept =
            w_shutdown != nullptr && (is_inside(w, w_shutdown) || is_inside(w_shutdown, w));
        if (!kept) {
            w->setEnabled(false);
        }
    }
    if (w_shutdown != nullptr) {
        w_shutdown->setEnabled(true);
        for (QWidget* w : w_shutdown->findChildren<QWidget*>()) {
            w->setEnabled(true);
        }
    }
}

// The fast-cut rule, the output-folder rule and the pre-run commit act on the option controls
// of the settings card; with none of them on the card there is nothing to apply.
void MainWindow::_refresh_copy_mode_ui() {}
void MainWindow::_sync_output_controls() {}
void MainWindow::_sync_switch_states() {}

void MainWindow::commit_panel() {
    _sync_switch_states();
}

// ---- open folder --------------------------------------------------------------------------

void MainWindow::on_open_dir() {
    if (const Task* t = tablectl->_ctx_task()) {
        const bool done = t->status == QLatin1String(STATUS_COMPLETED);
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
    // The panel's box allows 5 to 600 seconds; a hand-edited value outside that is limited the
    // same way, so there is always time to cancel.
    const Settings* stored = settings_find(settings, "shutdown.countdown_secs");
    const long long wanted = stored != nullptr ? to_integer(*stored).value_or(60) : 60;
    const int secs = static_cast<int>(std::clamp<long long>(wanted, 5, 600));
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
