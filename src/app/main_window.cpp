#include "app/main_window.h"

#include "app/float_toast.h"
#include "app/question_box.h"
#include "app/resource_sampler.h"
#include "app/run_habits.h"
#include "app/settings_panel.h"
#include "app/status_bar.h"
#include "app/window_fit.h"
#include "app/window_style.h"
#include "core/app_info.h"
#include "core/app_paths.h"
#include "core/profiles.h"
#include "core/settings_store.h"
#include "detect/segment_detector.h"
#include "queue/encode_worker.h"
#include "queue/intake.h"
#include "queue/prober.h"
#include "queue/queue_saver.h"
#include "queue/run_state.h"
#include "table/engine_text.h"
#include "table/label_text.h"
#include "table/sortable_header.h"
#include "table/table_controller.h"
#include "table/task_info_dialog.h"
#include "table/task_table.h"
#include "update_ui/update_flow.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QMutexLocker>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QThread>
#include <QVBoxLayout>
#include <cmath>

namespace torvix {

MainWindow::MainWindow() : MainWindow(Options{}) {}

MainWindow::MainWindow(Options options) : options_(std::move(options)) {
    qRegisterMetaType<torvix::UpdateInfo>();
    setWindowTitle(app_display_name() + QStringLiteral(" v") + QString::fromUtf8(APP_VERSION));
    setMinimumSize(MIN_W, MIN_H);
    store_ = SettingsStore::load();
    sampler_ = std::make_unique<ResourceSampler>(run_.running);
    restore_queue();
    build_ui();
    connect_parts();
    connect_scheduler();
    // Awake while encoding, progress on the taskbar button, a notice when a run ends unseen.
    new RunHabits(*scheduler_, tasks_, run_, this);
    connect_measurer();
    panel_->apply_options_to_controls(store_.options());
    restore_window();
    table_ctl_->refresh_table();
    update_status();
    start_queue_keeping();
    QTimer::singleShot(UPDATE_CHECK_DELAY_MS, this,
                       [this] { update_flow_->start_update_check(true); });

    // The program quitting and the session ending close the window without a question: nobody
    // would be there to answer it.
    if (QCoreApplication* app = QCoreApplication::instance()) {
        app->installEventFilter(this);
    }
#if QT_CONFIG(sessionmanager)
    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(gui, &QGuiApplication::commitDataRequest, this,
                [this] { close_without_asking_ = true; });
    }
#endif
}

MainWindow::~MainWindow() {
    // Without a close (the program quits from elsewhere) the last changes are kept too; the
    // writer finishes before the list it copies from goes with the window.
    queue_saver_->flush();
    delete queue_saver_;
    queue_saver_ = nullptr;
    // Its encodes end with it, as on a close: a worker left running would go on writing into
    // the user's folder with nobody to finish or delete its file, and on Windows the open file
    // keeps the next start from deleting it. The list saved above keeps them as interrupted.
    scheduler_->cancel_all();
    stop_background_work();
    scheduler_->shutdown();
    sampler_->stop();
    sampler_->wait();
    // The update flow (a child) cuts its link to a check still running and waits only briefly.
    delete update_flow_;
    update_flow_ = nullptr;
}

void MainWindow::build_ui() {
    setStyleSheet(window_style_sheet());
    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("central"));
    auto* outer = new QVBoxLayout(central);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* body = new QWidget(central);
    auto* row = new QHBoxLayout(body);
    row->setContentsMargins(16, 16, 16, 14);
    row->setSpacing(14);
    row->addWidget(build_main_area(), 1);
    row->addWidget(build_settings_panel(), 0);
    outer->addWidget(body, 1);
    setCentralWidget(central);
    float_ = new FloatToast(central);

    status_ = new StatusBar([this] { return table_ctl_->status_tasks(); }, run_, sampler_.get(),
                            &now_secs, this);
    status_->set_tally([this]() -> const StatusTally& { return table_ctl_->status_tally(); });
    setStatusBar(status_);
    status_timer_ = new QTimer(this);
    status_timer_->setInterval(800);
    connect(status_timer_, &QTimer::timeout, status_, &StatusBar::sb_idle_tick);
    status_timer_->start();
    if (options_.start_resource_sampler) {
        sampler_->res_start();
    }

    prober_ = new Prober(tasks_, this);
    intake_ = new Intake(tasks_, run_, store_.options(), this);
    scheduler_ = new Scheduler(tasks_, run_, options_.worker_factory, this);
    // After the queue's restore, which deleted what an interrupted encode left in them.
    scheduler_->keep_folder_list(created_folders_path());
    build_measurer();

    boot_ = new BootSequence(
        [this] {
            show();
            raise();
            on_main_shown();
        },
        force_pending_, options_.boot_times, this);
    build_update_flow();
}

