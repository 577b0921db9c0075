// The target-size mode on a generated set of clips (static, grain, motion, detail, portrait, at
// several lengths from 3 s to a minute, all with sound): each clip is encoded once at the preset's
// quality (a single CRF pass), then held to a target below that size (the same sound, the picture
// at a share of its CRF size) by the same code the encode worker runs. Prints per clip the target,
// the result, the deviation, the redos of the picture, the re-encodes of the sound alone and the
// time against the CRF pass (wall time, and the children's processor time, which other load on the
// machine does not change), then how many landed over the target, how many within 3 % below it,
// and the mean and worst ratios. The static clips are a still picture with fixed grain, so they
// have something to spend bits on; the automata are seeded, so every run encodes the same
// pictures.
//   bench_target_size [the picture's share of its CRF size=0.6] [only clips whose name holds this]
//                     [the safety margin, a share of the target=TARGET_SAFETY_MARGIN]
#include "bench_measure.h"
#include "core/batch_options.h"
#include "core/target_size.h"
#include "ffmpeg/encode_runner.h"
#include "ffmpeg/ffmpeg_locate.h"
#include "queue/target_encode.h"
#include "table/log_text.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using namespace torvix;

struct ClipRecipe {
    const char* name;
    QString source;   // a lavfi source
    QString filters;  // applied after it
    int w;
    int h;
    double seconds;
};

