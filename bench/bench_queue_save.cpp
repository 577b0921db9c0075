// Keeping a 100,000-row queue on disk: the whole list rewritten on every save (the way before
// the journal, still what the saver does when told "anything may have changed") against the
// journal, which writes the rows that changed. The rows are probed-looking records (media info,
// outputs and sizes on the finished ones, a failure with ffmpeg output on some) in a temporary
// folder. Rounds of the two ways alternate, so a busy machine slows both alike. Prints one
// figure a line, each way side by side with the ratio:
//   1. SAVES saves with one row changed before each: the GUI thread's block (the copy handed to
//      the writer), the writer's time, the bytes written;
//   2. the GUI thread's event loop for 3 s with a row changing on every tick and the saver on
//      its timer: the widest gap between ticks of a 2 ms timer, the writer's CPU time;
//   3. reading it back at start: the whole file, and a snapshot with its journal.
// Run it from the build folder: ./bench_queue_save [rows=100000]
#include "bench_measure.h"
#include "queue/queue_file.h"
#include "queue/queue_journal.h"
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

int ROWS = 100000;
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
                t.log << log_line(QStringLiteral("frame=%1 fps=120 q=28.0 size=1024kB").arg(k));
            }
        } else if (i % 50 == 1) {
            t.status = TaskStatus::Failed;
            t.failure = failure_of(FailureKind::ExitCode,
                                   QStringLiteral("Invalid data found when processing input"));
            t.failure->exit_code = 1;
            t.log << log_line(QStringLiteral("[mov,mp4] moov atom not found")) << log_line(QStringLiteral("end"));
        }
        list.append(std::move(t));
    }
}


void side_by_side(const char* what, double before, double now, const char* unit) {
    std::printf("%-52s %10.2f %10.2f %s  (ratio %.3f)\n", what, before, now, unit,
                before > 0 ? now / before : 0.0);
}

double worst(const std::vector<double>& v) {
    return *std::max_element(v.begin(), v.end());
}

