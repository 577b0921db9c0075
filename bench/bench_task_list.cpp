// Adding a folder of 10,000 (or N) videos to the real main window, and the table commands on that many
// rows. The window is shown on the offscreen platform (unless QT_QPA_PLATFORM names another) with
// its files in a temporary folder; the videos are empty files in a generated tree of 100 folders
// of 100, some nested one level deeper. Prints one figure a line:
//   1.  adding the folder: wall time until the sorted rows are painted, the longest stall of the
//       GUI thread (the widest gap between ticks of a 2 ms timer), where the time went, and the
//       page faults and CPU time of the GUI thread meanwhile;
//   1b. the add's steps one by one on the finished list (what the GUI thread's passes consist of);
//   2.  with 10,000 rows, medians of a few runs, each including the repaint: header sorts,
//       selecting 100 scattered rows, moving them to the top, a progress smoothing tick with four
//       rows moving, removing a middle row;
//   2b. (probes only) the window left idle for 3 s: probe rate and longest stall;
//   3.  closing and destroying the window, and this process's peak memory.
// Run it from the build folder; each mode is its own process, so the peak memory is its own:
//   ./bench_task_list [none [N]]   PATH holds no ffmpeg: nothing is probed
//   ./bench_task_list probes [N]   ffmpeg from PATH: probes run on the pool throughout; the close
//                                  drops the ones still waiting
// N: the number of files (10,000 unless given, in folders of 100).
#include "app/main_window.h"
#include "app/status_bar.h"
#include "bench_measure.h"
#include "core/app_paths.h"
#include "core/natural_sort.h"
#include "core/normal_path.h"
#include "queue/intake.h"
#include "queue/prober.h"
#include "table/ordering.h"
#include "table/table_controller.h"
#include "table/task_model.h"
#include "table/task_table.h"

#include <sys/resource.h>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// The window's part of type T, found in its object tree.
template <typename T>
T* part(const QObject& window) {
    return window.findChild<T*>();
}

using torvix::bench::median;
using torvix::bench::peak_rss_kib;

using namespace torvix;

// 100 folders of 100 unless the command line asks for another number of files.
int FOLDERS = 100;
constexpr int FILES_PER_FOLDER = 100;
int TOTAL = FOLDERS * FILES_PER_FOLDER;
constexpr int REPS = 5;
constexpr int SMOOTH_TICKS = 10;
constexpr int STALL_TICK_MS = 2;
constexpr int IDLE_MS = 3000;

double ms_since(const QElapsedTimer& t) {
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

double max_of(const std::vector<double>& v) {
    return *std::max_element(v.begin(), v.end());
}

long minor_faults() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_minflt;
}

// CPU time this thread used and the times it was preempted: a stall with little CPU time was
// spent waiting (for a lock, or for a core), not working.
struct ThreadUse {
    double cpu_ms = 0.0;
    long preempted = 0;
};

ThreadUse thread_use() {
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    return {static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 +
                static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3,
            u.ru_nivcsw};
}

// One figure a line: what was measured, the value with its unit, and an optional note.
void figure(const char* what, double value, const char* unit, const QString& note = {}) {
    std::printf("%-60s %9.1f %s%s%s\n", what, value, unit, note.isEmpty() ? "" : "  ",
                qPrintable(note));
}

void count(const char* what, long value, const QString& note = {}) {
    std::printf("%-60s %9ld%s%s\n", what, value, note.isEmpty() ? "" : "  ", qPrintable(note));
}

void section(const char* title) {
    std::printf("\n== %s ==\n", title);
}

