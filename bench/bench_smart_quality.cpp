// "智能画质" on a generated set of clips (static, grain, motion, detail, portrait, 10-bit, several
// lengths, and two long clips of 20 minutes: a grainy low-resolution one whose target is out
// of reach, and a clean one whose target is met after several probes): for each, the search
// picks a CRF for the level by the same code the encode worker runs, then the whole file is
// encoded at that CRF and its quality measured against the source with the same comparison.
// The search runs in alternating rounds one child at a time ("seq", the way it used to) and with
// its default workers side by side ("par"); both must choose the same CRF. Prints per clip the
// target, the chosen CRF, the probes, the whole encode's score and its distance from the target,
// the search's wall time either way (the median of the rounds) as a share of the whole encode's
// and the ratio par/seq, its CPU time (its ffmpeg children's) as a share of the encode's, and
// the sizes: the source, the default preset's encode, the level's encode and what the search
// estimated. The camera clips are grainy footage as a phone stores it (the "_src26" one
// compressed hard).
//   bench_smart_quality [level: 高|标准|省空间, default 标准] [long clip minutes, default 20]
//                       [long: the long clips only] [rounds, default 2]
#include "bench_measure.h"
#include "core/batch_options.h"
#include "core/quality_target.h"
#include "ffmpeg/command_builder.h"
#include "ffmpeg/encode_runner.h"
#include "ffmpeg/ffmpeg_locate.h"
#include "ffmpeg/probe.h"
#include "ffmpeg/quality_metric.h"
#include "ffmpeg/tool_child.h"
#include "queue/quality_search.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using namespace torvix;

struct ClipRecipe {
    QString name;
    QString source;  // a lavfi graph
    double seconds;
    QStringList extra;  // encoder options of the clip itself (10-bit)
    int crf = 10;       // the clip's own CRF
};

QString make_clip(const QString& ffmpeg, const QString& dir, const ClipRecipe& c) {
    const QString out = QDir(dir).filePath(c.name + ".mp4");
    QProcess p;
    QStringList args{"-y",      "-hide_banner", "-loglevel", "error",
                     "-f",      "lavfi",        "-t",        QString::number(c.seconds),
                     "-i",      c.source,       "-c:v",      "libx264",
                     "-preset", "ultrafast",    "-crf",      QString::number(c.crf)};
    args << (c.extra.isEmpty() ? QStringList{"-pix_fmt", "yuv420p"} : c.extra) << out;
    p.start(ffmpeg, args);
    if (!p.waitForFinished(3600000) || p.exitCode() != 0) {
        std::fprintf(stderr, "clip %s failed: %s\n", qPrintable(c.name),
                     p.readAllStandardError().data());
        std::exit(2);
    }
    return out;
}

