// Adding a folder of 10,000 videos to the real main window, and the table commands on that many
// rows. The window is shown on the offscreen platform (unless QT_QPA_PLATFORM names another) with
// its files in a temporary folder; the videos are empty files in a generated tree of 100 folders
// of 100 (some nested one level deeper). Prints, one figure a line:
//   - adding the folder: wall time until the sorted rows are painted, the longest stall of the
//     GUI thread (the widest gap between ticks of a 2 ms timer) and where the GUI thread's work
//     went, followed by the same steps timed one by one on the finished list;
//   - with 10,000 rows (medians of a few repetitions, each including the repaint): header sorts,
//     selecting 100 scattered rows and moving them to the top, a progress smoothing tick with four
//     rows moving, removing a middle row;
//   - closing and destroying the window, and this process's peak memory.
//   bench_task_list          PATH holds no ffmpeg: nothing is probed
//   bench_task_list probes   ffmpeg from PATH: probes run on the pool throughout and are dropped
//                            by the close
#include "app/main_window.h"
#include "core/app_paths.h"
#include "core/natural_sort.h"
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

using namespace torvix;

constexpr int FOLDERS = 100;
constexpr int FILES_PER_FOLDER = 100;
constexpr int TOTAL = FOLDERS * FILES_PER_FOLDER;
constexpr int REPS = 5;
constexpr int SMOOTH_TICKS = 10;
constexpr int STALL_TICK_MS = 2;

double ms_since(const QElapsedTimer& t) {
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double max_of(const std::vector<double>& v) {
    return *std::max_element(v.begin(), v.end());
}

long peak_rss_kib() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

long minor_faults() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_minflt;
}

// Runs the event loop for `ms` milliseconds.
void settle(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs `op`, then lets the view repaint; returns the milliseconds both took.
template <typename Op>
double timed(Op&& op) {
    QElapsedTimer t;
    t.start();
    op();
    QCoreApplication::processEvents();
    return ms_since(t);
}

void print_times(const char* what, const std::vector<double>& ms) {
    std::printf("%-58s median %8.2f ms   max %8.2f ms   (%zu runs)\n", what, median(ms), max_of(ms),
                ms.size());
}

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

MainWindow::Options quiet_options() {
    MainWindow::Options o;
    o.boot_times = {60000, 60000};
    o.start_resource_sampler = false;
    o.update_checker = [](const QString&, const QString&) { return UpdateInfo{}; };
    return o;
}

// Adds the folder and waits until its rows are painted; false when the list came out wrong.
bool measure_add(MainWindow& w, const QString& root, const int& probed) {
    std::printf("\n== 1. adding the folder (%d videos) ==\n", TOTAL);
    QElapsedTimer clock;
    StallMeter meter(clock);
    EventStamps delivery(QEvent::MetaCall, clock);
    EventStamps paints(QEvent::Paint, clock);
    w.intake->installEventFilter(&delivery);
    w.table->viewport()->installEventFilter(&paints);
    double reset_begin = -1.0;
    double reset_end = -1.0;
    double idle_at = -1.0;
    TaskTableModel* model = w.tablectl->model();
    const auto c1 = QObject::connect(model, &QAbstractItemModel::modelAboutToBeReset, [&] {
        if (reset_begin < 0) {
            reset_begin = ms_since(clock);
        }
    });
    const auto c2 = QObject::connect(model, &QAbstractItemModel::modelReset, [&] {
        if (reset_end < 0) {
            reset_end = ms_since(clock);
        }
    });
    QEventLoop loop;
    const auto c3 = QObject::connect(w.intake, &Intake::idle, [&] {
        idle_at = ms_since(clock);
        loop.quit();
    });
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);

    const long faults_before = minor_faults();
    clock.start();
    meter.start();
    w.add_folder(root);
    loop.exec();
    const double painted_from = ms_since(clock);
    QCoreApplication::processEvents();
    const double shown = ms_since(clock);
    meter.stop();
    const int probed_by_then = probed;
    const long faults = minor_faults() - faults_before;

    QObject::disconnect(c1);
    QObject::disconnect(c2);
    QObject::disconnect(c3);
    w.intake->removeEventFilter(&delivery);
    w.table->viewport()->removeEventFilter(&paints);

    if (idle_at < 0) {
        std::printf("ERROR: the intake never went idle within 120 s\n");
        return false;
    }
    std::printf("rows in the list                                           %d\n", w.tasks.size());
    if (w.tasks.size() != TOTAL) {
        std::printf("ERROR: expected %d rows\n", TOTAL);
        return false;
    }
    std::printf("total: add_folder() until the sorted rows are painted      %8.1f ms\n", shown);
    std::printf(
        "longest GUI-thread stall (gap between %d ms timer ticks)    %8.1f ms"
        "  (from %.1f to %.1f ms)\n",
        STALL_TICK_MS, meter.worst(), meter.worst_from(), meter.worst_from() + meter.worst());
    std::printf("timer ticks served during the add                          %8d\n", meter.ticks());
    std::printf("where the time went (ms after add_folder()):\n");
    std::printf("  reader thread walks the tree, rows reach the GUI thread at %8.1f ms\n",
                delivery.first);
    std::printf("  GUI: records, duplicate keys, name sort (to model reset)   %8.1f ms\n",
                reset_begin - delivery.first);
    std::printf("  GUI: model reset in the view                               %8.1f ms\n",
                reset_end - reset_begin);
    std::printf("  GUI: row state, status bar, probe queue, toast (to idle)   %8.1f ms\n",
                idle_at - reset_end);
    std::printf("  GUI: one call, rows delivered until idle                   %8.1f ms\n",
                idle_at - delivery.first);
    std::printf(
        "  GUI: processEvents() after idle (repaint)                  %8.1f ms"
        "  (%d viewport paints, last at %.1f ms)\n",
        shown - painted_from, paints.count, paints.last);
    std::printf("page faults during the add (whole process)                 %8ld\n", faults);
    std::printf("probes finished by the time the rows were shown            %8d\n", probed_by_then);
    std::printf("peak RSS after the add                                     %8ld KiB\n",
                peak_rss_kib());
    return true;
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
        std::printf("%-58s %8.1f ms  (%ld page faults)\n", what, ms, minor_faults() - faults_);
        restart();
    }

