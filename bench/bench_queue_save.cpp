// Keeping a 10,000-row queue in queue.json: what a save costs the GUI thread and what the
// writer thread does meanwhile. The rows are probed-looking records (media info, outputs and
// sizes on the finished ones, a failure with ffmpeg output on some) in a temporary folder.
// Prints one figure a line:
//   1. SAVES direct saves, one row changed before each: the GUI thread's block (the copy
//      handed to the writer; median and worst) and the writer's time (JSON and atomic write),
//      and the file's size;
//   2. the GUI thread's event loop for 3 s while rows change all the time and the saver runs
//      on its timer: the widest gap between ticks of a 2 ms timer (with no saver this gap is
//      the timer's own jitter), and how many saves it took;
//   3. reading the file back at start (parse and restore, on the GUI thread before the window).
// Run it from the build folder: ./bench_queue_save
#include "bench_measure.h"
#include "queue/queue_file.h"
#include "queue/queue_saver.h"
#include "queue/task_list.h"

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
            t.error = QStringLiteral("ffmpeg 退出码 1\nInvalid data found when processing input");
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
    std::vector<double> write;
    for (int i = 0; i < SAVES; ++i) {
        list.at(i * 7).status = TaskStatus::Completed;
        QElapsedTimer t;
        t.start();
        saver.save_now();
        block.push_back(ms_since(t));
        saver.flush();
        write.push_back(static_cast<double>(saver.last_write_us()) / 1e3);
    }
    figure("GUI thread block per save, median", median(block), "ms");
    figure("GUI thread block per save, worst", *std::max_element(block.begin(), block.end()), "ms");
    figure("writer thread per save (JSON + atomic write), median", median(write), "ms");
    figure("writer thread per save, worst", *std::max_element(write.begin(), write.end()), "ms");
    figure("queue.json size", static_cast<double>(QFileInfo(path).size()) / 1048576.0, "MiB");

    std::printf("\n== %d s of changes with the saver on its timer ==\n", LOOP_MS / 1000);
    const int writes_before = saver.writes_done();
    double widest = 0.0;
    QElapsedTimer since_tick;
    since_tick.start();
    QTimer tick;
    tick.setInterval(TICK_MS);
    int changed = 0;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        widest = std::max(widest, ms_since(since_tick));
        since_tick.restart();
        // A row changes on every tick, as in a busy run.
        list.at(changed++ % ROWS).progress = 0.5;
        saver.mark_dirty();
    });
    QEventLoop loop;
    QTimer::singleShot(LOOP_MS, &loop, &QEventLoop::quit);
    tick.start();
    since_tick.restart();
    loop.exec();
    tick.stop();
    saver.flush();
    figure("widest gap between 2 ms ticks of the GUI thread", widest, "ms");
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