void MainWindow::build_update_flow() {
    UpdateFlow::Options flow_options;
    flow_options.checker = options_.update_checker;
    flow_options.development_run = current_layout() == Layout::Development;
    update_flow_ = new UpdateFlow(store_, force_pending_, this, flow_options, this);
    if (options_.configure_update_flow) {
        options_.configure_update_flow(*update_flow_);
    }
}

QWidget* MainWindow::build_main_area() {
    auto* area = new QWidget(this);
    auto* col = new QVBoxLayout(area);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);

    auto* bar = new QHBoxLayout();
    bar->setSpacing(10);
    auto button = [this](const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setCursor(Qt::PointingHandCursor);
        b->setStyleSheet(toolbar_button_style());
        return b;
    };
    // Object names let the keyboard tests and the accessibility tree tell the buttons apart.
    add_button_ = button(tr("➕  添加文件"));
    add_button_->setObjectName(QStringLiteral("add_files_button"));
    connect(add_button_, &QPushButton::clicked, this, &MainWindow::on_add_files);
    add_folder_button_ = button(tr("📁  添加文件夹"));
    add_folder_button_->setObjectName(QStringLiteral("add_folder_button"));
    connect(add_folder_button_, &QPushButton::clicked, this, &MainWindow::on_add_folder);
    open_folder_button_ = button(tr("📂  打开目录"));
    open_folder_button_->setObjectName(QStringLiteral("open_folder_button"));
    connect(open_folder_button_, &QPushButton::clicked, this, &MainWindow::on_open_dir);
    requeue_button_ = button(tr("🔄  重新列队"));
    requeue_button_->setObjectName(QStringLiteral("requeue_button"));
    connect(requeue_button_, &QPushButton::clicked, this, &MainWindow::requeue_tasks);
    clear_button_ = button(tr("🗑  清空"));
    clear_button_->setObjectName(QStringLiteral("clear_button"));
    connect(clear_button_, &QPushButton::clicked, this, &MainWindow::clear_queue);
    requeue_button_->setToolTip(
        tr("把任务恢复为「排队」状态，便于调整参数后重新压缩。\n"
           "选中若干行 → 只重置选中的；未选中 → 重置全部。"));
    open_folder_button_->setToolTip(
        tr("单击列表中的某个文件后再点这里：\n"
           "  · 该文件为「排队 / 压缩中 / 失败」→ 打开并定位它的源文件\n"
           "  · 该文件为「完成」→ 打开并定位压缩好的成品\n"
           "未选中任何文件时，直接打开输出目录。"));
    bar->addWidget(add_button_);
    bar->addWidget(add_folder_button_);
    bar->addStretch(1);
    bar->addWidget(open_folder_button_);
    bar->addWidget(requeue_button_);
    bar->addWidget(clear_button_);
    col->addLayout(bar);

    auto* card = new QFrame(this);
    card->setObjectName(QStringLiteral("card"));
    auto* card_layout = new QVBoxLayout(card);
    card_layout->setContentsMargins(10, 10, 10, 10);
    card_layout->setSpacing(0);
    table_ = new TaskTable(this, card);
    empty_label_ = make_empty_label(card);
    empty_label_->setObjectName(QStringLiteral("empty_list_label"));
    table_ctl_ = new TableController(tasks_, store_.options(), run_, table_, empty_label_, this);
    card_layout->addWidget(table_);
    card_layout->addWidget(empty_label_);
    col->addWidget(card, 1);
    setAcceptDrops(true);
    return area;
}