private:
    QElapsedTimer t_;
    long faults_ = 0;
};

// The GUI thread's steps of an add, timed one by one on the finished list. The walk runs here
// for the timing; in the program it runs on the intake's reader thread.
void measure_add_steps(MainWindow& w, const QString& root) {
    std::printf("\n== 1b. the add's steps one by one, on the finished list ==\n");
    const std::atomic<bool> no_abort{false};
    Step step;
    const std::vector<IntakeEntry> entries = walk_folder(root, no_abort);
    step.print("walk_folder() (reader thread in the program)");

    QSet<QString> keys;
    keys.reserve(static_cast<qsizetype>(entries.size()));
    for (const IntakeEntry& e : entries) {
        keys.insert(_path_key(e.path));
    }
    step.print("path keys of every entry, duplicate set");

    // Making the records, split: make_task() alone, then appending to the list (vector and id
    // index); then the parts of make_task() that do more than copy fields.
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
    for (Task& task : made) {
        scratch.append(std::move(task));
    }
    step.print("records appended (the list's vector grows, id index)");
    std::printf("  (one record is %zu bytes: %zu KiB for the list)\n", sizeof(Task),
                sizeof(Task) * entries.size() / 1024);

    std::vector<NaturalKey> names;
    names.reserve(scratch.tasks().size());
    for (const Task& task : scratch) {
        names.push_back(_natural_key(task.input_name));
    }
    step.print("natural name keys");
    const std::vector<int> order = stable_order(names, false);
    step.print("stable sort of the keys");
    scratch.reorder_by_indices(order);
    step.print("list reordered (new vector, id index rebuilt)");
    made = std::vector<Task>();

    w.tablectl->refresh_table();
    step.print("refresh_table() (model reset, row state, selection)");
    w.update_status();
    step.print("update_status()");
    QCoreApplication::processEvents();
    step.print("processEvents() after them (repaint)");
}

