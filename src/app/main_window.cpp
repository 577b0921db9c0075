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
#include "core/settings_store.h"
#include "detect/segment_detector.h"
#include "queue/encode_worker.h"
#include "queue/intake.h"
#include "queue/prober.h"
#include "queue/queue_saver.h"
#include "queue/run_state.h"
#include "table/sortable_header.h"
#include "table/table_controller.h"
#include "table/task_info_dialog.h"
#include "table/task_table.h"
#include "update/update_flow.h"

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
    setWindowTitle(QString::fromUtf8(APP_NAME) + QStringLiteral(" v") +
                   QString::fromUtf8(APP_VERSION));
    setMinimumSize(MIN_W, MIN_H);
    store = SettingsStore::load();
    sampler_ = std::make_unique<ResourceSampler>(run.running);
    _restore_queue();
    _init_ui();
    _restore_window();
    refresh_table();
    update_status();
    _start_queue_keeping();

    boot_ = new BootSequence(
        [this] {
            show();
            raise();
            _on_main_shown();
        },
        _force_pending, options_.boot_times, this);

    UpdateFlow::Hooks flow_hooks;
    flow_hooks.window = this;
    flow_hooks.toast = [this](const QString& msg) { toast(msg); };
    flow_hooks.save_settings = [this] { return save_settings(); };
    flow_hooks.close_splash = [this] { boot_->close_splash(); };
    flow_hooks.show_window = [this] { boot_->show_held_main(); };
    flow_hooks.close_window = [this] { close_without_asking(); };
    flow_hooks.quit = [] { QCoreApplication::quit(); };
    flow_hooks.development_run = [] { return current_layout() == Layout::Development; };
    flow_hooks.set_update_checked = [this](bool checked) { boot_->set_update_checked(checked); };
    UpdateFlow::Options flow_options;
    flow_options.checker = options_.update_checker;
    update_flow = new UpdateFlow(store, _force_pending, std::move(flow_hooks), flow_options, this);
    if (options_.configure_update_flow) {
        options_.configure_update_flow(*update_flow);
    }
    connect(update_flow, &UpdateFlow::boot_update_done, this, &MainWindow::_on_boot_update_done);
    QTimer::singleShot(UPDATE_CHECK_DELAY_MS, this, [this] { _start_update_check(true); });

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
    queue_saver->flush();
    delete queue_saver;
    queue_saver = nullptr;
    stop_background_work();
    sampler_->stop();
    sampler_->wait();
    // The update flow (a child) cuts its link to a check still running and waits only briefly.
    delete update_flow;
    update_flow = nullptr;
}

void MainWindow::_init_ui() {
    _apply_style();
    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("central"));
    auto* outer = new QVBoxLayout(central);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* body = new QWidget(central);
    auto* row = new QHBoxLayout(body);
    row->setContentsMargins(16, 16, 16, 14);
    row->setSpacing(14);
    row->addWidget(_build_main_area(), 1);
    row->addWidget(_build_settings_panel(), 0);
    outer->addWidget(body, 1);
    setCentralWidget(central);
    float_ = new FloatToast(central);

    status = new StatusBar([this] { return tablectl->status_tasks(); }, run, sampler_.get(),
                           &now_secs, this);
    setStatusBar(status);
    _sb_timer = new QTimer(this);
    _sb_timer->setInterval(800);
    connect(_sb_timer, &QTimer::timeout, status, &StatusBar::_sb_idle_tick);
    _sb_timer->start();
    if (options_.start_resource_sampler) {
        sampler_->_res_start();
    }

    prober = new Prober(
        tasks,
        [this](const QString& id) {
            tablectl->media_changed(id);
            if (measurer != nullptr) {
                measurer->media_changed(id);
            }
        },
        this);
    Intake::Hooks intake_hooks;
    intake_hooks.running = [this] { return run.running.load(); };
    intake_hooks.skip_own_outputs = [this] { return store.options().skip_compressed; };
    intake_hooks.list_grew = [this](bool sort) {
        if (sort) {
            tablectl->default_sort_by_name();
        } else {
            refresh_table();
        }
    };
    intake_hooks.queue_probes = [this](const std::vector<QString>& ids) {
        prober->queue_probes(ids);
    };
    intake_hooks.update_status = [this] { update_status(); };
    intake_hooks.toast = [this](const QString& msg) { toast(msg); };
    intake = new Intake(tasks, std::move(intake_hooks), this);
    scheduler = new Scheduler(tasks, store.options(), run, options_.worker_factory, this);
    // After the queue's restore, which deleted what an interrupted encode left in them.
    scheduler->keep_folder_list(created_folders_path());
    _connect_scheduler();
    // Awake while encoding, progress on the taskbar button, a notice when a run ends unseen.
    new RunHabits(*scheduler, tasks, run, this);
    _connect_measurer();
    panel->apply_options_to_controls(store.options());
}

