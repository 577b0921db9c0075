// A batch of short 720p clips through the real scheduler and encode workers, against the same
// ffmpeg commands run one after another from a plain loop. Runs alternate; prints the median
// wall times, their ratio, this process's CPU time during the scheduled batch (ffmpeg's own time
// not included) and its peak memory. Then the same with acceleration on (two encodes at once).
//   bench_batch [clips=10] [repetitions=3] [seconds per clip=3]
#include "bench_measure.h"
#include "core/batch_options.h"
#include "ffmpeg/command_builder.h"
#include "ffmpeg/ffmpeg_locate.h"
#include "queue/scheduler.h"
#include "queue/task_list.h"

#include <sys/resource.h>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using torvix::bench::median;
using torvix::bench::peak_rss_kib;
using torvix::bench::self_cpu_seconds;

using namespace torvix;

// Both ways of running take their options from here, so they differ only in the output folder and,
// for the accelerated run, in `encode.gpu`; everything else stays at its default.
BatchOptions settings_for(const QString& out_dir, bool accel) {
    BatchOptions s;
    s.output_dir = out_dir;
    s.encode.gpu = accel;
    return s;
}

// The baseline: builds each command with build_args and waits for that ffmpeg to end before
// starting the next, so the encodes never overlap. Building the arguments and starting the process
// fall inside the measured time.
double plain_loop(const QStringList& clips, double secs, const QString& ffmpeg,
                  const QString& out_dir) {
    const BatchOptions s = settings_for(out_dir, false);
    QElapsedTimer t;
    t.start();
    for (const QString& clip : clips) {
        // clip3.mp4 becomes clip3_1.mp4 in the output folder.
        const QString out = QDir(out_dir).filePath(QFileInfo(clip).completeBaseName() + "_1.mp4");
        const QStringList cmd = build_args(clip, out, s, secs, ffmpeg).cmd;
        QProcess p;
        // The first element of the command is the program, the rest are its arguments.
        p.start(cmd.first(), cmd.mid(1));
        // The limit is ten minutes per clip. A process that fails to start, runs out of time or
        // returns a nonzero code ends the whole benchmark, so no median is built on a partial run.
        if (!p.waitForFinished(600000) || p.exitCode() != 0) {
            std::fprintf(stderr, "direct encode failed: %s\n", p.readAllStandardError().data());
            std::exit(2);
        }
    }
    return t.elapsed() / 1000.0;
}

// Both values are in seconds; `cpu` covers this process alone.
struct Scheduled {
    double wall = 0.0;
    double cpu = 0.0;
};