// Runs the event loop for `ms` milliseconds.
void settle(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The wall times of repeated runs of one command, and the page faults they took in all.
struct Runs {
    std::vector<double> ms;
    long faults = 0;
};

// Runs `op`, then lets the view repaint; adds the milliseconds both took to `runs`.
template <typename Op>
void timed(Runs& runs, Op&& op) {
    const long faults = minor_faults();
    QElapsedTimer t;
    t.start();
    op();
    QCoreApplication::processEvents();
    runs.ms.push_back(ms_since(t));
    runs.faults += minor_faults() - faults;
}

void print_runs(const char* what, const Runs& runs) {
    std::printf("%-60s %9.2f ms  median (max %.2f ms of %zu runs; %ld page faults)\n", what,
                median(runs.ms), max_of(runs.ms), runs.ms.size(), runs.faults);
}

// Times one step and counts the page faults it took (process-wide, so a busy pool adds some).
class Step {
public:
    Step() { restart(); }
    void restart() {
        faults_ = minor_faults();
        t_.start();
    }
    // Prints the figures since the last restart and restarts.
    void print(const char* what) {
        const double ms = ms_since(t_);
        figure(what, ms, "ms", QStringLiteral("(%1 page faults)").arg(minor_faults() - faults_));
        restart();
    }

private:
    QElapsedTimer t_;
    long faults_ = 0;
};

// The leaf folder of folder number `f`: ten series of ten chapters, every third chapter keeping
// its clips one level deeper.
QString leaf_dir(int f) {
    const int chapter = f % 10;
    QString dir = QStringLiteral("系列%1/第%2章").arg(f / 10 + 1).arg(chapter + 1);
    if (chapter % 3 == 0) {
        dir += QStringLiteral("/原片");
    }
    return dir;
}

QString clip_name(int f, int n) {
    switch (f % 4) {
        case 0:
            return QStringLiteral("第%1课.mp4").arg(n);
        case 1:
            return QStringLiteral("clip_%1.mov").arg(n);
        case 2:
            return QStringLiteral("IMG_%1.MP4").arg(4000 + n * 7);
        default:
            return QStringLiteral("Vlog 第%1集 part%2.mkv").arg(f).arg(n);
    }
}

// Empty video files (and one note per series, which the walk skips); returns the videos made.
int make_tree(const QString& root) {
    int made = 0;
    const QDir base(root);
    for (int f = 0; f < FOLDERS; ++f) {
        const QString dir = base.filePath(leaf_dir(f));
        QDir().mkpath(dir);
        if (f % 10 == 0) {
            QFile note(base.filePath(QStringLiteral("系列%1/说明.txt").arg(f / 10 + 1)));
            note.open(QIODevice::WriteOnly);
        }
        for (int n = 1; n <= FILES_PER_FOLDER; ++n) {
            QFile clip(QDir(dir).filePath(clip_name(f, n)));
            if (clip.open(QIODevice::WriteOnly)) {
                ++made;
            }
        }
    }
    return made;
}

// The longest stretch the GUI thread went without serving a fine timer: an event-loop pass that
// blocks longer than the interval shows up as a late tick.
class StallMeter {
public:
    explicit StallMeter(const QElapsedTimer& clock) : clock_(clock) {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(STALL_TICK_MS);
        QObject::connect(&timer_, &QTimer::timeout, [this] { sample(); });
    }
    void start() {
        last_ = ms_since(clock_);
        timer_.start();
    }
    // The stretch since the last tick counts too: the final step may have blocked on its own.
    void stop() {
        sample();
        timer_.stop();
    }
    double worst() const { return worst_; }
    double worst_from() const { return worst_from_; }
    int ticks() const { return ticks_; }

private:
    void sample() {
        const double now = ms_since(clock_);
        if (now - last_ > worst_) {
            worst_ = now - last_;
            worst_from_ = last_;
        }
        last_ = now;
        ++ticks_;
    }

    const QElapsedTimer& clock_;
    QTimer timer_;
    double last_ = 0.0;
    double worst_ = 0.0;
    double worst_from_ = 0.0;
    int ticks_ = 0;
};

// When a watched object received events of one type: the first and the last, and how many.
class EventStamps : public QObject {
public:
    EventStamps(QEvent::Type type, const QElapsedTimer& clock) : type_(type), clock_(clock) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == type_) {
            last = ms_since(clock_);
            if (first < 0) {
                first = last;
            }
            ++count;
        }
        return QObject::eventFilter(watched, event);
    }
    double first = -1.0;
    double last = -1.0;
    int count = 0;

