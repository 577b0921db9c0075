// Probing a large folder: one ffmpeg per file (as before) against one ffmpeg per batch of files,
// through the real main window on the offscreen platform.
//   1. N real clips are made once: a few tiny encodes (64x36, 0.2 s) in mp4, mov, mkv, webm and
//      avi, with and without sound, copied N times, and among them a few broken files (bytes that
//      are no media, a cut Matroska header, an empty file);
//   2. the single way: each file its own ffmpeg, PROBE_THREADS at once, on the first `single`
//      files (all of them when N is smaller), extrapolated to N;
//   3. the batched way: the folder added to the real window; files per second from the add to
//      the last record stored, the longest lateness of a 5 ms timer on the GUI thread while the
//      records land (and over the whole add);
//   4. every stored record against the single probe of the clip it is a copy of (and, for the
//      files of step 2, against that file's own single probe).
// Usage: ./bench_probe [N=10000] [single=300]   (ffmpeg from PATH)
#include "app/main_window.h"
#include "bench_measure.h"
#include "core/app_paths.h"
#include "ffmpeg/probe.h"
#include "queue/intake.h"
#include "queue/probe_task.h"
#include "queue/prober.h"

#include <sys/resource.h>
#include <time.h>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// The window's part of type T, found in its object tree.
template <typename T>
T* part(const QObject& window) {
    return window.findChild<T*>();
}

using namespace torvix;
using torvix::bench::children_cpu_seconds;

// CPU time of the calling thread, in milliseconds.
double thread_cpu_ms() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