QWidget* MainWindow::build_settings_panel() {
    panel_ = new SettingsPanel(store_.options(), run_, this);
    panel_->set_ui_language(store_.ui_language());
    return panel_;
}

void MainWindow::connect_parts() {
    // Files coming in: their rows, their probes, the counts and what the request did.
    connect(intake_, &Intake::list_grew, this, [this](bool sort) {
        if (sort) {
            table_ctl_->default_sort_by_name();
        } else {
            table_ctl_->rows_appended();
        }
    });
    connect(intake_, &Intake::probes_wanted, prober_, &Prober::queue_probes);
    connect(intake_, &Intake::counts_changed, this, &MainWindow::update_status);
    connect(intake_, &Intake::notice, this, [this](const Notice& n) { toast(notice_text(n)); });
    connect(prober_, &Prober::media_changed, table_ctl_, &TableController::media_changed);

    // The table: its commands reach the run, its changes the status bar and the buttons.
    connect(table_ctl_, &TableController::message, this, &MainWindow::toast);
    connect(table_ctl_, &TableController::rows_removed, this, &MainWindow::update_status);
    connect(table_ctl_, &TableController::progress_moved, status_,
            qOverload<>(&StatusBar::update_total));
    connect(table_ctl_, &TableController::rows_or_selection_changed, panel_,
            &SettingsPanel::sync_start_button);
    connect(table_ctl_, &TableController::list_shown, this, [this](bool has_tasks) {
        for (QPushButton* b : {requeue_button_, clear_button_, open_folder_button_}) {
            if (b->isEnabled() != has_tasks) {
                b->setEnabled(has_tasks);
            }
        }
    });
    table_ctl_->set_encodes_alive_probe([this] { return scheduler_->workers_alive(); });
    connect(table_ctl_, &TableController::info_requested, this, &MainWindow::show_task_path);
    connect(table_ctl_, &TableController::open_folder_requested, this, &MainWindow::on_open_dir);
    connect(table_ctl_, &TableController::jump_requested, scheduler_, &Scheduler::jump_queue);
    connect(table_ctl_, &TableController::cancel_requested, scheduler_, &Scheduler::cancel_task);

    // The settings column: every change stored and saved, then shown once in the table; the
    // footer's commands go to the run, which is handed the stored options at its start.
    connect(panel_, &SettingsPanel::options_changed, this, [this](const BatchOptions& o) {
        store_.set_options(o);
        save_settings();
        scheduler_->set_shutdown_when_done(store_.options().shutdown);
        // Measurements under other encode options stop; figures kept for these show at once.
        measurer_->options_changed();
        table_ctl_->options_changed();
    });
    connect(panel_, &SettingsPanel::output_format_changed, this,
            [this] { scheduler_->plan_queued_outputs(store_.options()); });
    connect(panel_, &SettingsPanel::start_requested, this,
            [this] { scheduler_->start_queue(store_.options()); });
    connect(panel_, &SettingsPanel::pause_toggle_requested, scheduler_, &Scheduler::toggle_pause);
    connect(panel_, &SettingsPanel::stop_requested, scheduler_, &Scheduler::stop_queue);
    connect(panel_, &SettingsPanel::message, this, &MainWindow::toast);
    // The language is stored at once and read at the next start: the open window stays as it is.
    connect(panel_, &SettingsPanel::ui_language_chosen, this, [this](UiLanguage language) {
        store_.set_ui_language(language);
        save_settings();
        toast(tr("界面语言将在下次启动时生效"));
    });
    connect(panel_, &SettingsPanel::detect_requested, this, &MainWindow::detect_segments);

    // The update flow and the start-up it may hold back.
    connect(update_flow_, &UpdateFlow::message, this, &MainWindow::toast);
    connect(update_flow_, &UpdateFlow::settings_changed, this, &MainWindow::save_settings);
    connect(update_flow_, &UpdateFlow::check_state_changed, boot_,
            &BootSequence::set_update_checked);
    connect(update_flow_, &UpdateFlow::force_screen_shown, boot_, &BootSequence::close_splash);
    connect(update_flow_, &UpdateFlow::window_released, boot_, &BootSequence::show_held_main);
    connect(update_flow_, &UpdateFlow::window_close_wanted, this,
            &MainWindow::close_without_asking);
    connect(update_flow_, &UpdateFlow::quit_wanted, this, [] { QCoreApplication::quit(); });
    connect(update_flow_, &UpdateFlow::boot_update_done, boot_, &BootSequence::on_boot_update_done);
}