private:
    QEvent::Type type_;
    const QElapsedTimer& clock_;
};

// Counts the probe results that reach the GUI thread.
struct ProbeCount {
    int done = 0;
    double first_at = -1.0;  // ms after the add began
    double last_at = -1.0;   // ms after the add began, of the latest result so far
};

MainWindow::Options quiet_options() {
    MainWindow::Options o;
    o.boot_times = {60000, 60000};
    o.start_resource_sampler = false;
    o.update_checker = [](const QString&, const QString&) { return UpdateInfo{}; };
    return o;
}

// Adds the folder and waits until its rows are painted; false when the list came out wrong.
bool measure_add(MainWindow& w, const QString& root, const ProbeCount* probes) {
    section("1. adding the folder");
    QElapsedTimer clock;
    StallMeter meter(clock);
    // The intake hands the walked folder to the GUI thread as one queued call, then makes the
    // records a chunk per pass of the event loop; the table is rebuilt after each chunk and
    // once more after the closing sort.
    EventStamps delivery(QEvent::MetaCall, clock);
    EventStamps paints(QEvent::Paint, clock);
    part<Intake>(w)->installEventFilter(&delivery);
    part<TaskTable>(w)->viewport()->installEventFilter(&paints);
    int resets = 0;
    double last_reset_begin = -1.0;
    double last_reset_end = -1.0;
    double idle_at = -1.0;
    TaskTableModel* model = part<TableController>(w)->model();
    const auto c1 = QObject::connect(model, &QAbstractItemModel::modelAboutToBeReset, [&] {
        ++resets;
        last_reset_begin = ms_since(clock);
    });
    const auto c2 = QObject::connect(model, &QAbstractItemModel::modelReset,
                                     [&] { last_reset_end = ms_since(clock); });
    QEventLoop loop;
    const auto c3 = QObject::connect(part<Intake>(w), &Intake::idle, [&] {
        idle_at = ms_since(clock);
        loop.quit();
    });
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);

    const long faults_before = minor_faults();
    const ThreadUse use_before = thread_use();
    clock.start();
    meter.start();
    w.add_folder(root);
    loop.exec();
    // A long list's name sort comes back from its worker thread after the intake is idle.
    TableController* table_ctl = part<TableController>(w);
    while (table_ctl->test_seam().sort_pending) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    const double sorted_at = ms_since(clock);
    const double painted_from = ms_since(clock);
    QCoreApplication::processEvents();
    const double shown = ms_since(clock);
    meter.stop();
    const int probed_by_then = probes != nullptr ? probes->done : 0;
    const long faults = minor_faults() - faults_before;
    const ThreadUse use_after = thread_use();

    QObject::disconnect(c1);
    QObject::disconnect(c2);
    QObject::disconnect(c3);
    part<Intake>(w)->removeEventFilter(&delivery);
    part<TaskTable>(w)->viewport()->removeEventFilter(&paints);

    if (idle_at < 0) {
        std::printf("ERROR: the intake never went idle within 120 s\n");
        return false;
    }
    count("rows in the list", w.test_seam().tasks.size());
    if (w.test_seam().tasks.size() != TOTAL) {
        std::printf("ERROR: expected %d rows\n", TOTAL);
        return false;
    }
    bool in_order = true;
    for (int row = 1; row < TOTAL && in_order; ++row) {
        in_order = !(natural_key(w.test_seam().tasks.at(row).input_name) <
                     natural_key(w.test_seam().tasks.at(row - 1).input_name));
    }
    if (!in_order) {
        std::printf("ERROR: the rows are not in name order\n");
        return false;
    }
    figure("total: add_folder() until the sorted rows are painted", shown, "ms");
    figure("  the name sort applied (after the intake went idle)", sorted_at - idle_at, "ms");
    figure("longest GUI-thread stall (gap between 2 ms timer ticks)", meter.worst(), "ms",
           QStringLiteral("(from %1 to %2 ms)")
               .arg(meter.worst_from(), 0, 'f', 1)
               .arg(meter.worst_from() + meter.worst(), 0, 'f', 1));
    count("timer ticks served during the add", meter.ticks());
    std::printf("where the time went (ms after add_folder()):\n");
    figure("  rows reach the GUI thread (reader thread walked the tree)", delivery.first, "ms");
    figure("  GUI: passes of 1,000 records, rows delivered until idle", idle_at - delivery.first,
           "ms", QStringLiteral("(%1 table rebuilds)").arg(resets));
    figure("  GUI: last model reset in the view", last_reset_end - last_reset_begin, "ms");
    figure("  GUI: after it: row state, status bar, probe queue, toast", idle_at - last_reset_end,
           "ms");
    figure("  GUI: processEvents() after idle (repaint)", shown - painted_from, "ms",
           QStringLiteral("(%1 viewport paint(s), last at %2 ms)")
               .arg(paints.count)
               .arg(paints.last, 0, 'f', 1));
    count("page faults during the add (whole process)", faults);
    figure("GUI thread's CPU time during the add", use_after.cpu_ms - use_before.cpu_ms, "ms",
           QStringLiteral("(preempted %1 times)").arg(use_after.preempted - use_before.preempted));
    if (probes != nullptr) {
        count("probe results by the time the rows were shown", probed_by_then);
    }
    count("peak RSS after the add (KiB)", peak_rss_kib());
    return true;
}