double ms_since(const QElapsedTimer& t) {
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

void figure(const char* what, double value, const char* unit, const QString& note = {}) {
    std::printf("%-62s %10.1f %s%s%s\n", what, value, unit, note.isEmpty() ? "" : "  ",
                qPrintable(note));
}

void section(const char* title) {
    std::printf("\n== %s ==\n", title);
}

bool run_ffmpeg(const QString& ffmpeg, const QStringList& args) {
    QProcess p;
    p.start(ffmpeg, QStringList{"-v", "error", "-y"} + args);
    return p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// The clips every copy is made from: name and the ffmpeg arguments that make it.
struct Source {
    QString name;
    QStringList args;
};

std::vector<Source> sources() {
    const QStringList v{"-f", "lavfi", "-i", "testsrc=s=64x36:r=25:d=0.2"};
    const QStringList va = v + QStringList{"-f", "lavfi", "-i", "sine=d=0.2", "-shortest"};
    const QStringList h264{"-c:v", "libx264", "-preset", "ultrafast"};
    return {
        {"h264_aac.mp4", va + h264 + QStringList{"-c:a", "aac"}},
        {"h264.mp4", v + h264},
        {"h264_aac.mov", va + h264 + QStringList{"-c:a", "aac"}},
        {"mpeg4.mov", v + QStringList{"-c:v", "mpeg4"}},
        {"mpeg4_aac.mkv", va + QStringList{"-c:v", "mpeg4", "-c:a", "aac"}},
        {"h264.mkv", v + h264},
        {"vp9_opus.webm", va + QStringList{"-c:v", "libvpx-vp9", "-c:a", "libopus"}},
        {"vp9.webm", v + QStringList{"-c:v", "libvpx-vp9"}},
        {"mpeg4_pcm.avi", va + QStringList{"-c:v", "mpeg4", "-c:a", "pcm_s16le"}},
        {"mpeg4.avi", v + QStringList{"-c:v", "mpeg4"}},
    };
}

// Makes the source clips and the broken files in `dir`; their paths, or nothing on a failure.
QStringList make_sources(const QString& ffmpeg, const QString& dir, QStringList& broken) {
    QStringList made;
    for (const Source& s : sources()) {
        const QString path = QDir(dir).filePath(s.name);
        if (!run_ffmpeg(ffmpeg, s.args + QStringList{path})) {
            std::fprintf(stderr, "could not make %s\n", qPrintable(s.name));
            return {};
        }
        made << path;
    }
    const auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile f(QDir(dir).filePath(name));
        if (f.open(QIODevice::WriteOnly)) {
            f.write(bytes);
        }
        broken << f.fileName();
    };
    write("junk.mp4", QByteArray(4096, 'x'));
    QFile mkv(QDir(dir).filePath("h264.mkv"));
    write("cut.mkv", mkv.open(QIODevice::ReadOnly) ? mkv.read(200) : QByteArray());
    write("empty.avi", QByteArray());
    return made;
}

// The records of `paths`, each by its own ffmpeg, PROBE_THREADS at once, and the wall time.
std::vector<MediaInfo> probe_each(const QStringList& paths, const QString& ffmpeg, double& ms) {
    std::vector<MediaInfo> out(static_cast<size_t>(paths.size()));
    QThreadPool pool;
    pool.setMaxThreadCount(PROBE_THREADS);
    QElapsedTimer t;
    t.start();
    for (qsizetype i = 0; i < paths.size(); ++i) {
        pool.start([&out, &paths, &ffmpeg, i] {
            out[static_cast<size_t>(i)] = probe_media(paths[i], ffmpeg);
        });
    }
    pool.waitForDone();
    ms = ms_since(t);
    return out;
}

// The latest a 5 ms timer on the GUI thread fired, within a window that can be restarted.
class Lateness {
public:
    explicit Lateness(const QElapsedTimer& clock) : clock_(clock) {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(TICK_MS);
        QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
    }
    void start() {
        last_ = ms_since(clock_);
        last_cpu_ = thread_cpu_ms();
        timer_.start();
    }
    void stop() {
        tick();
        timer_.stop();
    }
    // Forget the worst so far (its gap still counts from the last tick).
    void reset() { worst_ = 0.0; }
    double worst() const { return worst_; }
    // The GUI thread's own CPU time within that worst gap: far below the gap, the thread was
    // waiting for a core rather than working.
    double worst_cpu() const { return worst_cpu_; }
    // When that gap ended, in ms on the clock.
    double worst_at() const { return worst_at_; }

private:
    static constexpr int TICK_MS = 5;
    void tick() {
        const double now = ms_since(clock_);
        const double cpu = thread_cpu_ms();
        if (now - last_ - TICK_MS > worst_) {
            worst_ = now - last_ - TICK_MS;
            worst_cpu_ = cpu - last_cpu_;
            worst_at_ = now;
        }
        last_ = now;
        last_cpu_ = cpu;
    }
    const QElapsedTimer& clock_;
    QTimer timer_;
    double last_ = 0.0;
    double last_cpu_ = 0.0;
    double worst_ = 0.0;
    double worst_cpu_ = 0.0;
    double worst_at_ = 0.0;
};

MainWindow::Options quiet_options() {
    MainWindow::Options o;
    o.boot_times = {60000, 60000};
    o.start_resource_sampler = false;
    o.update_checker = [](const QString&, const QString&) { return UpdateInfo{}; };
    return o;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const int n = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 10000;
    const int single = std::min(n, argc > 2 ? std::max(1, QByteArray(argv[2]).toInt()) : 300);
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty()) {
        std::fprintf(stderr, "needs ffmpeg on PATH\n");
        return 2;
    }
    QTemporaryDir home;
    configure_paths(home.path(), Layout::Installed);

    section("1. the clips");
    QTemporaryDir media;
    const QString src_dir = QDir(media.path()).filePath("sources");
    const QString root = QDir(media.path()).filePath(QStringLiteral("素材"));
    QDir().mkpath(src_dir);
    QDir().mkpath(root);
    QElapsedTimer gen;
    gen.start();
    QStringList broken;
    const QStringList good = make_sources(ffmpeg, src_dir, broken);
    if (good.isEmpty()) {
        return 2;
    }
    // Copies, named so the natural order is the order made; a broken file every 500 or so.
    const int broken_every = std::max(7, std::min(500, n / 3));
    QStringList paths;
    QHash<QString, QString> source_of;
    for (int i = 0; i < n; ++i) {
        const bool is_broken = i % broken_every == broken_every / 2;
        const QString& src =
            is_broken ? broken[(i / broken_every) % broken.size()] : good[i % good.size()];
        const QString path = QDir(root).filePath(
            QStringLiteral("%1_%2").arg(i, 5, 10, QLatin1Char('0')).arg(QFileInfo(src).fileName()));
        if (!QFile::copy(src, path)) {
            std::fprintf(stderr, "could not copy to %s\n", qPrintable(path));
            return 2;
        }
        paths << path;
        source_of.insert(path, src);
    }
    std::printf("%d files (%lld broken) from %lld clips, made in %.1f s\n", n,
                static_cast<long long>(
                    std::count_if(paths.begin(), paths.end(),
                                  [&](const QString& p) { return broken.contains(source_of[p]); })),
                static_cast<long long>(good.size()), ms_since(gen) / 1000.0);

    section("2. one ffmpeg per file (as before)");
    QHash<QString, MediaInfo> reference;
    for (const QString& s : good + broken) {
        reference.insert(s, probe_media(s, ffmpeg));
    }
    double single_ms = 0.0;
    const QStringList subset = paths.mid(0, single);
    const double single_cpu0 = children_cpu_seconds();
    const std::vector<MediaInfo> each = probe_each(subset, ffmpeg, single_ms);
    const double single_cpu = children_cpu_seconds() - single_cpu0;
    const double single_rate = single * 1000.0 / single_ms;
    figure("files probed", single, "");
    figure("wall time", single_ms / 1000.0, "s");
    figure("files per second", single_rate, "");
    figure(single < n ? "all N at that rate (extrapolated)" : "all N", n / single_rate, "s");
    figure("ffmpeg CPU time per file", single_cpu * 1000.0 / single, "ms");
    figure("all N on two idle cores, from that CPU time", single_cpu / single * n / 2.0, "s");

    section("3. batches, through the window");
    auto w = std::make_unique<MainWindow>(quiet_options());
    w->show();
    {
        QEventLoop settle;
        QTimer::singleShot(500, &settle, &QEventLoop::quit);
        settle.exec();
    }
    QElapsedTimer clock;
    Lateness late(clock);
    int landed = 0;
    double first_at = -1.0;
    double last_at = -1.0;
    int chunks = 0;
    bool intake_idle = false;
    QEventLoop loop;
    double last_chunk_at = -1.0;
    // The prober's own slot, timed: what one chunk costs the GUI thread (storing the records and
    // updating their rows), apart from what else the machine runs.
    double slot_max_ms = 0.0;
    double slot_max_cpu_ms = 0.0;
    double slot_total_ms = 0.0;
    Prober* prober = part<Prober>(*w);
    QObject::disconnect(prober->carrier(), &ProbeSignals::done, prober, &Prober::on_probed_batch);
    QObject::connect(prober->carrier(), &ProbeSignals::done, w.get(),
                     [&](quint64 round, const QVector<ProbeResult>& results) {
                         ++chunks;
                         last_chunk_at = ms_since(clock);
                         if (first_at < 0) {
                             first_at = last_chunk_at;
                             late.reset();
                         }
                         const double cpu0 = thread_cpu_ms();
                         QElapsedTimer slot;
                         slot.start();
                         prober->on_probed_batch(round, results);
                         const double took = ms_since(slot);
                         slot_total_ms += took;
                         slot_max_ms = std::max(slot_max_ms, took);
                         slot_max_cpu_ms = std::max(slot_max_cpu_ms, thread_cpu_ms() - cpu0);
                     });
    // Whether every row has its record, looked at now and then (not in the measured slot).
    QTimer check;
    check.setInterval(100);
    QObject::connect(&check, &QTimer::timeout, [&] {
        landed =
            static_cast<int>(std::count_if(w->test_seam().tasks.begin(), w->test_seam().tasks.end(),
                                           [](const Task& t) { return t.media.has_value(); }));
        if (intake_idle && landed == w->test_seam().tasks.size() && landed > 0) {
            last_at = last_chunk_at;
            loop.quit();
        }
    });
    check.start();
    QObject::connect(part<Intake>(*w), &Intake::idle, [&] { intake_idle = true; });
    QTimer::singleShot(30 * 60 * 1000, &loop, &QEventLoop::quit);
    const double batch_cpu0 = children_cpu_seconds();
    const double self_cpu0 = torvix::bench::self_cpu_seconds();
    clock.start();
    late.start();
    w->add_folder(root);
    loop.exec();
    late.stop();
    if (last_at < 0) {
        std::printf("ERROR: not every record landed (%d of %lld)\n", landed,
                    static_cast<long long>(w->test_seam().tasks.size()));
        return 1;
    }
    const double batch_cpu = children_cpu_seconds() - batch_cpu0;
    const double self_cpu = torvix::bench::self_cpu_seconds() - self_cpu0;
    const double batch_rate = w->test_seam().tasks.size() * 1000.0 / last_at;
    figure("files in the list", static_cast<double>(w->test_seam().tasks.size()), "");
    figure("first record stored, after the add", first_at, "ms");
    figure("last record stored, after the add", last_at / 1000.0, "s");
    figure("files per second", batch_rate, "",
           QStringLiteral("(%1x the single way)").arg(batch_rate / single_rate, 0, 'f', 1));
    figure("ffmpeg CPU time per file", batch_cpu * 1000.0 / n, "ms");
    figure("this program's CPU time per file (all threads)", self_cpu * 1000.0 / n, "ms");
    figure("all N on two idle cores, from that CPU time", (batch_cpu + self_cpu) / 2.0, "s");
    figure("chunks of records delivered to the GUI thread", chunks, "");
    figure("longest GUI-thread timer lateness while records land", late.worst(), "ms");
    figure("  GUI-thread CPU time within that gap", late.worst_cpu(), "ms");
    figure("  that gap ended, after the add", late.worst_at() / 1000.0, "s");
    figure("longest chunk in the prober's slot: wall time", slot_max_ms, "ms");
    figure("longest chunk in the prober's slot: GUI-thread CPU time", slot_max_cpu_ms, "ms");
    figure("all chunks in the prober's slot: wall time", slot_total_ms, "ms");

    section("4. records");
    int wrong = 0;
    int wrong_own = 0;
    for (const Task& t : w->test_seam().tasks) {
        const MediaInfo got = t.media.value_or(MediaInfo{});
        if (got != reference.value(source_of.value(t.input_path))) {
            if (++wrong <= 5) {
                std::printf("differs from its clip's single probe: %s\n", qPrintable(t.input_path));
            }
        }
        if (const qsizetype i = subset.indexOf(t.input_path); i >= 0) {
            wrong_own += got != each[static_cast<size_t>(i)] ? 1 : 0;
        }
    }
    figure("records unlike their clip's single probe", wrong, "");
    figure("records unlike the file's own single probe (step 2's files)", wrong_own, "");
    w->close();
    w.reset();
    figure("peak RSS (MiB)", torvix::bench::peak_rss_kib() / 1024.0, "");
    return wrong == 0 && wrong_own == 0 ? 0 : 1;
}
