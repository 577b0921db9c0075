// Encode through the runner against the same ffmpeg command started directly, on a 10 s 720p
// clip made with lavfi. Prints the median wall times, their ratio and this process's peak memory.
//   bench_runner [repetitions=3] [ffmpeg=ffmpeg on PATH]
#include "bench_measure.h"
#include "core/batch_options.h"
#include "ffmpeg/command_builder.h"
#include "ffmpeg/encode_runner.h"

#include <sys/resource.h>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using torvix::bench::median;
using torvix::bench::peak_rss_kib;
using torvix::bench::self_cpu_seconds;

}  // namespace

// Returns 2 when the setup fails (no ffmpeg, or no clip), 1 when an encode through the runner
// fails, and 0 once the summary is printed.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Text that is not a number reads as 0 and is raised to 1, so the medians have at least one
    // value and the averages never divide by zero.
    const int reps = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    const QString ffmpeg =
        argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStandardPaths::findExecutable("ffmpeg");
    if (ffmpeg.isEmpty()) {
        std::fprintf(stderr, "ffmpeg not found\n");
        return 2;
    }
    QTemporaryDir dir;
    const QString clip = QDir(dir.path()).filePath("clip720.mp4");
    QProcess gen;
    gen.start(ffmpeg, {"-y",        "-hide_banner",
                       "-loglevel", "error",
                       "-f",        "lavfi",
                       "-i",        "testsrc2=size=1280x720:rate=30:duration=10",
                       "-f",        "lavfi",
                       "-i",        "sine=frequency=440:duration=10",
                       "-c:v",      "libx264",
                       "-preset",   "veryfast",
                       "-pix_fmt",  "yuv420p",
                       "-c:a",      "aac",
                       "-shortest", clip});
    // Waits at most 300000 ms, five minutes. The exit code is read only if the process finished in
    // that time.
    if (!gen.waitForFinished(300000) || gen.exitCode() != 0) {
        std::fprintf(stderr, "clip generation failed\n");
        return 2;
    }
    const torvix::BatchOptions s;
    const QString out = QDir(dir.path()).filePath("out.mp4");
    // Built once, outside the timed part. The same clip, output path, options and 10 s duration go
    // to run_encode below, so keep the two in step or the ratio compares different work.
    const QStringList cmd = torvix::build_args(clip, out, s, 10.0, ffmpeg).cmd;
    std::printf("command: %s\n", qPrintable(cmd.join(' ')));
    // A peak never falls, so this earlier reading shows at the end how much the encodes raised it.
    const long rss_before = peak_rss_kib();

    std::vector<double> direct;
    std::vector<double> runner;
    long callbacks = 0;
    double runner_cpu = 0.0;
    for (int i = 0; i < reps; ++i) {
        QElapsedTimer t;
        t.start();
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        // With the channels merged, stderr goes to the null device too, so this process neither
        // reads nor stores ffmpeg's output during the direct run.
        p.setStandardOutputFile(QProcess::nullDevice());
        // The first item of the command is the program, the rest its arguments.
        p.start(cmd.first(), cmd.mid(1));
        p.waitForFinished(-1);
        direct.push_back(t.elapsed() / 1000.0);

        t.restart();
        const double cpu0 = self_cpu_seconds();
        const torvix::EncodeResult r = torvix::run_encode({.input_path = clip,
                                                           .output_path = out,
                                                           .options = s,
                                                           .duration = 10.0,
                                                           .progress = [&](double) { ++callbacks; },
                                                           .ffmpeg = ffmpeg});
        // Taken before the result is checked, so the time covers run_encode and the CPU reading
        // before it, not any error printing.
        runner.push_back(t.elapsed() / 1000.0);
        runner_cpu += self_cpu_seconds() - cpu0;
        if (!r.ok) {
            std::fprintf(stderr, "runner failed: %s\n",
                         qPrintable((r.failure ? failure_log_text(*r.failure) : QString())));
            return 1;
        }
        std::printf("rep %d: direct %.3f s, runner %.3f s\n", i + 1, direct.back(), runner.back());
    }
    const double d = median(direct);
    const double r = median(runner);
    // A ratio above 1 means the runner was slower: 2.0 s direct and 2.1 s through the runner print
    // 1.050.
    std::printf("median direct %.3f s, runner %.3f s, ratio %.3f\n", d, r, r / d);
    std::printf("runner's own CPU time per encode (ffmpeg excluded): %.3f s\n", runner_cpu / reps);
    // The count runs over all repetitions. The cast keeps the fraction: 301 callbacks in 3
    // repetitions print 100.3.
    std::printf("progress callbacks per encode: %.1f\n", double(callbacks) / reps);
    std::printf("peak RSS of this process: %ld KiB (before the encodes: %ld KiB)\n", peak_rss_kib(),
                rss_before);
    return 0;
}
