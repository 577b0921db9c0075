// Keeping a 10,000-row queue in queue.json: what a save costs the GUI thread and what the
// writer thread does meanwhile. The rows are probed-looking records (media info, outputs and
// sizes on the finished ones, a failure with ffmpeg output on some) in a temporary folder.
// Prints one figure a line:
//   1. SAVES direct saves, one row changed before each: the GUI thread's block (the copy
//      handed to the writer; median and worst, wall and CPU time), the writer's time (JSON and
//      atomic write), and the file's size;
//   2. the GUI thread's event loop for 3 s, first idle (the machine's own jitter), then with a
//      row changing on every tick and the saver on its timer: the widest gap between ticks of
//      a 2 ms timer, and how many saves it took;
//   3. reading the file back at start (parse and restore, on the GUI thread before the window).
// Run it from the build folder: ./bench_queue_save
#include "bench_measure.h"
#include "queue/queue_file.h"
#include "queue/queue_saver.h"
#include "queue/task_list.h"

#include <sys/resource.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>

namespace {

using namespace torvix;
using torvix::bench::median;

constexpr int ROWS = 10000;
constexpr int SAVES = 20;
constexpr int LOOP_MS = 3000;
constexpr int TICK_MS = 2;

// CPU time this thread has used, in ms: a block that took far more wall time than CPU time was
// spent waiting for a core (the machine was busy), not working.
double thread_cpu_ms() {
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

// The widest gap between ticks of a TICK_MS timer over LOOP_MS, with `on_tick` run at each.
template <typename F>
double widest_gap(F&& on_tick) {
    double widest = 0.0;
    QElapsedTimer since_tick;
    QTimer tick;
    tick.setInterval(TICK_MS);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        widest = std::max(widest, static_cast<double>(since_tick.nsecsElapsed()) / 1e6);
        since_tick.restart();
        on_tick();
    });
    QEventLoop loop;
    QTimer::singleShot(LOOP_MS, &loop, &QEventLoop::quit);
    tick.start();
    since_tick.start();
    loop.exec();
    return widest;
}

double ms_since(const QElapsedTimer& t) {
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

void figure(const char* what, double value, const char* unit) {
    std::printf("%-58s %9.2f %s\n", what, value, unit);
}

void fill(TaskList& list, const QString& dir) {
    MediaInfo m;
    m.duration = 734.528;
    m.width = 1920;
    m.height = 1080;
    m.fps = 29.97;
    m.has_video = m.has_audio = true;
    m.audio_bps = 128000;
    m.overall_bps = 8200000;
    m.video_bps = 8000000;
    m.container = "mov,mp4,m4a,3gp,3g2,mj2";
    m.vcodec = "h264";
    m.vprofile = "High";
    m.vlevel = "41";
    m.pix_fmt = "yuv420p";
    m.color_space = "bt709";
    m.acodec = "aac";
    m.aprofile = "LC";
    m.sample_rate = 48000;
    m.channels = 2;
    list.reserve(ROWS);
    for (int i = 0; i < ROWS; ++i) {
        const QString folder = QStringLiteral("%1/课程%2").arg(dir).arg(i / 100);
        Task t = list.make_task(QStringLiteral("%1/第%2课 录像.mp4").arg(folder).arg(i),
                                QStringLiteral("课程%1").arg(i / 100), 700000000LL + i);
        t.media = m;
        if (i % 3 == 0) {
            t.status = TaskStatus::Completed;
            t.output_path = QStringLiteral("%1/out/第%2课 录像_1.mp4").arg(dir).arg(i);
            t.output_size = 90000000LL + i;
            t.progress = 1.0;
            for (int k = 0; k < 40; ++k) {
                t.log << QStringLiteral("frame=%1 fps=120 q=28.0 size=1024kB").arg(k);
            }
        } else if (i % 50 == 1) {
            t.status = TaskStatus::Failed;
            t.failure = failure_of(FailureKind::ExitCode,
                                   QStringLiteral("Invalid data found when processing input"));
            t.failure->exit_code = 1;
            t.log << QStringLiteral("[mov,mp4] moov atom not found") << QStringLiteral("end");
        }
        list.append(std::move(t));
    }
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.filePath("queue.json");
    TaskList list;
    fill(list, dir.path());
    QueueSaver saver(list, path);

    std::printf("== %d direct saves of %d rows ==\n", SAVES, ROWS);
    std::vector<double> block;
    std::vector<double> block_cpu;
    std::vector<double> write;
    for (int i = 0; i < SAVES; ++i) {
        list.at(i * 7).status = TaskStatus::Completed;
        saver.mark_dirty();
        if (i == 0) {
            // As in the program, where the first copy follows its change by the saver's delay
            // (and the window's queue was restored before the saver was made): the copy is
            // made here a little before the timer would make it (a coarse timer may fire up to
            // 5 % early).
            QEventLoop wait;
            QTimer::singleShot(QueueSaver::SAVE_DELAY_MS * 8 / 10, &wait, &QEventLoop::quit);
            wait.exec();
        }
        const double cpu0 = thread_cpu_ms();
        QElapsedTimer t;
        t.start();
        saver.save_now();
        block.push_back(ms_since(t));
        block_cpu.push_back(thread_cpu_ms() - cpu0);
        saver.flush();
        write.push_back(static_cast<double>(saver.last_write_us()) / 1e3);
    }
    figure("GUI thread block per save, median", median(block), "ms");
    figure("GUI thread block per save, worst", *std::max_element(block.begin(), block.end()), "ms");
    figure("GUI thread CPU time per save, worst",
           *std::max_element(block_cpu.begin(), block_cpu.end()), "ms");
    // The first copy fills the buffer the writer made ready meanwhile; the later ones reuse
    // the buffer of the copy before.
    figure("GUI thread block, first save", block.front(), "ms");
    figure("GUI thread block per save, worst after the first",
           *std::max_element(block.begin() + 1, block.end()), "ms");
    figure("GUI thread CPU time, first save", block_cpu.front(), "ms");
    figure("GUI thread CPU time per save, worst after the first",
           *std::max_element(block_cpu.begin() + 1, block_cpu.end()), "ms");
    figure("writer thread per save (JSON + atomic write), median", median(write), "ms");
    figure("writer thread per save, worst", *std::max_element(write.begin(), write.end()), "ms");
    figure("queue.json size", static_cast<double>(QFileInfo(path).size()) / 1048576.0, "MiB");

    std::printf("\n== %d s of changes with the saver on its timer ==\n", LOOP_MS / 1000);
    const double idle = widest_gap([] {});
    const int writes_before = saver.writes_done();
    int changed = 0;
    const double busy = widest_gap([&] {
        // A row changes on every tick, as in a busy run.
        list.at(changed++ % ROWS).progress = 0.5;
        saver.mark_dirty();
    });
    saver.flush();
    figure("widest gap between 2 ms ticks, no saves (the machine's jitter)", idle, "ms");
    figure("widest gap between 2 ms ticks, saving on the timer", busy, "ms");
    figure("saves during the loop", saver.writes_done() - writes_before, "");

    std::printf("\n== reading it back at start ==\n");
    QElapsedTimer t;
    t.start();
    const RestoredQueue back = restore_queue(path);
    figure("restore_queue (parse + rows)", ms_since(t), "ms");
    figure("rows restored", static_cast<double>(back.tasks.size()), "");
    figure("peak memory", static_cast<double>(torvix::bench::peak_rss_kib()) / 1024.0, "MiB");
    return 0;
}
