#include "app/contents_lock.h"
#include "app/crash_handler.h"
#include "app/error_box.h"
#include "app/guarded_application.h"
#include "app/log_category.h"
#include "app/main_window.h"
#include "app/popup_accessibility.h"
#include "app/selftest.h"
#include "app/single_instance.h"
#include "app/tip_filter.h"
#include "app/translations.h"
#include "core/app_info.h"
#include "core/app_paths.h"
#include "core/log_file.h"
#include "core/settings_store.h"
#include "palette/palette.h"
#include "platform/executable_path.h"
#include "platform/message_box.h"
#include "platform/thread_exit.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QPalette>
#include <QStyleFactory>
#include <cstring>

int main(int argc, char* argv[]) {
    // Before any thread or regular expression: threads must be able to end, and the program too.
    torvix::platform::avoid_thread_local_regex_stacks();
    // The self-test runs without an application object, so the folder comes from the system.
    const QString exe = torvix::platform::executable_file(argv[0]);
    const QString exe_dir = QFileInfo(exe).absolutePath();
    torvix::configure_paths(exe_dir, torvix::detect_layout(exe_dir));

    if (const auto status = torvix::run_box_mode(argc, argv, exe)) {
        return *status;
    }
    // From here on every message, the program's own failures included, is kept in torvix.log.
    torvix::start_log_file(torvix::log_path());
    qCInfo(torvix::log_app).noquote() << "version" << torvix::APP_VERSION << "started:" << exe;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--selftest") == 0) {
            return torvix::run_selftest();
        }
    }

    torvix::install_crash_handler();
    torvix::set_crash_box_program(exe);
    int status = 1;
    try {
        torvix::GuardedApplication app(argc, argv);
        // Before the first window, so a screen reader already running sees the pop-ups too.
        torvix::install_popup_accessibility();
        // The stored language choice (read without touching the file; the window reads it again),
        // for our texts and Qt's alike, before anything shows a word.
        torvix::set_ui_language(app, exe_dir,
                                torvix::SettingsStore(torvix::load_settings()).ui_language());
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        QPalette palette = QApplication::palette();
        palette.setColor(QPalette::ToolTipBase, QColor(QStringLiteral(PAL_WHITE)));
        palette.setColor(QPalette::ToolTipText, QColor(QStringLiteral(PAL_SLATE_800)));
        QApplication::setPalette(palette);
        // Declared after the application object, so its popup window is gone before the
        // widget machinery is torn down.
        torvix::TipFilter tips;
        app.installEventFilter(&tips);
        QApplication::setApplicationName(QString::fromUtf8(torvix::APP_NAME));
        QApplication::setApplicationVersion(QString::fromUtf8(torvix::APP_VERSION));
        const QString icon_path = torvix::icon_path();
        const bool has_icon = QFileInfo(icon_path).isFile();
        if (has_icon) {
            QApplication::setWindowIcon(QIcon(icon_path));
        }
        // Files dropped on the program's icon or opened with it arrive like one drop, in the
        // window already open when there is one.
        QStringList paths;
        for (const QString& arg : QCoreApplication::arguments().mid(1)) {
            paths << QFileInfo(arg).absoluteFilePath();
        }
        const torvix::InstanceClaim claim = torvix::claim_instance(torvix::instance_name(), paths);
        if (claim.handed_over) {
            qCInfo(torvix::log_app) << "handed over to the running window";
            return 0;
        }
        // Taken before the window reads or writes anything in the contents folder, and held
        // until the end of the run.
        const torvix::ContentsLock contents = torvix::lock_contents(torvix::contents_dir());
        if (contents.held_elsewhere) {
            torvix::platform::native_error_box(torvix::app_display_name(),
                                               torvix::contents_busy_text());
            return 1;
        }
        torvix::MainWindow window;
        if (has_icon) {
            window.setWindowIcon(QIcon(icon_path));
        }
        if (claim.server) {
            QObject::connect(claim.server.get(), &torvix::InstanceServer::paths_received, &window,
                             &torvix::MainWindow::open_from_other_start);
        }
        if (!paths.isEmpty()) {
            window.open_when_shown(paths);
        }
        window.start_boot();
        status = app.exec();
    } catch (...) {
        // The window's construction and the event loop may let anything escape: reported as a
        // crash.
        // Start-up failed: report it like any other escaped error, then end with a failure status.
        torvix::report_current_exception();
        status = 1;
    }
    return status;
}