QString make_clip(const QString& ffmpeg, const QString& dir, const ClipRecipe& c) {
    const QString out = QDir(dir).filePath(QString::fromLatin1(c.name) + ".mp4");
    const QString secs = QString::number(c.seconds);
    QProcess p;
    p.start(ffmpeg, {"-y",        "-hide_banner",
                     "-loglevel", "error",
                     "-f",        "lavfi",
                     "-t",        secs,
                     "-i",        c.source + c.filters,
                     "-f",        "lavfi",
                     "-i",        "sine=frequency=330:beep_factor=4:duration=" + secs,
                     "-c:v",      "libx264",
                     "-preset",   "ultrafast",
                     "-crf",      "12",
                     "-pix_fmt",  "yuv420p",
                     "-c:a",      "aac",
                     "-b:a",      "192k",
                     "-shortest", out});
    if (!p.waitForFinished(600000) || p.exitCode() != 0) {
        std::fprintf(stderr, "clip %s failed: %s\n", c.name, p.readAllStandardError().data());
        std::exit(2);
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const double share = argc > 1 ? std::atof(argv[1]) : 0.6;
    const QString only = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString{};
    const double margin = argc > 3 ? std::atof(argv[3]) : TARGET_SAFETY_MARGIN;
    // TORVIX_BENCH_VERBOSE=1 prints each encode's log lines (passes, redos) on the error channel.
    const bool verbose = qEnvironmentVariableIntValue("TORVIX_BENCH_VERBOSE") != 0;
    const QString ffmpeg = find_ffmpeg();
    QTemporaryDir dir;

    const auto size = [](int w, int h) {
        return QStringLiteral("size=%1x%2:rate=30").arg(w).arg(h);
    };
    const std::vector<ClipRecipe> recipes = {
        {"static_6s", "smptehdbars=" + size(848, 480), ",noise=alls=30", 848, 480, 6},
        {"static_15s", "smptehdbars=" + size(848, 480), ",noise=alls=30", 848, 480, 15},
        {"grain_4s", "testsrc2=" + size(848, 480), ",noise=alls=25:allf=t+u", 848, 480, 4},
        {"grain_12s", "testsrc2=" + size(848, 480), ",noise=alls=25:allf=t+u", 848, 480, 12},
        {"motion_3s", "mandelbrot=" + size(848, 480), "", 848, 480, 3},
        {"motion_10s", "testsrc2=" + size(848, 480), "", 848, 480, 10},
        {"detail_8s", "cellauto=rule=110:seed=7:" + size(848, 480), "", 848, 480, 8},
        {"detail_5s", "life=mold=10:ratio=0.5:seed=7:" + size(848, 480), "", 848, 480, 5},
        {"portrait_5s", "testsrc2=" + size(480, 848), ",noise=alls=8:allf=t", 480, 848, 5},
        {"portrait_9s", "mandelbrot=" + size(480, 848), "", 480, 848, 9},
        // Lengths phone clips usually have, where the two passes have room to settle.
        {"static_60s", "smptehdbars=" + size(848, 480), ",noise=alls=30", 848, 480, 60},
        {"grain_45s", "testsrc2=" + size(848, 480), ",noise=alls=25:allf=t+u", 848, 480, 45},
        {"motion_60s", "testsrc2=" + size(848, 480), "", 848, 480, 60},
        {"detail_30s", "life=mold=10:ratio=0.5:seed=7:" + size(848, 480), "", 848, 480, 30},
        {"portrait_40s", "testsrc2=" + size(480, 848), ",noise=alls=8:allf=t", 480, 848, 40},
    };

    std::printf("%-12s %7s %9s %9s %8s %5s %5s %7s %7s %6s %9s\n", "clip", "secs", "target_KB",
                "result_KB", "dev_%", "redos", "sound", "crf_s", "tgt_s", "ratio", "cpu_ratio");
    int over = 0;
    int within = 0;
    double worst_ratio = 0.0;
    double sum_ratio = 0.0;
    double worst_cpu = 0.0;
    double sum_cpu = 0.0;
    // The whole set as one batch: what the user waits for.
    double all_crf_cpu = 0.0;
    double all_target_cpu = 0.0;
    std::size_t ran = 0;
    for (const ClipRecipe& c : recipes) {
        if (!QString::fromLatin1(c.name).contains(only)) {
            continue;
        }
        ++ran;
        const QString clip = make_clip(ffmpeg, dir.path(), c);

        BatchOptions crf;
        const QString crf_out = QDir(dir.path()).filePath(QString::fromLatin1(c.name) + "_crf.mp4");
        QElapsedTimer t;
        t.start();
        const double crf_cpu_before = bench::children_cpu_seconds();
        const EncodeResult single = run_encode({.input_path = clip,
                                                .output_path = crf_out,
                                                .options = crf,
                                                .duration = c.seconds,
                                                .ffmpeg = ffmpeg});
        const double crf_secs = t.elapsed() / 1000.0;
        const double crf_cpu = bench::children_cpu_seconds() - crf_cpu_before;
        if (!single.ok) {
            std::fprintf(stderr, "CRF encode of %s failed\n", c.name);
            return 2;
        }

        BatchOptions held = crf;
        held.encode.smart_mode = SmartMode::TargetSize;
        // The same sound, the picture at `share` of what the preset's quality gave it.
        const double sound = ENCODE_AUDIO_BPS / 8.0 * c.seconds;
        const double crf_size = static_cast<double>(*single.output_size);
        held.encode.target_mb =
            (sound + share * (crf_size - sound)) / static_cast<double>(TARGET_MB_BYTES);
        TargetJob job;
        job.input_path = clip;
        job.output_path = QDir(dir.path()).filePath(QString::fromLatin1(c.name) + "_target.mp4");
        job.options = held;
        job.duration = c.seconds;
        job.ffmpeg = ffmpeg;
        job.vcodec = "h264";
        job.pix_fmt = "yuv420p";
        job.margin = margin;
        job.plan =
            plan_target(held, {QFileInfo(clip).size(), c.seconds, c.w, c.h, 30.0, true}, margin);
        if (job.plan.refusal) {
            std::printf("%-12s refused: %s\n", c.name, qPrintable(failure_log_text(*job.plan.refusal)));
            continue;
        }
        int redos = 0;
        int sound_redos = 0;
        job.log = [&redos, &sound_redos, verbose](const LogEntry& entry) {
            if (verbose) {
                std::fprintf(stderr, "  %s\n", qPrintable(log_entry_text(entry)));
            }
            redos += entry.kind == LogKind::TargetVideoLowered
                             || entry.kind == LogKind::TargetVideoRaised
                         ? 1
                         : 0;
            sound_redos += entry.kind == LogKind::TargetAudioLowered ? 1 : 0;
        };
        t.restart();
        const double target_cpu_before = bench::children_cpu_seconds();
        const TargetOutcome held_out = run_target_encode(job);
        const double target_secs = t.elapsed() / 1000.0;
        const double target_cpu = bench::children_cpu_seconds() - target_cpu_before;
        const double cpu_ratio = target_cpu / crf_cpu;
        all_crf_cpu += crf_cpu;
        all_target_cpu += target_cpu;
        const long long result = held_out.result.output_size.value_or(0);
        if (!held_out.result.ok && !held_out.over_target) {
            std::fprintf(
                stderr, "target encode of %s failed: %s\n", c.name,
                qPrintable((held_out.result.failure ? failure_log_text(*held_out.result.failure)
                                                    : QString())));
            return 2;
        }
        const double dev = 100.0 * (static_cast<double>(result) - job.plan.target) /
                           static_cast<double>(job.plan.target);
        const double ratio = target_secs / crf_secs;
        over += result > job.plan.target || held_out.over_target ? 1 : 0;
        within += dev <= 0 && dev >= -3.0 ? 1 : 0;
        worst_ratio = std::max(worst_ratio, ratio);
        sum_ratio += ratio;
        worst_cpu = std::max(worst_cpu, cpu_ratio);
        sum_cpu += cpu_ratio;
        std::printf("%-12s %7.1f %9.1f %9.1f %+8.2f %5d %5d %7.2f %7.2f %6.2f %9.2f\n", c.name,
                    c.seconds, job.plan.target / 1024.0, result / 1024.0, dev, redos, sound_redos,
                    crf_secs, target_secs, ratio, cpu_ratio);
        std::fflush(stdout);
    }
    std::printf(
        "\n%zu clips, picture at %.0f %% of its CRF size: %d over the target, %d within 3 %% "
        "below it; time vs CRF: mean %.2fx, worst %.2fx; processor time vs CRF: mean %.2fx, "
        "worst %.2fx; the whole set's processor time vs CRF: %.2fx\n",
        ran, share * 100, over, within, sum_ratio / static_cast<double>(ran), worst_ratio,
        sum_cpu / static_cast<double>(ran), worst_cpu, all_target_cpu / all_crf_cpu);
    return 0;
}
