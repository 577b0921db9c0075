// How far the measured output size (samples encoded with the batch's settings) and the formula
// are from the real output, and what the samples cost: a varied set of clips made with lavfi at
// bench time (a still picture, grain, motion, detail rising by quarters, mixed scenes, an upright
// phone picture, 10-bit; 15 s to 10 min, the long ones at a low resolution to stay quick, and
// again at 1280x720, the size phones and cameras film at: at 256x144 one ffmpeg's start alone is
// a sizeable share of a whole encode, which no real file shows), each encoded whole with the
// default settings. Prints per clip the formula's and the measurement's
// error, the samples and their processor time as a share of the whole encode's, then the median
// and 90th percentile of the absolute errors and the cost for files of 5 minutes or more.
// Camera-like sources follow (a 10 fps surveillance clip with a keyframe every 10 s, slides at
// 2.3 fps in Cinepak and in H.264, a 30 fps phone clip with a 10 s GOP, a 15 fps camera that is
// still but for bursts of motion): each is measured with the plan in seconds alone (the one used
// before the plan knew frames) and with the plan in frames, in alternating order, and both are
// printed side by side with their median and worst error and their cost.
//   bench_sample_estimate [longest clip in seconds=600] [only the clips whose name holds this,
//   or with a "$" after it, the clip of that name]
#include "bench_measure.h"
#include "core/batch_options.h"
#include "core/estimator.h"
#include "core/media_info.h"
#include "ffmpeg/encode_runner.h"
#include "ffmpeg/ffmpeg_locate.h"
#include "ffmpeg/probe.h"
#include "ffmpeg/sample_measure.h"

#include <sys/resource.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <cmath>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

using namespace torvix;
using torvix::bench::children_cpu_seconds;

void run(const QString& ffmpeg, const QStringList& args) {
    QProcess p;
    p.start(ffmpeg, QStringList{"-y", "-hide_banner", "-loglevel", "error"} + args);
    if (!p.waitForFinished(-1) || p.exitCode() != 0) {
        std::fprintf(stderr, "clip generation failed: %s\n", p.readAllStandardError().data());
        std::exit(2);
    }
}

// A camera-like source: the picture from `graph` (a filter graph ending in [v]) with a tone,
// H.264 at high quality and AAC.
void make_clip(const QString& ffmpeg, const QString& graph, int secs, const QString& out,
               const QStringList& video = {"-pix_fmt", "yuv420p"}) {
    run(ffmpeg, QStringList{"-filter_complex", graph, "-f", "lavfi", "-i", "sine=frequency=440",
                            "-map", "[v]", "-map", "0:a", "-t", QString::number(secs), "-c:v",
                            "libx264", "-preset", "veryfast", "-crf", "18"} +
                    video + QStringList{"-c:a", "aac", "-b:a", "128k", out});
}

QString size_of(int secs) {
    return secs >= 300 ? QStringLiteral("256x144") : QStringLiteral("320x240");
}

// The picture size of the long clips' second rows.
const QString FILMED = QStringLiteral("1280x720");

QString source(const char* kind, const QString& size, int secs) {
    const QString common = "size=" + size + ":rate=25:duration=" + QString::number(secs);
    const QString k = QString::fromLatin1(kind);
    if (k == "still") {
        return "smptehdbars=" + common;
    }
    if (k == "grain") {
        return "testsrc2=" + common + ",noise=alls=24:allf=t";
    }
    if (k == "detail") {
        return "mandelbrot=" + common.left(common.indexOf(":duration")) +
               ",trim=duration=" + QString::number(secs);
    }
    return "testsrc2=" + common;  // motion
}

QString single(const char* kind, const QString& size, int secs) {
    return source(kind, size, secs) + ",format=yuv420p[v]";
}

// Grain rising by quarters: clean, then ever stronger noise.
QString quarters(const QString& size, int secs) {
    QString g;
    for (int q = 0; q < 4; ++q) {
        g += "testsrc2=size=" + size + ":rate=25:duration=" + QString::number(secs / 4) +
             ",noise=alls=" + QString::number(q * 10) + ":allf=t,format=yuv420p[q" +
             QString::number(q) + "];";
    }
    return g + "[q0][q1][q2][q3]concat=n=4[v]";
}