// The CPU time the whole process used (the writer thread is most of it), in ms.
double process_cpu_ms() {
    return torvix::bench::self_cpu_seconds() * 1e3;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (argc > 1) {
        ROWS = std::max(100, QByteArray(argv[1]).toInt());
    }
    QTemporaryDir dir;
    const QString path = dir.filePath("queue.json");
    const QString journal = queue_journal_path(path);
    TaskList list;
    fill(list, dir.path());
    QueueSaver saver(list, path);
    // The program's first save writes the whole list either way.
    saver.mark_dirty();
    saver.flush();
    std::printf("%d rows; queue.json %.1f MiB\n", ROWS,
                static_cast<double>(QFileInfo(path).size()) / 1048576.0);
    std::printf("%-52s %10s %10s\n", "", "whole list", "journal");

    std::printf("\n== %d saves of one changed row, alternating ==\n", SAVES);
    struct Way {
        std::vector<double> block, block_cpu, write, bytes;
    } whole, journal_way;
    for (int i = 0; i < 2 * SAVES; ++i) {
        const bool old_way = i % 2 == 0;
        Way& w = old_way ? whole : journal_way;
        const int row = (i * 7919) % ROWS;
        list.at(row).status = list.at(row).status == TaskStatus::Completed ? TaskStatus::Queued
                                                                           : TaskStatus::Completed;
        const qint64 before = QFileInfo(path).size() + QFileInfo(journal).size();
        const int snapshots = saver.snapshots_done();
        if (old_way) {
            saver.mark_dirty();
        } else {
            saver.mark_rows(row, row);
        }
        const double cpu0 = thread_cpu_ms();
        QElapsedTimer t;
        t.start();
        saver.save_now();
        w.block.push_back(ms_since(t));
        w.block_cpu.push_back(thread_cpu_ms() - cpu0);
        saver.flush();
        w.write.push_back(static_cast<double>(saver.last_write_us()) / 1e3);
        const qint64 after = QFileInfo(path).size() + QFileInfo(journal).size();
        // A fresh snapshot writes the whole file; a journal line only its own bytes.
        w.bytes.push_back(static_cast<double>(saver.snapshots_done() > snapshots
                                                  ? QFileInfo(path).size() +
                                                        QFileInfo(journal).size()
                                                  : after - before) /
                          1024.0);
    }
    side_by_side("GUI thread block per save, median", median(whole.block),
                 median(journal_way.block), "ms");
    side_by_side("GUI thread block per save, worst", worst(whole.block), worst(journal_way.block),
                 "ms");
    side_by_side("GUI thread CPU per save, worst", worst(whole.block_cpu),
                 worst(journal_way.block_cpu), "ms");
    side_by_side("writer thread per save, median", median(whole.write), median(journal_way.write),
                 "ms");
    side_by_side("writer thread per save, worst", worst(whole.write), worst(journal_way.write),
                 "ms");
    side_by_side("bytes written per save, median", median(whole.bytes), median(journal_way.bytes),
                 "KiB");

    std::printf("\n== %d s of changes with the saver on its timer, alternating ==\n",
                LOOP_MS / 1000);
    const double idle = widest_gap([] {});
    figure("widest gap between 2 ms ticks, no saves (the machine's jitter)", idle, "ms");
    std::vector<double> gap[2];
    std::vector<double> cpu[2];
    std::vector<double> saves[2];
    int changed = 0;
    for (int round = 0; round < 4; ++round) {
        const int way = round % 2;  // 0: the whole list, 1: the journal
        const int writes_before = saver.writes_done();
        const double cpu0 = process_cpu_ms();
        gap[way].push_back(widest_gap([&] {
            // A row changes on every tick, as in a busy run.
            const int row = changed++ % ROWS;
            list.at(row).output_size = changed;
            if (way == 0) {
                saver.mark_dirty();
            } else {
                saver.mark_rows(row, row);
            }
        }));
        saver.flush();
        cpu[way].push_back(process_cpu_ms() - cpu0);
        saves[way].push_back(saver.writes_done() - writes_before);
    }
    side_by_side("widest gap between 2 ms ticks, worst round", worst(gap[0]), worst(gap[1]),
                 "ms");
    side_by_side("process CPU per 3 s round (GUI + writer), worst", worst(cpu[0]), worst(cpu[1]),
                 "ms");
    side_by_side("saves per round", median(saves[0]), median(saves[1]), "");

    std::printf("\n== reading it back at start ==\n");
    // A snapshot with a journal of ROWS / 10 changed rows behind it, against the same list as
    // one whole file.
    for (int i = 0; i < ROWS / 10; ++i) {
        const int row = (i * 104729) % ROWS;
        list.at(row).output_size = 7 * i;
        saver.mark_rows(row, row);
        if (i % 1000 == 999) {
            saver.save_now();
        }
    }
    saver.flush();
    const double journal_mib = static_cast<double>(QFileInfo(journal).size()) / 1048576.0;
    std::vector<double> load[2];
    size_t rows_back[2] = {0, 0};
    const QString whole_path = dir.filePath("whole/queue.json");
    write_queue_file(whole_path, queue_document(list.tasks(), list.seq));
    for (int round = 0; round < 4; ++round) {
        const int way = round % 2;
        QElapsedTimer t;
        t.start();
        const RestoredQueue back = restore_queue(way == 0 ? whole_path : path);
        load[way].push_back(ms_since(t));
        rows_back[way] = back.tasks.size();
    }
    side_by_side("restore_queue (parse + rows), median", median(load[0]), median(load[1]), "ms");
    figure("rows restored (whole file / snapshot + journal)",
           static_cast<double>(rows_back[0] == rows_back[1] ? rows_back[1] : 0), "");
    figure("journal behind the snapshot", journal_mib, "MiB");
    figure("fresh snapshots the saver wrote in all", saver.snapshots_done(), "");
    figure("peak memory", static_cast<double>(torvix::bench::peak_rss_kib()) / 1024.0, "MiB");
    return 0;
}