void MainWindow::_apply_style() {
    setStyleSheet(window_style_sheet());
}

QWidget* MainWindow::_build_main_area() {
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
    btn_add = button(QStringLiteral("➕  添加文件"));
    connect(btn_add, &QPushButton::clicked, this, &MainWindow::on_add_files);
    btn_add_folder = button(QStringLiteral("📁  添加文件夹"));
    connect(btn_add_folder, &QPushButton::clicked, this, &MainWindow::on_add_folder);
    btn_open_out = button(QStringLiteral("📂  打开目录"));
    connect(btn_open_out, &QPushButton::clicked, this, &MainWindow::on_open_dir);
    btn_requeue = button(QStringLiteral("🔄  重新列队"));
    connect(btn_requeue, &QPushButton::clicked, this, &MainWindow::requeue_tasks);
    btn_clear = button(QStringLiteral("🗑  清空"));
    connect(btn_clear, &QPushButton::clicked, this, &MainWindow::clear_queue);
    btn_requeue->setToolTip(
        QStringLiteral("把任务恢复为「排队」状态，便于调整参数后重新压缩。\n"
                       "选中若干行 → 只重置选中的；未选中 → 重置全部。"));
    btn_open_out->setToolTip(
        QStringLiteral("单击列表中的某个文件后再点这里：\n"
                       "  · 该文件为「排队 / 压缩中 / 失败」→ 打开并定位它的源文件\n"
                       "  · 该文件为「完成」→ 打开并定位压缩好的成品\n"
                       "未选中任何文件时，直接打开输出目录。"));
    bar->addWidget(btn_add);
    bar->addWidget(btn_add_folder);
    bar->addStretch(1);
    bar->addWidget(btn_open_out);
    bar->addWidget(btn_requeue);
    bar->addWidget(btn_clear);
    col->addLayout(bar);

    auto* card = new QFrame(this);
    card->setObjectName(QStringLiteral("card"));
    auto* card_layout = new QVBoxLayout(card);
    card_layout->setContentsMargins(10, 10, 10, 10);
    card_layout->setSpacing(0);
    table = new TaskTable(this, card);
    empty_label = make_empty_label(card);
    TableController::Hooks hooks;
    hooks.toast = [this](const QString& msg) { toast(msg); };
    hooks.update_status = [this] { update_status(); };
    hooks.update_total = [this] { status->_update_total(); };
    hooks.list_buttons = [this](bool has_tasks) {
        for (QPushButton* b : {btn_requeue, btn_clear, btn_open_out}) {
            if (b->isEnabled() != has_tasks) {
                b->setEnabled(has_tasks);
            }
        }
    };
    hooks.workers_alive = [this] { return scheduler != nullptr && scheduler->workers_alive(); };
    hooks.show_task_path = [this](const QString& id) { show_task_path(id); };
    hooks.sync_start_button = [this] { _sync_start_button(); };
    hooks.on_open_dir = [this] { on_open_dir(); };
    hooks.jump_queue = [this](const QString& id) { jump_queue(id); };
    hooks.cancel_task = [this](const QString& id) { cancel_task(id); };
    tablectl = new TableController(tasks, store.options(), run, table, empty_label,
                                   std::move(hooks), this);
    _hdr = tablectl->header();
    card_layout->addWidget(table);
    card_layout->addWidget(empty_label);
    col->addWidget(card, 1);
    setAcceptDrops(true);
    return area;
}