// Scenes of 3 to 14 s (a fixed pseudo-random sequence, so no period lines up with the slices)
// cycling through a still picture, motion, grain and fractal detail.
QString mixed(const QString& size, int secs) {
    const char* kinds[] = {"still", "motion", "grain", "detail"};
    QString g;
    QString inputs;
    unsigned seed = 12345;
    int total = 0;
    int n = 0;
    while (total < secs) {
        seed = seed * 1103515245u + 12345u;
        const int len = std::min(secs - total, 3 + static_cast<int>((seed >> 16) % 12));
        g += source(kinds[n % 4], size, len) + ",format=yuv420p,setsar=1[s" + QString::number(n) +
             "];";
        inputs += "[s" + QString::number(n) + "]";
        total += len;
        ++n;
    }
    return g + inputs + "concat=n=" + QString::number(n) + "[v]";
}

// A source as a camera or an old tool writes it: the picture from `graph` (ending in [v]),
// encoded with `video` (codec and its options), with or without a tone.
void make_source(const QString& ffmpeg, const QString& graph, int secs, const QString& out,
                 const QStringList& video, bool sound) {
    QStringList args{"-filter_complex", graph};
    if (sound) {
        args += QStringList{"-f", "lavfi", "-i", "sine=frequency=440", "-map", "0:a"};
    }
    args += QStringList{"-map", "[v]", "-t", QString::number(secs)} + video;
    if (sound) {
        args += QStringList{"-c:a", "aac", "-b:a", "96k"};
    }
    run(ffmpeg, args + QStringList{out});
}

// A fixed camera: a still scene with a little sensor noise, and every `period` seconds a burst
// of `burst` seconds in which something moves across it.
QString watched(const QString& size, double rate, int secs, int period, int burst) {
    const QString r = QString::number(rate);
    const QString d = QString::number(secs);
    return "smptehdbars=size=" + size + ":rate=" + r + ":duration=" + d +
           ",noise=alls=5:allf=t,format=yuv420p[bg];"
           "testsrc2=size=160x120:rate=" +
           r + ":duration=" + d +
           ",format=yuv420p[fg];"
           "[bg][fg]overlay=x='mod(t*90,W)':y='H/3+40*sin(t)':enable='between(mod(t," +
           QString::number(period) + ")," + QString::number(period - burst) + "," +
           QString::number(period) + ")'[v]";
}

// Slides: a new picture every `hold` seconds, shown at `rate` frames a second.
QString slides(const QString& size, double rate, int secs, int hold) {
    return "testsrc2=size=" + size + ":rate=1/" + QString::number(hold) +
           ":duration=" + QString::number(secs) + ",noise=alls=8,fps=" + QString::number(rate) +
           ",format=yuv420p[v]";
}

struct Clip {
    QString name;
    QString path;
    int secs;
    bool camera = false;  // measured with both plans
};

// The plan as it was before it knew the source's frames: samples and leads in seconds alone.
SamplePolicy seconds_only() {
    return SamplePolicy{};
}

double percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    const std::size_t i =
        std::min(v.size() - 1, static_cast<std::size_t>(std::ceil(p * v.size())) - 1);
    return v[i];
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int longest = argc > 1 ? std::atoi(argv[1]) : 600;
    const QString only = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString{};
    const QString ffmpeg = find_ffmpeg();
    QTemporaryDir dir;
    const QDir d(dir.path());

    std::vector<Clip> clips;
    const auto add = [&](const QString& name, int secs, const QString& graph,
                         const QStringList& video = {"-pix_fmt", "yuv420p"}) {
        // A name ending in "$" picks that clip alone.
        const bool picked =
            only.endsWith(QLatin1Char('$')) ? name == only.chopped(1) : name.contains(only);
        if (secs > longest || !picked) {
            return;
        }
        const QString path = d.filePath(name + ".mp4");
        make_clip(ffmpeg, graph, secs, path, video);
        clips.push_back({name, path, secs});
    };
    add("short_motion_15s", 15, single("motion", size_of(15), 15));
    for (const int secs : {60, 300}) {
        const QString s = size_of(secs);
        const QString tag = QStringLiteral("_%1s").arg(secs);
        add("still" + tag, secs, single("still", s, secs));
        add("grain" + tag, secs, single("grain", s, secs));
        add("quarters" + tag, secs, quarters(s, secs));
    }
    add("motion_60s", 60, single("motion", size_of(60), 60));
    add("detail_60s", 60, single("detail", size_of(60), 60));
    add("motion_600s", 600, single("motion", size_of(600), 600));
    add("mixed_300s", 300, mixed(size_of(300), 300));
    add("mixed_600s", 600, mixed(size_of(600), 600));
    for (const int secs : {300, 600}) {
        const QString tag = QStringLiteral("_%1s_720p").arg(secs);
        if (secs == 300) {
            add("still" + tag, secs, single("still", FILMED, secs));
            add("grain" + tag, secs, single("grain", FILMED, secs));
            add("quarters" + tag, secs, quarters(FILMED, secs));
        } else {
            add("motion" + tag, secs, single("motion", FILMED, secs));
        }
        add("mixed" + tag, secs, mixed(FILMED, secs));
    }
    add("tenbit_60s", 60, single("grain", size_of(60), 60), {"-pix_fmt", "yuv420p10le"});
    if (60 <= longest && QStringLiteral("portrait_60s").contains(only)) {
        // A phone filmed upright: stored sideways with a quarter turn to show.
        const QString stored = d.filePath("portrait_stored.mp4");
        make_clip(ffmpeg, single("grain", "320x180", 60), 60, stored);
        const QString portrait = d.filePath("portrait_60s.mp4");
        run(ffmpeg, {"-i", stored, "-c", "copy", "-metadata:s:v:0", "rotate=90", portrait});
        clips.push_back({"portrait_60s", portrait, 60});
    }

    // The camera-like sources, long enough that sampling matters.
    const auto add_source = [&](const QString& name, int secs, const QString& graph,
                                const QStringList& video, bool sound, const char* ext = ".mp4") {
        const bool picked =
            only.endsWith(QLatin1Char('$')) ? name == only.chopped(1) : name.contains(only);
        if (secs > longest || !picked) {
            return;
        }
        const QString path = d.filePath(name + QString::fromLatin1(ext));
        make_source(ffmpeg, graph, secs, path, video, sound);
        clips.push_back({name, path, secs, true});
    };
    const QStringList camera_h264{"-c:v", "libx264", "-preset",       "veryfast",
                                  "-crf", "23",      "-sc_threshold", "0"};
    add_source("cctv_10fps_90s", 90, watched("640x360", 10, 90, 30, 8),
               camera_h264 + QStringList{"-r", "10", "-g", "100", "-keyint_min", "100"}, false);
    add_source("cctv_15fps_120s", 120, watched("640x360", 15, 120, 45, 6),
               camera_h264 + QStringList{"-r", "15", "-g", "150", "-keyint_min", "150"}, false);
    add_source("slides_2.3fps_cinepak_60s", 60, slides("320x240", 2.3, 60, 6),
               {"-c:v", "cinepak", "-r", "2.3"}, false, ".mov");
    add_source("slides_2.3fps_cinepak_120s", 120, slides("320x240", 2.3, 120, 9),
               {"-c:v", "cinepak", "-r", "2.3"}, false, ".mov");
    add_source("slides_2.3fps_h264_90s", 90, slides("640x360", 2.3, 90, 7),
               {"-c:v", "libx264", "-preset", "veryfast", "-crf", "20", "-r", "2.3", "-g", "250"},
               false);
    QString phone = mixed("640x360", 60);
    phone.chop(3);  // its "[v]", for the phone's 30 fps
    add_source("phone_30fps_gop300_60s", 60, phone + "[m];[m]fps=30[v]",
               {"-c:v", "libx264", "-preset", "veryfast", "-crf", "20", "-g", "300"}, true);

    std::printf("%-26s %5s %11s %8s %8s %8s %7s %8s %7s %7s %5s\n", "clip", "secs", "real",
                "formula", "before", "after", "samples", "sampled", "cost", "cost", "sure");
    std::printf("%-26s %5s %11s %8s %8s %8s %7s %8s %7s %7s %5s\n", "", "", "", "", "(secs)",
                "(frames)", "(after)", "(after)", "before", "after", "");
    std::vector<double> formula_err;
    std::vector<double> err[2][2];   // [camera][plan]: 0 before, 1 after
    std::vector<double> cost[2][2];  // files of 5 min or more, and the camera ones
    const BatchOptions o;
    const SamplePolicy plans[2] = {seconds_only(), SIZE_SAMPLES};
    int round = 0;
    for (const Clip& c : clips) {
        const MediaInfo m = probe_media(c.path, ffmpeg);
        const long long source_size = QFileInfo(c.path).size();
        const long long formula = estimate_output_size(static_cast<double>(source_size), o, &m);

        // Both plans, in alternating order so neither always runs on a warmer cache.
        std::optional<MeasuredSize> measured[2];
        double measure_cpu[2] = {0.0, 0.0};
        for (int k = 0; k < 2; ++k) {
            const int which = (round + k) % 2;
            const std::atomic<bool> cancel{false};
            std::optional<Failure> error;
            const double before = children_cpu_seconds();
            measured[which] =
                measure_output_size(ffmpeg, c.path, m, o, plans[which], cancel, &error);
            measure_cpu[which] = children_cpu_seconds() - before;
            if (!measured[which]) {
                std::fprintf(stderr, "%s: %s\n", qPrintable(c.name),
                             qPrintable(error ? failure_log_text(*error) : QString()));
                return 2;
            }
        }
        ++round;

        const QString out = d.filePath("out.mp4");
        QFile::remove(out);
        const double before_encode = children_cpu_seconds();
        const EncodeResult r = run_encode({.input_path = c.path,
                                           .output_path = out,
                                           .options = o,
                                           .duration = m.duration,
                                           .ffmpeg = ffmpeg});
        const double encode_cpu = children_cpu_seconds() - before_encode;
        if (!r.ok) {
            std::fprintf(stderr, "encode failed: %s\n",
                         qPrintable((r.failure ? failure_log_text(*r.failure) : QString())));
            return 2;
        }
        const double real = static_cast<double>(*r.output_size);
        const double fe = static_cast<double>(formula) / real - 1.0;
        double me[2];
        double share[2];
        const int group = c.camera ? 1 : 0;
        for (int k = 0; k < 2; ++k) {
            me[k] = static_cast<double>(measured[k]->total_bytes) / real - 1.0;
            share[k] = measure_cpu[k] / encode_cpu;
            err[group][k].push_back(std::abs(me[k]));
            if (c.secs >= 300 || c.camera) {
                cost[group][k].push_back(share[k]);
            }
        }
        formula_err.push_back(std::abs(fe));
        std::printf("%-26s %5d %11.0f %+7.1f%% %+7.1f%% %+7.1f%% %7d %7.1fs %6.1f%% %6.1f%% %5s\n",
                    qPrintable(c.name), c.secs, real, fe * 100.0, me[0] * 100.0, me[1] * 100.0,
                    measured[1]->samples, measured[1]->sampled_seconds, share[0] * 100.0,
                    share[1] * 100.0, measured[1]->sure ? "yes" : "no");
        std::fflush(stdout);
    }
    if (!formula_err.empty()) {
        std::printf("formula  |error|: median %.1f%%, 90th percentile %.1f%%\n",
                    bench::median(formula_err) * 100.0, percentile(formula_err, 0.9) * 100.0);
    }
    const char* groups[2] = {"generated clips", "camera-like sources"};
    const char* plan_names[2] = {"seconds", "frames"};
    for (int g = 0; g < 2; ++g) {
        for (int k = 0; k < 2; ++k) {
            const std::vector<double>& e = err[g][k];
            if (e.empty()) {
                continue;
            }
            std::printf(
                "%-20s plan in %-7s |error|: median %.1f%%, 90th percentile %.1f%%, "
                "worst %.1f%%",
                groups[g], plan_names[k], bench::median(e) * 100.0, percentile(e, 0.9) * 100.0,
                *std::max_element(e.begin(), e.end()) * 100.0);
            if (!cost[g][k].empty()) {
                std::printf("; cost (%s) median %.1f%%, largest %.1f%%",
                            g == 0 ? "5 min or more" : "all", bench::median(cost[g][k]) * 100.0,
                            *std::max_element(cost[g][k].begin(), cost[g][k].end()) * 100.0);
            }
            std::printf("\n");
        }
        if (!err[g][0].empty()) {
            std::printf("%-20s median error frames/seconds: %.2f\n", groups[g],
                        bench::median(err[g][1]) / std::max(1e-9, bench::median(err[g][0])));
        }
    }
    return 0;
}