void MainWindow::restore_window() {
    auto [w, h] = store_.window_size();
    // The stored size is the client area; with the title bar and borders around it the whole
    // window must fit the screen's free area (a 1280x720 screen with a taskbar has little to
    // spare). The frame is not known before the window is shown: estimated here, measured in
    // fit_to_screen once shown. The minimum size still applies.
    QRect client(QPoint(0, 0), QSize(std::max(w, MIN_W), std::max(h, MIN_H)));
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        client = fit_window(client, FRAME_ESTIMATE, screen->availableGeometry(), minimumSize());
    }
    resize(client.size());
}

void MainWindow::fit_to_screen() {
    const QScreen* s = screen();
    if (s == nullptr || !isVisible() || isMaximized() || isFullScreen()) {
        return;
    }
    // geometry() is the client area and frameGeometry() includes the title bar and borders, so the
    // difference between them gives the real margins.
    const QRect fitted = fit_window(geometry(), frame_margins(frameGeometry(), geometry()),
                                    s->availableGeometry(), minimumSize());
    // Leaving an unchanged rectangle alone avoids a needless move and resize.
    if (fitted != geometry()) {
        setGeometry(fitted);
    }
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // A window can be shown many times, for example after being hidden. Fitting only on the first
    // show keeps later ones from overriding where the user has put it.
    if (!fitted_once_) {
        fitted_once_ = true;
        // After the window system has placed the window and knows its frame.
        QTimer::singleShot(0, this, &MainWindow::fit_to_screen);
    }
}

void MainWindow::show_task_path(const QString& id) {
    Task* t = tasks_.find(id);
    if (t == nullptr) {
        return;
    }
    if (!t->media || *t->media == MediaInfo{}) {
        const MediaInfo probed = prober_->probe_now(t->input_path);
        if (!(probed == MediaInfo{})) {
            t->media = probed;
            table_ctl_->media_changed(id);
        }
    }
    // The dialog works on a copy: the list may change while it is open.
    TaskInfoDialog dialog(*t, store_.options(), run_, this, &measurer_->estimates());
    connect(&dialog, &TaskInfoDialog::message, this, &MainWindow::toast);
    connect(&dialog, &TaskInfoDialog::float_message, this,
            [this](const QString& msg) { float_toast(msg); });
    info_dialog_ = &dialog;
    dialog.exec();
    info_dialog_ = nullptr;
}

void MainWindow::on_add_files() {
    const QStringList paths = QFileDialog::getOpenFileNames(
        this, tr("选择视频文件"), store_.add_dialog_dir(),
        // The same extensions a drop accepts, so the dialog hides nothing intake_ would take.
        tr("视频文件 (%1);;所有文件 (*.*)").arg(video_name_patterns().join(QLatin1Char(' '))));
    if (!paths.isEmpty()) {
        remember_add_dir(QFileInfo(paths.first()).absolutePath());
        add_files(paths);
    }
}

void MainWindow::on_add_folder() {
    const QString dir =
        QFileDialog::getExistingDirectory(this, tr("选择文件夹"), store_.add_dialog_dir());
    if (!dir.isEmpty()) {
        // Where the folder sits, so the next dialog shows it among its neighbours.
        remember_add_dir(QFileInfo(dir).absolutePath());
        add_folder(dir);
    }
}

void MainWindow::remember_add_dir(const QString& dir) {
    store_.set_add_dialog_dir(dir);
    save_settings();
}

void MainWindow::add_files(const QStringList& paths) {
    intake_->add_files(paths);
}

void MainWindow::add_folder(const QString& dir) {
    intake_->add_folder(dir);
}

void MainWindow::add_dropped_paths(const QStringList& paths) {
    intake_->add_paths(paths);
}

void MainWindow::open_when_shown(const QStringList& paths) {
    open_on_show_ = paths;
}

