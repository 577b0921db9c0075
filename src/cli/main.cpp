// torvix-cli: the compressor's engine from a command line, for scripts and servers.
#include "cli/cli_ledger.h"
#include "cli/cli_options.h"
#include "cli/cli_output.h"
#include "cli/cli_run.h"
#include "cli/cli_watch.h"
#include "core/app_info.h"
#include "core/app_paths.h"
#include "platform/console.h"
#include "platform/executable_path.h"
#include "platform/thread_exit.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QTimer>
#include <cstdio>
#include <optional>
#include <variant>

namespace {

void print(std::FILE* to, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), to);
    std::fflush(to);
}

}  // namespace

int main(int argc, char* argv[]) {
    torvix::platform::avoid_thread_local_regex_stacks();
    torvix::platform::prepare_console();
    // The same contents folder as the window beside it: its settings.json gives the defaults.
    const QString exe = torvix::platform::executable_file(argv[0]);
    const QString exe_dir = QFileInfo(exe).absolutePath();
    torvix::configure_paths(exe_dir, torvix::detect_layout(exe_dir));

    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("torvix-cli"));
    QCoreApplication::setApplicationVersion(QString::fromUtf8(torvix::APP_VERSION));

    auto parsed = torvix::parse_command_line(QCoreApplication::arguments());
    if (const auto* done = std::get_if<torvix::CliExit>(&parsed)) {
        print(done->status == torvix::EXIT_ALL_DONE ? stdout : stderr, done->text);
        return done->status;
    }
    torvix::CliRequest request = std::get<torvix::CliRequest>(std::move(parsed));
    if (request.print_options) {
        print(stdout, QString::fromStdString(torvix::request_document(request).dump(2)) + u'\n');
        return torvix::EXIT_ALL_DONE;
    }
    if (!request.verbose) {
        // The engine's own notes are for its log; warnings still reach the standard error.
        QLoggingCategory::setFilterRules(
            QStringLiteral("torvix.*.debug=false\ntorvix.*.info=false"));
    }

    const bool terminal = !request.json && torvix::platform::stdout_is_terminal();
    torvix::CliOutput output(terminal ? torvix::CliOutput::Mode::Terminal
                                      : torvix::CliOutput::Mode::Json);
    torvix::platform::InterruptWatcher interrupts;
    int status = torvix::EXIT_ALL_DONE;
    if (!request.watch.isEmpty()) {
        torvix::CliWatch watch(request, output);
        QObject::connect(&interrupts, &torvix::platform::InterruptWatcher::interrupted, &watch,
                         &torvix::CliWatch::interrupt);
        // Nobody reads what the watch says any more: it stops as on Ctrl+C, out of the write.
        output.on_broken(
            [&watch] { QTimer::singleShot(0, &watch, [&watch] { watch.interrupt(1); }); });
        QObject::connect(&watch, &torvix::CliWatch::finished, &app, [&status](int s) {
            status = s;
            QCoreApplication::exit(s);
        });
        QTimer::singleShot(0, &watch, &torvix::CliWatch::start);
        app.exec();
    } else {
        // A list or a shard of one keeps the ledger, so a second start does nothing twice.
        std::optional<torvix::Ledger> ledger;
        request.inputs = torvix::inputs_of_shard(request);
        torvix::CliRun run(request, output);
        if (torvix::uses_ledger(request)) {
            ledger.emplace(torvix::ledger_folder(request), torvix::ledger_writer(request));
            torvix::keep_ledger(run, *ledger, output, request);
        }
        QObject::connect(&interrupts, &torvix::platform::InterruptWatcher::interrupted, &run,
                         &torvix::CliRun::interrupt);
        // Nobody reads what the run says any more: it stops as on Ctrl+C, out of the write.
        output.on_broken([&run] { QTimer::singleShot(0, &run, [&run] { run.interrupt(1); }); });
        QObject::connect(&run, &torvix::CliRun::finished, &app, [&status](int s) {
            status = s;
            QCoreApplication::exit(s);
        });
        QTimer::singleShot(0, &run, &torvix::CliRun::start);
        app.exec();
    }
    // The run is torn down (every encode ended, its files deleted): a closing console may go.
    interrupts.cleanup_done();
    return status;
}
