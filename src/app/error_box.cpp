#include "app/error_box.h"

#include "app/crash_handler.h"
#include "app/translations.h"
#include "core/app_paths.h"
#include "core/settings_store.h"
#include "platform/message_box.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <cstring>

namespace torvix {

namespace {

// The boxes run as programs of their own: they speak the stored language too.
void speak_stored_language(QCoreApplication& app, const QString& program) {
    set_ui_language(app, QFileInfo(program).absolutePath(),
                    SettingsStore(load_settings()).ui_language());
}

// More than the box shows, so a damaged or huge file costs nothing.
constexpr qint64 CRASH_LOG_READ_MAX = 64 * 1024;

int show_error_box(char** argv, const QString& program) {
    // The title and the text are not for Qt: with an argument count of one, none of them can be
    // taken for one of its options.
    int qt_argc = 1;
    QApplication app(qt_argc, argv);
    speak_stored_language(app, program);
    const auto box =
        make_error_box(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    box->exec();
    return 0;
}

// The report in crash.log, or nothing when the crash could not be written there (an older
// report is not this crash's).
int show_crash_box(char** argv, const QString& program, bool log_written) {
    int qt_argc = 1;
    QCoreApplication app(qt_argc, argv);
    speak_stored_language(app, program);
    QString report;
    QFile log(crash_log_path());
    if (log_written && log.open(QIODevice::ReadOnly)) {
        report = QString::fromUtf8(log.read(CRASH_LOG_READ_MAX));
    }
    platform::set_box_program(program);
    crash_box(crash_box_title(), crash_box_text(report));
    return 0;
}

}  // namespace

std::unique_ptr<QMessageBox> make_error_box(const QString& title, const QString& text) {
    auto box = std::make_unique<QMessageBox>();
    box->setIcon(QMessageBox::Critical);
    box->setWindowTitle(title);
    box->setTextFormat(Qt::PlainText);
    box->setText(text.left(CRASH_BOX_MAX));
    box->setStandardButtons(QMessageBox::Ok);
    box->button(QMessageBox::Ok)->setText(QCoreApplication::translate("ErrorBox", "确定"));
    box->setWindowFlag(Qt::WindowStaysOnTopHint);
    return box;
}

std::optional<int> run_box_mode(int argc, char** argv, const QString& program) {
    if (argc == 4 && std::strcmp(argv[1], platform::ERROR_BOX_ARG) == 0) {
        return show_error_box(argv, program);
    }
    if (argc >= 2 && argc <= 3 && std::strcmp(argv[1], CRASH_BOX_ARG) == 0) {
        const bool no_log = argc == 3 && std::strcmp(argv[2], CRASH_BOX_NO_LOG_ARG) == 0;
        if (argc == 2 || no_log) {
            return show_crash_box(argv, program, !no_log);
        }
    }
    return std::nullopt;
}

}  // namespace torvix