void MainWindow::open_from_other_start(const QStringList& paths) {
    // Appending rather than assigning keeps the paths of this start's own command line and those
    // of several later starts until _on_main_shown takes them all.
    if (!isVisible()) {
        open_on_show_ << paths;
        return;
    }
    if (isMinimized()) {
        // Clears only the minimized bit, so a window that was maximized before comes back
        // maximized.
        setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    }
    raise();
    activateWindow();
    // A later start without paths just brings the window forward.
    if (!paths.isEmpty()) {
        add_dropped_paths(paths);
    }
}

void MainWindow::on_main_shown() {
    if (const auto& notice = store_.load_notice(); notice && !load_notice_shown_) {
        load_notice_shown_ = true;
        toast(settings_repair_text(*notice));
    }
    if (queue_notice_) {
        toast(*std::exchange(queue_notice_, std::nullopt));
    }
    if (!open_on_show_.isEmpty()) {
        const QStringList paths = std::exchange(open_on_show_, {});
        add_dropped_paths(paths);
    }
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    // Drags without URLs, such as selected text, are refused here and so never reach dropEvent.
    if (event->mimeData()->hasUrls()) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void MainWindow::dropEvent(QDropEvent* event) {
    add_dropped_paths(local_paths(event->mimeData()->urls()));
    event->acceptProposedAction();
}

void MainWindow::stop_background_work() {
    // Reading folders and probing stop first: nothing they deliver is wanted any more.
    intake_->shutdown();
    prober_->shutdown();
    measurer_->shutdown();
    // Its thread is joined and its ffmpeg killed before anything it reads goes.
    delete detector_;
    detector_ = nullptr;
}

void MainWindow::update_status() {
    status_->update_status();
    panel_->sync_start_button();
}

bool MainWindow::save_settings() {
    return store_.save();
}

void MainWindow::set_batch_options(const BatchOptions& options) {
    store_.set_options(options);
    save_settings();
    panel_->apply_options_to_controls(store_.options());
    scheduler_->set_shutdown_when_done(store_.options().shutdown);
    table_ctl_->options_changed();
    measurer_->options_changed();
}

void MainWindow::toast(const QString& msg) {
    status_->show_state_message(msg);
    float_toast(msg);
}

void MainWindow::float_toast(const QString& msg, int msecs) {
    float_->float_toast(msg, msecs);
}

void MainWindow::start_boot() {
    boot_->start_boot();
}

MainWindow::TestSeam MainWindow::test_seam() {
    return {store_, run_, tasks_, force_pending_, sampler_.get()};
}

// Watches the application object, where the constructor installed it. It only notes that a quit is
// coming and passes the event to the base class, so the quit itself goes ahead.
bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == QCoreApplication::instance() && event->type() == QEvent::Quit) {
        close_without_asking_ = true;
    }
    return QMainWindow::eventFilter(watched, event);
}

bool MainWindow::confirm_stop(const QString& question) {
    const int encoding = scheduler_->encodes_in_progress();
    if (encoding == 0) {
        return true;
    }
    return ask_yes_no(this, app_display_name(),
                      question.isEmpty() ? stop_question_text(encoding) : question);
}

void MainWindow::clear_queue() {
    if (confirm_stop(clear_question_text(scheduler_->encodes_in_progress(), tasks_.size()))) {
        scheduler_->clear_queue();
        cancel_detection(QString());
    }
}

void MainWindow::close_without_asking() {
    // Has to be set before close(), which delivers the close event, and with it the check of this
    // flag, before it returns.
    close_without_asking_ = true;
    close();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (!close_without_asking_ && !confirm_stop()) {
        event->ignore();
        return;
    }
    sampler_->stop();
    // Encodes are asked to stop first so that ffmpeg winds down while the rest stops; a worker
    // that does not end in time is not waited for any longer, the close goes on.
    scheduler_->cancel_all();
    stop_background_work();
    scheduler_->shutdown();
    store_.set_window_size({width(), height()});
    save_settings();
    // After the encodes have ended, so the file holds the rows as they are left.
    queue_saver_->mark_dirty();
    queue_saver_->flush();
    QMainWindow::closeEvent(event);
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    float_->reposition();
}

}  // namespace torvix