// The GUI thread's steps of an add, timed one by one on the finished list. The walk runs here
// for the timing; in the program it runs on the intake's reader thread.
void measure_add_steps(MainWindow& w, const QString& root) {
    section("1b. the add's steps one by one, on the finished list");
    const std::atomic<bool> no_abort{false};
    Step step;
    const std::vector<IntakeEntry> entries = walk_folder(root, no_abort);
    step.print("walk_folder() (the reader thread's part)");

    QSet<QString> keys;
    keys.reserve(static_cast<qsizetype>(entries.size()));
    for (const IntakeEntry& e : entries) {
        keys.insert(normal_path(e.path));
    }
    step.print("path keys of every entry, duplicate set");

    // Making the records, split: make_task() alone, then appending to the list (vector and id
    // index); and the parts of make_task() that do more than copy fields.
    TaskList scratch;
    std::vector<Task> made;
    made.reserve(entries.size());
    step.restart();
    for (const IntakeEntry& e : entries) {
        made.push_back(scratch.make_task(e.path, e.rel_dir, e.size));
    }
    step.print("records made (make_task, into a reserved vector)");
    QStringList file_names;
    file_names.reserve(static_cast<qsizetype>(entries.size()));
    for (const IntakeEntry& e : entries) {
        file_names << QFileInfo(e.path).fileName();
    }
    step.print("  its file names alone (QFileInfo::fileName)");
    qint64 pids = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        pids += QCoreApplication::applicationPid();
    }
    step.print("  its process id lookups alone (applicationPid)");
    QStringList ids;
    ids.reserve(static_cast<qsizetype>(entries.size()));
    for (int i = 0; i < static_cast<int>(entries.size()); ++i) {
        const double now = static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
        ids << QStringLiteral("t") + QString::number(now, 'f', 3) + QString::number(pids % 100000) +
                   QString::number(i);
    }
    step.print("  its ids without the lookup (clock, number formatting)");
    scratch.reserve(static_cast<int>(made.size()));
    scratch.append_all(std::move(made));
    step.print("records appended (room reserved first, id index)");
    count("  bytes per record (sizeof(Task))", static_cast<long>(sizeof(Task)));

    std::vector<NaturalKey> names;
    names.reserve(scratch.tasks().size());
    for (const Task& task : scratch) {
        names.push_back(natural_key(task.input_name));
    }
    step.print("natural name keys");
    const std::vector<int> order = stable_order(names, false);
    step.print("stable sort of the keys");
    scratch.reorder_by_indices(order);
    step.print("list reordered (in place, id index rebuilt)");
    made = std::vector<Task>();

    part<TableController>(w)->refresh_table();
    step.print("refresh_table() (model reset, row state, selection)");
    part<StatusBar>(w)->update_status();
    step.print("update_status()");
    QCoreApplication::processEvents();
    step.print("processEvents() after them (repaint)");
}

