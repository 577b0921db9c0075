// The AV1 preset against the x264 presets, side by side in one run: each generated 720p clip
// (grain, a fractal zoom, cells, a noisy blend; 4 s at 30 fps) is encoded by each x264 preset and
// by the AV1 preset at that preset's CRF (which svt_crf() maps to the SVT-AV1 CRF of equal SSIM),
// through the program's own commands and runner. Prints per pair the sizes, the wall and CPU
// seconds of the encode and the SSIM against the source (the program's own comparison), and the
// AV1 size as a share of x264's, then the medians over the clips.
//   bench_av1 [seconds per clip, default 4]
#include "bench_measure.h"
#include "core/av1.h"
#include "core/batch_options.h"
#include "core/profiles.h"
#include "core/quality_target.h"
#include "ffmpeg/command_builder.h"
#include "ffmpeg/encode_runner.h"
#include "ffmpeg/ffmpeg_locate.h"
#include "ffmpeg/quality_metric.h"
#include "ffmpeg/tool_child.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <vector>

namespace {

using namespace torvix;

struct ClipRecipe {
    const char* name;
    const char* source;  // a lavfi graph of a 1280x720 picture at 30 fps
};

const ClipRecipe CLIPS[] = {
    {"grain", "testsrc2=s=1280x720:r=30,noise=alls=12:allf=t+u"},
    {"fractal", "mandelbrot=s=1280x720:r=30"},
    {"cells", "cellauto=s=640x360:r=30:rule=110,scale=1280:720:flags=bicubic"},
    {"blend",
     "gradients=s=1280x720:r=30:speed=0.03,noise=alls=8:allf=t[g];testsrc2=s=1280x720:r=30,"
     "hue=H=t/2[t];[g][t]blend=all_mode=softlight"},
};

const char* const X264_PRESETS[] = {"high", "balanced", "compact", "extreme"};

QString make_clip(const QString& ffmpeg, const QString& dir, const ClipRecipe& c, double seconds) {
    // Lossless, so that the comparison measures the encode under test; in MP4, whose time base
    // holds each frame of 30 a second exactly (Matroska rounds them to milliseconds).
    const QString out = QDir(dir).filePath(QString::fromLatin1(c.name) + ".mp4");
    QProcess p;
    p.start(ffmpeg, {"-y", "-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i",
                     QString::fromLatin1(c.source), "-t", QString::number(seconds), "-c:v",
                     "libx264", "-preset", "ultrafast", "-qp", "0", "-pix_fmt", "yuv420p", out});
    if (!p.waitForFinished(3600000) || p.exitCode() != 0) {
        std::fprintf(stderr, "clip %s failed: %s\n", c.name, p.readAllStandardError().data());
        std::exit(2);
    }
    return out;
}

struct Encoded {
    double kb = 0.0;
    double wall = 0.0;
    double cpu = 0.0;
    double ssim = NAN;
};

Encoded encode(const QString& ffmpeg, const QString& clip, const QString& dir,
               const BatchOptions& o, double seconds, const QString& name) {
    const QString out = QDir(dir).filePath(name + output_ext(o));
    const double cpu_before = bench::children_cpu_seconds();
    QElapsedTimer clock;
    clock.start();
    const EncodeResult r = run_encode({.input_path = clip,
                                       .output_path = out,
                                       .options = o,
                                       .duration = seconds,
                                       .ffmpeg = ffmpeg});
    Encoded e;
    e.wall = static_cast<double>(clock.elapsed()) / 1000.0;
    e.cpu = bench::children_cpu_seconds() - cpu_before;
    if (!r.ok) {
        std::fprintf(stderr, "encode %s failed\n", qPrintable(name));
        std::exit(3);
    }
    e.kb = static_cast<double>(QFileInfo(out).size()) / 1024.0;
    QualityCompare c;
    c.source = clip;
    c.length = seconds;
    c.encoded = out;
    c.picture_filter = picture_filter_of(build_args_with(clip, out, o, seconds, ffmpeg, {}).cmd);
    const std::atomic<bool> never{false};
    const ToolChildRun run = run_tool_child(ffmpeg, quality_compare_args(c), never);
    e.ssim = parse_ssim_stats(run.output).value_or(FrameScores{NAN, 0}).mean;
    return e;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const double seconds = argc > 1 ? std::atof(argv[1]) : 4.0;
    const QString ffmpeg = find_ffmpeg();
    QTemporaryDir dir;
    std::printf("AV1 preset (SVT-AV1 preset %s) against the x264 presets, 1280x720, %.0f s\n",
                find_preset(QStringLiteral("av1"))->preset, seconds);
    std::printf("%-8s %-9s %4s | %9s %6s %6s %7s | %4s %9s %6s %6s %7s | %6s\n", "clip", "preset",
                "crf", "x264 KB", "wall", "cpu", "SSIM", "svt", "AV1 KB", "wall", "cpu", "SSIM",
                "size");
    std::map<std::string, std::vector<double>> ratios, time_ratios, cpu_ratios;
    for (const ClipRecipe& recipe : CLIPS) {
        const QString clip = make_clip(ffmpeg, dir.path(), recipe, seconds);
        for (const char* key : X264_PRESETS) {
            BatchOptions x264;
            x264.encode.mute = true;
            x264.encode.format = QStringLiteral("mp4");
            x264.encode.preset = QString::fromLatin1(key);
            const int crf = selected_preset(x264).crf;
            BatchOptions av1 = x264;
            av1.encode.preset = QStringLiteral("av1");
            av1 = with_crf(av1, crf);
            const QString stem = QString::fromLatin1(recipe.name) + '_' + QLatin1String(key);
            const Encoded a = encode(ffmpeg, clip, dir.path(), x264, seconds, stem + "_x264");
            const Encoded b = encode(ffmpeg, clip, dir.path(), av1, seconds, stem + "_av1");
            ratios[key].push_back(b.kb / a.kb);
            time_ratios[key].push_back(b.wall / a.wall);
            cpu_ratios[key].push_back(b.cpu / a.cpu);
            std::printf(
                "%-8s %-9s %4d | %9.0f %6.1f %6.1f %7.4f | %4d %9.0f %6.1f %6.1f %7.4f | "
                "%5.0f%%\n",
                recipe.name, key, crf, a.kb, a.wall, a.cpu, a.ssim, svt_crf(crf), b.kb, b.wall, b.cpu,
                b.ssim, 100.0 * b.kb / a.kb);
            std::fflush(stdout);
        }
    }
    std::printf("\nmedian over the clips: AV1 size, wall and CPU time as a share of x264's\n");
    for (const char* key : X264_PRESETS) {
        std::printf("  %-9s size %4.0f%%  wall %4.0f%%  cpu %4.0f%%\n", key,
                    100.0 * bench::median(ratios[key]), 100.0 * bench::median(time_ratios[key]),
                    100.0 * bench::median(cpu_ratios[key]));
    }
    return 0;
}