// Queues every clip, runs the queue to its end in a local event loop and returns the cost.
// Building the tasks and the scheduler happens before the clocks start.
Scheduled scheduled(const QStringList& clips, double secs, const QString& out_dir, bool accel) {
    TaskList tasks;
    for (const QString& clip : clips) {
        Task t = tasks.make_task(clip, QString(), QFileInfo(clip).size());
        // The media details are filled in by hand and have to agree with the clips main()
        // generates: H.264, yuv420p, `secs` long.
        MediaInfo m;
        m.duration = secs;
        m.vcodec = "h264";
        m.pix_fmt = "yuv420p";
        t.media = m;
        tasks.append(t);
    }
    const BatchOptions s = settings_for(out_dir, accel);
    RunState run;
    // Nothing listens to its events: the scheduler's own cost is what is measured.
    Scheduler sched(tasks, run);
    // A fixed answer of two processors, whatever the machine really has.
    sched.processor_count = [] { return 2; };
    const double cpu0 = self_cpu_seconds();
    QElapsedTimer t;
    t.start();
    sched.start_queue(s);
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // Both conditions are needed: the run must be over and the last worker gone before the
        // scheduler, a local object, is destroyed on return.
        if (!run.running.load() && sched.workers().isEmpty()) {
            loop.quit();
        }
    });
    // The timer can fire only once the loop below is running, so even a queue that ends at once is
    // noticed. Polling adds roughly 5 ms at most to the wall time.
    poll.start(5);
    loop.exec();
    Scheduled r{t.elapsed() / 1000.0, self_cpu_seconds() - cpu0};
    // Checked after the clocks are read. A batch with a failed encode could look fast, so anything
    // but Completed stops the benchmark.
    for (const Task& task : tasks) {
        if (task.status != TaskStatus::Completed) {
            std::fprintf(
                stderr, "scheduled encode failed: %s\n",
                qPrintable(task.failure ? failure_log_text(*task.failure)
                                        : QString::fromLatin1(status_info(task.status).text)));
            std::exit(2);
        }
    }
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // atoi gives 0 for text that is not a number, which the lower bound turns into 1. The length
    // is read as whole seconds too: "2.5" means 2.
    const int n = argc > 1 ? std::max(1, atoi(argv[1])) : 10;
    const int reps = argc > 2 ? std::max(1, atoi(argv[2])) : 3;
    const double secs = argc > 3 ? std::max(1, atoi(argv[3])) : 3;
    QString ffmpeg;
    try {
        ffmpeg = find_ffmpeg();
    } catch (...) {
        std::fprintf(stderr, "ffmpeg not found\n");
        return 2;
    }
    QTemporaryDir dir;
    QStringList clips;
    // Each clip gets its own tone, 40 Hz apart: 300 Hz for clip 0, 660 Hz for clip 9.
    for (int i = 0; i < n; ++i) {
        const QString clip = QDir(dir.path()).filePath(QStringLiteral("clip%1.mp4").arg(i));
        QProcess gen;
        gen.start(ffmpeg,
                  {"-y",
                   "-hide_banner",
                   "-loglevel",
                   "error",
                   "-f",
                   "lavfi",
                   "-i",
                   QStringLiteral("testsrc2=size=1280x720:rate=30:duration=%1").arg(secs),
                   "-f",
                   "lavfi",
                   "-i",
                   QStringLiteral("sine=frequency=%1:duration=%2").arg(300 + i * 40).arg(secs),
                   "-c:v",
                   "libx264",
                   "-preset",
                   "veryfast",
                   "-pix_fmt",
                   "yuv420p",
                   "-c:a",
                   "aac",
                   "-shortest",
                   clip});
        if (!gen.waitForFinished(300000) || gen.exitCode() != 0) {
            std::fprintf(stderr, "clip generation failed\n");
            return 2;
        }
        clips << clip;
    }
    std::printf("%d clips of %.0f s, 1280x720, %d alternating repetitions\n", n, secs, reps);
    // A peak never falls, so the later reading shows growth only where the batches exceeded this
    // one.
    const long rss_before = peak_rss_kib();

    std::vector<double> loop_t;
    std::vector<double> one_t;
    std::vector<double> two_t;
    std::vector<double> one_cpu;
    std::vector<double> two_cpu;
    int round = 0;
    // Each call makes a new folder, so no run meets another's output files. Three calls per
    // repetition: three repetitions use out0 to out8.
    const auto fresh = [&] {
        const QString out = QDir(dir.path()).filePath(QStringLiteral("out%1").arg(round++));
        QDir().mkpath(out);
        return out;
    };
    // Taking all three ways in every round spreads a slow drift of the machine's speed over them.
    for (int i = 0; i < reps; ++i) {
        loop_t.push_back(plain_loop(clips, secs, ffmpeg, fresh()));
        const Scheduled one = scheduled(clips, secs, fresh(), false);
        one_t.push_back(one.wall);
        one_cpu.push_back(one.cpu);
        const Scheduled two = scheduled(clips, secs, fresh(), true);
        two_t.push_back(two.wall);
        two_cpu.push_back(two.cpu);
        std::printf("  round %d: loop %.2f s, scheduler %.2f s, scheduler x2 %.2f s\n", i + 1,
                    loop_t.back(), one.wall, two.wall);
    }
    // The divisor of both ratios: with a loop median of 20 s, a scheduler median of 21 s prints
    // 1.050, and below 1 the scheduler is faster.
    const double loop_m = median(loop_t);
    std::printf("plain loop, one after another: %.2f s (median)\n", loop_m);
    std::printf("scheduler, one at a time:      %.2f s  ratio %.3f  program CPU %.2f s\n",
                median(one_t), median(one_t) / loop_m, median(one_cpu));
    std::printf("scheduler, two at once:        %.2f s  ratio %.3f  program CPU %.2f s\n",
                median(two_t), median(two_t) / loop_m, median(two_cpu));
    std::printf("peak memory: %ld KiB before the batches, %ld KiB after\n", rss_before,
                peak_rss_kib());
    return 0;
}