QWidget* MainWindow::_build_settings_panel() {
    SettingsPanel::Hooks hooks;
    hooks.refresh_estimates = [this] { tablectl->refresh_estimates(); };
    hooks.refresh_trim_badges = [this] { tablectl->_refresh_trim_badges(); };
    hooks.assign_output_paths = [this] {
        if (scheduler != nullptr) {
            scheduler->_assign_output_paths();
        }
    };
    hooks.start_queue = [this] { start_queue(); };
    hooks.stop_queue = [this] { stop_queue(); };
    hooks.toggle_pause = [this] { toggle_pause(); };
    hooks.toast = [this](const QString& msg) { toast(msg); };
    panel = new SettingsPanel(store.options(), run, std::move(hooks), this);
    connect(panel, &SettingsPanel::detect_requested, this, &MainWindow::detect_segments);
    connect(panel, &SettingsPanel::options_changed, this, [this](const BatchOptions& o) {
        store.set_options(o);
        save_settings();
        // Measurements under other encode options stop; figures kept for these show at once.
        if (measurer != nullptr) {
            measurer->options_changed();
            tablectl->refresh_estimates();
        }
    });
    _param_panel = panel->_param_panel;
    btn_start = panel->btn_start;
    btn_pause = panel->btn_pause;
    btn_stop = panel->btn_stop;
    return panel;
}

void MainWindow::_restore_window() {
    auto [w, h] = store.window_size();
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
    const QRect fitted = fit_window(geometry(), frame_margins(frameGeometry(), geometry()),
                                    s->availableGeometry(), minimumSize());
    if (fitted != geometry()) {
        setGeometry(fitted);
    }
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!fitted_once_) {
        fitted_once_ = true;
        // After the window system has placed the window and knows its frame.
        QTimer::singleShot(0, this, &MainWindow::fit_to_screen);
    }
}

void MainWindow::refresh_table(std::optional<QSet<QString>> keep_ids) {
    tablectl->refresh_table(std::move(keep_ids));
}

void MainWindow::show_task_path(const QString& id) {
    Task* t = tasks.find(id);
    if (t == nullptr) {
        return;
    }
    if (!t->media || *t->media == MediaInfo{}) {
        const MediaInfo probed = prober->probe_now(t->input_path);
        if (!(probed == MediaInfo{})) {
            t->media = probed;
            tablectl->media_changed(id);
        }
    }
    TaskInfoDialog::Hooks hooks;
    hooks.toast = [this](const QString& msg) { toast(msg); };
    hooks.float_toast = [this](const QString& msg) { float_toast(msg); };
    // The dialog works on a copy: the list may change while it is open.
    TaskInfoDialog dialog(*t, store.options(), run, std::move(hooks), this, &measurer->estimates());
    info_dialog_ = &dialog;
    dialog.exec();
    info_dialog_ = nullptr;
}

void MainWindow::on_add_files() {
    const QStringList paths = QFileDialog::getOpenFileNames(
        this, QStringLiteral("选择视频文件"), store.add_dialog_dir(),
        QStringLiteral("视频文件 (*.mp4 *.mkv *.mov *.avi *.webm *.flv *.wmv *.m4v *.ts *.mts "
                       "*.mpg *.mpeg *.rmvb *.vob *.asf *.f4v *.3gp);;所有文件 (*.*)"));
    if (!paths.isEmpty()) {
        remember_add_dir(QFileInfo(paths.first()).absolutePath());
        add_files(paths);
    }
}