void measure_commands(MainWindow& w) {
    section(QStringLiteral("2. commands on %1 rows, each timed with the repaint after it")
                .arg(TOTAL)
                .toUtf8()
                .constData());
    TableController* ctl = part<TableController>(w);

    Runs size_asc;
    Runs size_desc;
    Runs name_asc;
    for (int rep = 0; rep < REPS; ++rep) {
        timed(size_asc, [&] { ctl->on_header_clicked(COL_SOURCE); });
        timed(size_desc, [&] { ctl->on_header_clicked(COL_SOURCE); });
        timed(name_asc, [&] { ctl->on_header_clicked(COL_NAME); });
    }
    print_runs("header sort, source size ascending (column 2)", size_asc);
    print_runs("header sort, source size descending (column 2 again)", size_desc);
    print_runs("header sort, file name ascending (column 0)", name_asc);

    QItemSelectionModel* sm = ctl->table()->selectionModel();
    Runs select;
    Runs move;
    bool moved_right = true;
    for (int rep = 0; rep < REPS; ++rep) {
        sm->clearSelection();
        QCoreApplication::processEvents();
        timed(select, [&] {
            for (int i = 0; i < 100; ++i) {
                ctl->select_row(i * 100 + 37 + rep * 11, Qt::ControlModifier);
            }
        });
        QSet<QString> chosen;
        for (int row : ctl->selected_rows()) {
            chosen.insert(w.test_seam().tasks.at(row).id);
        }
        timed(move, [&] { ctl->move_selected(MoveWhere::Top); });
        for (int row = 0; row < 100; ++row) {
            moved_right = moved_right && chosen.size() == 100 &&
                          chosen.contains(w.test_seam().tasks.at(row).id);
        }
    }
    sm->clearSelection();
    QCoreApplication::processEvents();
    print_runs("select 100 scattered rows (Ctrl+click each)", select);
    print_runs("move those 100 rows to the top", move);
    if (!moved_right) {
        std::printf("WARNING: the moved rows did not end up at the top\n");
    }

    const QString first_moving = w.test_seam().tasks.at(0).id;
    for (int row = 0; row < 4; ++row) {
        ctl->test_seam().set_target(w.test_seam().tasks.at(row).id, 0.5);
    }
    Runs tick;
    for (int i = 0; i < SMOOTH_TICKS; ++i) {
        timed(tick, [&] { ctl->smooth_tick(); });
    }
    print_runs("progress smoothing tick, four rows moving", tick);
    if (ctl->test_seam().disp.value(first_moving, 0.0) <= 0.0) {
        std::printf("WARNING: the smoothed rows did not move\n");
    }

    Runs remove;
    for (int rep = 0; rep < REPS; ++rep) {
        const int before = w.test_seam().tasks.size();
        const QString id = w.test_seam().tasks.at(before / 2).id;
        timed(remove, [&] { ctl->remove_task(id); });
        if (w.test_seam().tasks.size() != before - 1) {
            std::printf("WARNING: remove_task() did not remove the row\n");
        }
    }
    print_runs("remove one middle row (remove_task)", remove);
}