// Scores the finished encode against its source over the full length. The picture filter is read
// from the encode command built again from o, so o must be the options that out was encoded with,
// or the two pictures would be prepared differently. A score that cannot be read comes back as
// NaN, which shows in the table without ending the run.
double whole_score(const QString& ffmpeg, const QString& clip, const QString& out,
                   const BatchOptions& o, double seconds, QualityMetric metric) {
    QualityCompare c;
    c.source = clip;
    c.length = seconds;
    c.encoded = out;
    c.metric = metric;
    c.picture_filter = picture_filter_of(build_args_with(clip, out, o, seconds, ffmpeg, {}).cmd);
    const std::atomic<bool> never{false};
    const ToolChildRun r = run_tool_child(ffmpeg, quality_compare_args(c), never, nullptr,
                                          metric == QualityMetric::Vmaf);
    // The two metrics report in different places: the VMAF score is parsed from the error output,
    // the SSIM statistics from the standard output.
    if (metric == QualityMetric::Vmaf) {
        return parse_vmaf_score(r.errors).value_or(NAN);
    }
    return parse_ssim_stats(r.output).value_or(FrameScores{NAN, 0}).mean;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QualityLevel level =
        quality_level_of(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString());
    const double long_minutes = argc > 2 ? std::atof(argv[2]) : 20.0;
    const QString ffmpeg = find_ffmpeg();
    QTemporaryDir dir;
    const auto at = [](int w, int h) { return QStringLiteral("size=%1x%2:rate=30").arg(w).arg(h); };
    std::vector<ClipRecipe> recipes = {
        {"static_6s", "smptehdbars=" + at(848, 480) + ",noise=alls=30", 6, {}},
        {"grain_8s", "testsrc2=" + at(848, 480) + ",noise=alls=25:allf=t+u", 8, {}},
        {"motion_5s", "mandelbrot=" + at(848, 480), 5, {}},
        {"motion_12s", "testsrc2=" + at(848, 480), 12, {}},
        {"detail_8s", "cellauto=rule=110:seed=7:" + at(848, 480), 8, {}},
        {"life_6s", "life=mold=10:ratio=0.5:seed=7:" + at(848, 480), 6, {}},
        {"portrait_6s", "testsrc2=" + at(480, 848) + ",noise=alls=8:allf=t", 6, {}},
        {"10bit_6s",
         "testsrc2=" + at(848, 480),
         6,
         {"-pix_fmt", "yuv420p10le", "-profile:v", "high10"}},
        {"camera_8s", "testsrc2=" + at(848, 480) + ",gblur=sigma=1.2,noise=alls=14:allf=t", 8, {}},
        {"camera_src26_8s",
         "testsrc2=" + at(848, 480) + ",gblur=sigma=1.2,noise=alls=14:allf=t",
         8,
         {},
         26},
    };
    if (argc > 3 && QByteArray(argv[3]) == "long") {
        recipes.clear();
    }
    if (long_minutes > 0) {
        recipes.push_back({QStringLiteral("long_%1min").arg(long_minutes),
                         "testsrc2=size=256x144:rate=25,noise=alls=6:allf=t",
                         long_minutes * 60,
                         {}});
        recipes.push_back({QStringLiteral("reach_%1min").arg(long_minutes),
                         "testsrc2=size=480x270:rate=25",
                         long_minutes * 60,
                         {}});
    }
    const int rounds = argc > 4 ? std::max(1, std::atoi(argv[4])) : 2;

    BatchOptions o;
    o.encode.smart_mode = SmartMode::TargetQuality;
    o.encode.quality_level = level;
    const QualityMetric metric = quality_metric_for(ffmpeg);
    std::printf("level %s, metric %s, target %.4g\n", qPrintable(quality_level_name(level)),
                qPrintable(metric_name(metric)), quality_target(level, metric));
    std::printf("%-15s %6s %4s %6s %9s %9s %8s %7s %7s %8s %6s %6s %6s %7s %8s %8s %8s %8s\n",
                "clip", "secs", "crf", "probes", "samples", "whole", "dev", "seq_s", "par_s",
                "encode_s", "seq%", "par%", "ratio", "cpu%", "src_KB", "preset_KB", "out_KB",
                "est_KB");
    for (const ClipRecipe& c : recipes) {
        const QString clip = make_clip(ffmpeg, dir.path(), c);
        const MediaInfo media = probe_media(clip, ffmpeg);
        const std::atomic<bool> cancel{false};
        QualitySearchJob job;
        job.ffmpeg = ffmpeg;
        job.input_path = clip;
        job.media = media;
        job.options = o;
        job.cancel = &cancel;
        // Alternating rounds: one child at a time, then side by side, then the other way round.
        std::vector<double> seq_wall;
        std::vector<double> par_wall;
        double search_cpu = 0.0;
        QualitySearchOutcome found;
        std::optional<int> seq_crf;
        for (int round = 0; round < 2 * rounds; ++round) {
            const bool side_by_side = (round % 2 == 1) == (round / 2 % 2 == 0);
            job.workers = side_by_side ? 0 : 1;
            clear_quality_search_cache();
            const double before = bench::children_cpu_seconds();
            QElapsedTimer wall;
            wall.start();
            const QualitySearchOutcome one = run_quality_search(job);
            const double seconds = static_cast<double>(wall.nsecsElapsed()) / 1e9;
            if (!one.choice) {
                std::fprintf(stderr, "search on %s failed: %s\n", qPrintable(c.name),
                             qPrintable(one.error ? one.error->words : QString()));
                return 2;
            }
            (side_by_side ? par_wall : seq_wall).push_back(seconds);
            if (side_by_side) {
                search_cpu = bench::children_cpu_seconds() - before;
                found = one;
            } else {
                seq_crf = one.choice->crf;
            }
            if (found.choice && seq_crf && *seq_crf != found.choice->crf) {
                std::fprintf(stderr, "%s: side by side chose CRF %d, one at a time %d\n",
                             qPrintable(c.name), found.choice->crf, *seq_crf);
                return 2;
            }
        }
        const BatchOptions chosen = with_crf(o, found.choice->crf);
        const QString out = QDir(dir.path()).filePath(c.name + "_out.mp4");
        const double before = bench::children_cpu_seconds();
        QElapsedTimer encode_timer;
        encode_timer.start();
        const EncodeResult r = run_encode({.input_path = clip,
                                           .output_path = out,
                                           .options = chosen,
                                           .duration = media.duration,
                                           .ffmpeg = ffmpeg});
        const double encode_cpu = bench::children_cpu_seconds() - before;
        const double encode_wall = static_cast<double>(encode_timer.nsecsElapsed()) / 1e9;
        if (!r.ok) {
            std::fprintf(stderr, "encode of %s failed\n", qPrintable(c.name));
            return 2;
        }
        const double whole = whole_score(ffmpeg, clip, out, chosen, media.duration, metric);
        // The default preset's own encode of the same file, for the sizes.
        const QString plain = QDir(dir.path()).filePath(c.name + "_preset.mp4");
        if (!run_encode({.input_path = clip,
                         .output_path = plain,
                         .options = BatchOptions{},
                         .duration = media.duration,
                         .ffmpeg = ffmpeg})
                 .ok) {
            std::fprintf(stderr, "preset encode of %s failed\n", qPrintable(c.name));
            return 2;
        }
        const auto kb = [](const QString& path) { return QFileInfo(path).size() / 1024.0; };
        const double seq = bench::median(seq_wall);
        const double par = bench::median(par_wall);
        std::printf(
            "%-15s %6.0f %4d %6d %9.4f %9.4f %+8.4f %7.1f %7.1f %8.1f %6.1f %6.1f %6.2f %7.1f "
            "%8.0f %8.0f %8.0f %8.0f%s\n",
            qPrintable(c.name), media.duration, found.choice->crf, found.choice->probes,
            found.choice->score, whole, whole - found.choice->target, seq, par, encode_wall,
            100.0 * seq / encode_wall, 100.0 * par / encode_wall, par / seq,
            100.0 * search_cpu / encode_cpu, kb(clip), kb(plain), kb(out),
            found.estimated_bytes / 1024.0,
            found.choice->unreachable ? "  (target out of reach)" : "");
        std::fflush(stdout);
        QFile::remove(plain);
        QFile::remove(out);
        QFile::remove(clip);
    }
    return 0;
}