void MainWindow::on_add_folder() {
    const QString dir = QFileDialog::getExistingDirectory(this, QStringLiteral("选择文件夹"),
                                                          store.add_dialog_dir());
    if (!dir.isEmpty()) {
        // Where the folder sits, so the next dialog shows it among its neighbours.
        remember_add_dir(QFileInfo(dir).absolutePath());
        add_folder(dir);
    }
}

void MainWindow::remember_add_dir(const QString& dir) {
    store.set_add_dialog_dir(dir);
    save_settings();
}

void MainWindow::add_files(const QStringList& paths) {
    intake->add_files(paths);
}

void MainWindow::add_folder(const QString& dir) {
    intake->add_folder(dir);
}

void MainWindow::add_dropped_paths(const QStringList& paths) {
    intake->add_paths(paths);
}

void MainWindow::open_when_shown(const QStringList& paths) {
    open_on_show_ = paths;
}

void MainWindow::open_from_other_start(const QStringList& paths) {
    if (!isVisible()) {
        open_on_show_ << paths;
        return;
    }
    if (isMinimized()) {
        setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    }
    raise();
    activateWindow();
    if (!paths.isEmpty()) {
        add_dropped_paths(paths);
    }
}

void MainWindow::_on_main_shown() {
    if (const auto& notice = store.load_notice(); notice && !load_notice_shown_) {
        load_notice_shown_ = true;
        toast(*notice);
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
    if (intake != nullptr) {
        intake->shutdown();
    }
    if (prober != nullptr) {
        prober->shutdown();
    }
    if (measurer != nullptr) {
        measurer->shutdown();
    }
    // Its thread is joined and its ffmpeg killed before anything it reads goes.
    delete detector_;
    detector_ = nullptr;
}

void MainWindow::update_status() {
    status->update_status();
    _sync_start_button();
}

bool MainWindow::save_settings() {
    return store.save();
}

void MainWindow::set_batch_options(const BatchOptions& options) {
    store.set_options(options);
    save_settings();
    panel->apply_options_to_controls(store.options());
    tablectl->refresh_estimates();
    tablectl->_refresh_trim_badges();
    measurer->options_changed();
}

void MainWindow::toast(const QString& msg) {
    status->show_state_message(msg);
    float_toast(msg);
}

void MainWindow::float_toast(const QString& msg, int msecs) {
    float_->float_toast(msg, msecs);
}

void MainWindow::start_boot() {
    boot_->start_boot();
}

void MainWindow::_on_boot_update_done() {
    boot_->_on_boot_update_done();
}

long long MainWindow::_get_check_interval() const {
    return update_flow->_get_check_interval();
}

void MainWindow::_start_update_check(bool force_check) {
    update_flow->_start_update_check(force_check);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == QCoreApplication::instance() && event->type() == QEvent::Quit) {
        close_without_asking_ = true;
    }
    return QMainWindow::eventFilter(watched, event);
}

bool MainWindow::confirm_stop(const QString& question) {
    const int encoding = scheduler->encodes_in_progress();
    if (encoding == 0) {
        return true;
    }
    return ask_yes_no(this, QString::fromUtf8(APP_NAME),
                      question.isEmpty() ? stop_question_text(encoding) : question);
}

void MainWindow::clear_queue() {
    if (confirm_stop(clear_question_text(scheduler->encodes_in_progress(), tasks.size()))) {
        scheduler->clear_queue();
        cancel_detection(QString());
    }
}

void MainWindow::close_without_asking() {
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
    scheduler->cancel_all();
    stop_background_work();
    scheduler->shutdown();
    store.set_window_size({width(), height()});
    save_settings();
    // After the encodes have ended, so the file holds the rows as they are left.
    queue_saver->mark_dirty();
    queue_saver->flush();
    QMainWindow::closeEvent(event);
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    if (float_ != nullptr) {
        float_->reposition();
    }
}

}  // namespace torvix