void measure_commands(MainWindow& w) {
    std::printf("\n== 2. commands on %d rows (each timed with the repaint after it) ==\n",
                w.tasks.size());
    TableController* ctl = w.tablectl;

    std::vector<double> size_asc;
    std::vector<double> size_desc;
    std::vector<double> name_asc;
    for (int rep = 0; rep < REPS; ++rep) {
        size_asc.push_back(timed([&] { ctl->on_header_clicked(COL_SOURCE); }));
        size_desc.push_back(timed([&] { ctl->on_header_clicked(COL_SOURCE); }));
        name_asc.push_back(timed([&] { ctl->on_header_clicked(COL_NAME); }));
    }
    print_times("header sort, source size ascending (column 2)", size_asc);
    print_times("header sort, source size descending (column 2 again)", size_desc);
    print_times("header sort, file name ascending (column 0)", name_asc);

    QItemSelectionModel* sm = ctl->table()->selectionModel();
    std::vector<double> select_ms;
    std::vector<double> move_ms;
    bool moved_right = true;
    for (int rep = 0; rep < REPS; ++rep) {
        sm->clearSelection();
        QCoreApplication::processEvents();
        select_ms.push_back(timed([&] {
            for (int i = 0; i < 100; ++i) {
                ctl->_select_row(i * 100 + 37 + rep * 11, Qt::ControlModifier);
            }
        }));
        QSet<QString> chosen;
        for (int row : ctl->_selected_rows()) {
            chosen.insert(w.tasks.at(row).id);
        }
        move_ms.push_back(timed([&] { ctl->move_selected(MoveWhere::Top); }));
        for (int row = 0; row < 100; ++row) {
            moved_right =
                moved_right && chosen.size() == 100 && chosen.contains(w.tasks.at(row).id);
        }
    }
    sm->clearSelection();
    QCoreApplication::processEvents();
    print_times("select 100 scattered rows (Ctrl+click each)", select_ms);
    print_times("move those 100 rows to the top", move_ms);
    if (!moved_right) {
        std::printf("WARNING: the moved rows did not end up at the top\n");
    }

    QStringList moving;
    for (int row = 0; row < 4; ++row) {
        moving << w.tasks.at(row).id;
        ctl->_target[w.tasks.at(row).id] = 0.5;
    }
    std::vector<double> tick_ms;
    for (int i = 0; i < SMOOTH_TICKS; ++i) {
        tick_ms.push_back(timed([&] { ctl->_smooth_tick(); }));
    }
    const double first_tick = tick_ms.front();
    print_times("progress smoothing tick, four rows moving", tick_ms);
    std::printf("  first of those ticks                                     %8.2f ms\n",
                first_tick);
    if (ctl->_disp.value(moving.front(), 0.0) <= 0.0) {
        std::printf("WARNING: the smoothed rows did not move\n");
    }

    std::vector<double> remove_ms;
    for (int rep = 0; rep < REPS; ++rep) {
        const int before = w.tasks.size();
        const QString id = w.tasks.at(before / 2).id;
        remove_ms.push_back(timed([&] { ctl->remove_task(id); }));
        if (w.tasks.size() != before - 1) {
            std::printf("WARNING: remove_task() did not remove the row\n");
        }
    }
    print_times("remove one middle row (remove_task)", remove_ms);
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    const bool probes = argc > 1 && QByteArray(argv[1]) == "probes";

    // The program's settings and logs go to a throwaway folder, never the user's.
    QTemporaryDir home;
    configure_paths(home.path(), Layout::Installed);

    QTemporaryDir media;
    const QString root = QDir(media.path()).filePath(QStringLiteral("课程素材"));
    QElapsedTimer gen;
    gen.start();
    const int made = make_tree(root);
    std::printf("mode: %s\n", probes ? "probes (ffmpeg on PATH)" : "no ffmpeg (empty PATH)");
    std::printf("platform: %s\n", qPrintable(QApplication::platformName()));
    std::printf("generated %d empty videos in %d folders under %s in %.0f ms\n", made, FOLDERS,
                qPrintable(root), ms_since(gen));
    if (made != TOTAL) {
        std::fprintf(stderr, "could not create the files\n");
        return 2;
    }
    if (!probes) {
        const QString empty_bin = QDir(media.path()).filePath(QStringLiteral("no-bin"));
        QDir().mkpath(empty_bin);
        qputenv("PATH", QFile::encodeName(empty_bin));
    }
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    std::printf("ffmpeg on PATH: %s\n", ffmpeg.isEmpty() ? "(none)" : qPrintable(ffmpeg));
    if (probes && ffmpeg.isEmpty()) {
        std::fprintf(stderr, "the probes mode needs ffmpeg on PATH\n");
        return 2;
    }

    auto w = std::make_unique<MainWindow>(quiet_options());
    int probed = 0;
    QObject::connect(w->prober->carrier(), &ProbeSignals::done, w.get(), [&probed] { ++probed; });
    w->show();
    // The empty window paints and the start-up update check (after 200 ms) answers.
    settle(500);
    std::printf("peak RSS with the empty window shown                       %8ld KiB\n",
                peak_rss_kib());

    if (!measure_add(*w, root, probed)) {
        return 1;
    }
    measure_add_steps(*w, root);
    measure_commands(*w);

    std::printf("\n== 3. closing ==\n");
    const int waiting = TOTAL - probed;
    std::printf(
        "probes finished before the close                           %8d"
        "  (pool threads busy: %d)\n",
        probed, w->prober->pool()->activeThreadCount());
    QElapsedTimer t;
    t.start();
    w->close();
    std::printf("w.close()                                                  %8.1f ms\n",
                ms_since(t));
    t.restart();
    w.reset();
    std::printf("window destroyed                                           %8.1f ms\n",
                ms_since(t));
    if (probes) {
        std::printf("probes not finished at the close (dropped)                 %8d\n", waiting);
    }
    std::printf(
        "\npeak RSS of this process (ru_maxrss)                       %8ld KiB"
        " (%.1f MiB)\n",
        peak_rss_kib(), peak_rss_kib() / 1024.0);
    return 0;
}