// The window left alone while the probes run: how fast they go and whether the GUI keeps up.
void measure_idle_with_probes(const ProbeCount& probes) {
    section("2b. the window left idle for 3 s while probes run");
    const int before = probes.done;
    const long faults = minor_faults();
    const ThreadUse use = thread_use();
    QElapsedTimer clock;
    StallMeter meter(clock);
    clock.start();
    meter.start();
    settle(IDLE_MS);
    meter.stop();
    const double secs = ms_since(clock) / 1000.0;
    const ThreadUse used = thread_use();
    count("probe results meanwhile", probes.done - before,
          QStringLiteral("(%1 a second)").arg((probes.done - before) / secs, 0, 'f', 1));
    figure("longest GUI-thread stall meanwhile", meter.worst(), "ms");
    figure("GUI thread's CPU time meanwhile", used.cpu_ms - use.cpu_ms, "ms",
           QStringLiteral("(preempted %1 times)").arg(used.preempted - use.preempted));
    count("page faults meanwhile (whole process)", minor_faults() - faults);
    figure("first probe result reached the GUI thread, after the add", probes.first_at, "ms");
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    const bool probing = argc > 1 && QByteArray(argv[1]) == "probes";
    if (argc > 2) {
        FOLDERS = std::max(1, QByteArray(argv[2]).toInt() / FILES_PER_FOLDER);
        TOTAL = FOLDERS * FILES_PER_FOLDER;
    }

    // The program's settings and logs go to a throwaway folder, never the user's.
    QTemporaryDir home;
    configure_paths(home.path(), Layout::Installed);

    QTemporaryDir media;
    const QString root = QDir(media.path()).filePath(QStringLiteral("课程素材"));
    QElapsedTimer gen;
    gen.start();
    const int made = make_tree(root);
    std::printf("mode: %s\n", probing ? "probes (ffmpeg on PATH)" : "no ffmpeg (empty PATH)");
    std::printf("platform: %s\n", qPrintable(QApplication::platformName()));
    std::printf("generated %d empty videos in %d folders under %s in %.0f ms\n", made, FOLDERS,
                qPrintable(root), ms_since(gen));
    if (made != TOTAL) {
        std::fprintf(stderr, "could not create the files\n");
        return 2;
    }
    if (!probing) {
        const QString empty_bin = QDir(media.path()).filePath(QStringLiteral("no-bin"));
        QDir().mkpath(empty_bin);
        qputenv("PATH", QFile::encodeName(empty_bin));
    }
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    std::printf("ffmpeg on PATH: %s\n", ffmpeg.isEmpty() ? "(none)" : qPrintable(ffmpeg));
    if (probing && ffmpeg.isEmpty()) {
        std::fprintf(stderr, "the probes mode needs ffmpeg on PATH\n");
        return 2;
    }

    auto w = std::make_unique<MainWindow>(quiet_options());
    QElapsedTimer since_add;
    since_add.start();
    ProbeCount probes;
    QObject::connect(part<Prober>(*w)->carrier(), &ProbeSignals::done, w.get(),
                     [&](quint64, const QVector<ProbeResult>& results) {
                         if (probes.done == 0) {
                             probes.first_at = ms_since(since_add);
                         }
                         probes.done += static_cast<int>(results.size());
                         probes.last_at = ms_since(since_add);
                     });
    w->show();
    // The empty window paints and the start-up update check (after 200 ms) answers.
    settle(500);
    count("peak RSS with the empty window shown (KiB)", peak_rss_kib());

    since_add.restart();
    if (!measure_add(*w, root, probing ? &probes : nullptr)) {
        return 1;
    }
    measure_add_steps(*w, root);
    measure_commands(*w);
    if (probing) {
        measure_idle_with_probes(probes);
    }

    section("3. closing");
    const int unfinished = TOTAL - probes.done;
    if (probing) {
        count("probe results before the close", probes.done,
              QStringLiteral("(%1 s after the add; pool threads busy: %2)")
                  .arg(ms_since(since_add) / 1000.0, 0, 'f', 1)
                  .arg(part<Prober>(*w)->pool()->activeThreadCount()));
    }
    QElapsedTimer t;
    t.start();
    w->close();
    figure("w.close()", ms_since(t), "ms");
    t.restart();
    w.reset();
    figure("window destroyed", ms_since(t), "ms");
    if (probing) {
        count("probes with no result at the close (the waiting ones dropped)", unfinished);
        if (unfinished == 0) {
            figure("every file probed, after the add", probes.last_at / 1000.0, "s",
                   QStringLiteral("(%1 files a second)")
                       .arg(TOTAL / (probes.last_at / 1000.0), 0, 'f', 0));
        }
    }
    std::printf("\n");
    count("peak RSS of this process, ru_maxrss (KiB)", peak_rss_kib(),
          QStringLiteral("(%1 MiB)").arg(peak_rss_kib() / 1024.0, 0, 'f', 1));
    return 0;
}
