// What the tone mapping of an HDR source costs: a PQ clip made at bench time (a moving colour
// test picture taken to HDR, x265 10-bit) at 1920x1080 and 3840x2160, decoded and
//   - only converted to 8 bits (what an SDR source costs the decoder and the filters),
//   - tone-mapped by the program's own filter chain (tone_map_filter()),
// to nothing, and then the whole H.264 encode the program runs for it, with and without the tone
// mapping. Prints for each the frames per second (wall clock, the median of three runs), the
// processor time per frame, and the tone mapping's cost per frame.
//   bench_tonemap [frames at 1080p=96] [frames at 4K=48]
#include "bench_measure.h"
#include "core/settings_store.h"
#include "ffmpeg/command_builder.h"
#include "ffmpeg/ffmpeg_locate.h"
#include "ffmpeg/hdr_args.h"
#include "ffmpeg/probe.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using namespace torvix;
using torvix::bench::children_cpu_seconds;
using torvix::bench::median;

void run_or_exit(const QString& ffmpeg, const QStringList& args) {
    QProcess p;
    p.start(ffmpeg, args);
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::fprintf(stderr, "ffmpeg failed: %s\n", p.readAllStandardError().data());
        std::exit(2);
    }
}

void make_pq_clip(const QString& ffmpeg, int w, int h, int frames, const QString& out) {
    run_or_exit(ffmpeg,
                {"-y",
                 "-hide_banner",
                 "-loglevel",
                 "error",
                 "-f",
                 "lavfi",
                 "-i",
                 QStringLiteral("testsrc2=size=%1x%2:rate=24").arg(w).arg(h),
                 "-frames:v",
                 QString::number(frames),
                 "-vf",
                 "format=yuv444p,zscale=tin=bt709:pin=bt709:min=bt709:rin=tv:t=linear:p=bt709:"
                 "npl=100,format=gbrpf32le,zscale=t=smpte2084:p=bt2020:m=bt2020nc:r=tv:npl=100,"
                 "format=yuv420p10le",
                 "-c:v",
                 "libx265",
                 "-preset",
                 "ultrafast",
                 "-x265-params",
                 "log-level=error:max-cll=1000,400",
                 "-color_primaries",
                 "bt2020",
                 "-color_trc",
                 "smpte2084",
                 "-colorspace",
                 "bt2020nc",
                 out});
}

struct Timing {
    double wall = 0.0;  // seconds, median of the runs
    double cpu = 0.0;   // processor seconds of one run, median
};

Timing time_runs(const QString& ffmpeg, const QStringList& args) {
    std::vector<double> wall;
    std::vector<double> cpu;
    for (int i = 0; i < 3; ++i) {
        const double cpu_before = children_cpu_seconds();
        QElapsedTimer t;
        t.start();
        run_or_exit(ffmpeg, args);
        wall.push_back(static_cast<double>(t.nsecsElapsed()) / 1e9);
        cpu.push_back(children_cpu_seconds() - cpu_before);
    }
    return {median(wall), median(cpu)};
}

void report(const char* what, const Timing& t, int frames) {
    std::printf("  %-34s %7.1f fps  %7.2f ms cpu/frame\n", what, frames / t.wall,
                1000.0 * t.cpu / frames);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int frames_hd = argc > 1 ? std::atoi(argv[1]) : 96;
    const int frames_uhd = argc > 2 ? std::atoi(argv[2]) : 48;
    const QString ffmpeg = find_ffmpeg();
    QTemporaryDir dir;
    const BatchOptions o = read_options(default_settings());
    struct Size {
        const char* name;
        int w;
        int h;
        int frames;
    };
    for (const Size& s :
         {Size{"1920x1080", 1920, 1080, frames_hd}, Size{"3840x2160", 3840, 2160, frames_uhd}}) {
        const QString clip = QDir(dir.path()).filePath(QStringLiteral("pq_%1.mkv").arg(s.name));
        make_pq_clip(ffmpeg, s.w, s.h, s.frames, clip);
        const MediaInfo media = probe_media(clip, ffmpeg);
        if (dynamic_range(media.colour) != DynamicRange::Pq) {
            std::fprintf(stderr, "the clip did not probe as PQ\n");
            return 2;
        }
        const QStringList head{"-y", "-hide_banner", "-loglevel", "error", "-i", clip, "-an"};
        const QStringList to_null{"-f", "null", "-"};
        std::printf("%s PQ, %d frames, H.264 preset \"%s\":\n", s.name, s.frames,
                    qPrintable(o.encode.preset));
        const Timing plain =
            time_runs(ffmpeg, head + QStringList{"-vf", "format=yuv420p"} + to_null);
        const Timing mapped =
            time_runs(ffmpeg, head + QStringList{"-vf", tone_map_filter(media.colour)} + to_null);
        report("decode, 8-bit only", plain, s.frames);
        report("decode, tone-mapped", mapped, s.frames);
        // The encodes as the program runs them, to a file: with the probe (tone-mapped) and
        // without it (the source's picture taken to 8 bits as it is).
        const QString out = QDir(dir.path()).filePath(QStringLiteral("out.mp4"));
        QStringList with =
            build_args_with(clip, out, o, media.duration, ffmpeg, HwChoice{}, {}, &media).cmd;
        QStringList without =
            build_args_with(clip, out, o, media.duration, ffmpeg, HwChoice{}, {}, nullptr).cmd;
        with.removeFirst();
        without.removeFirst();
        const Timing enc_plain = time_runs(ffmpeg, without);
        const Timing enc_mapped = time_runs(ffmpeg, with);
        report("H.264 encode, no tone mapping", enc_plain, s.frames);
        report("H.264 encode, tone-mapped", enc_mapped, s.frames);
        std::printf(
            "  tone mapping: %.2f ms cpu per frame, %.2f ms wall per frame in the encode "
            "(%+.0f %% encode time)\n",
            1000.0 * (mapped.cpu - plain.cpu) / s.frames,
            1000.0 * (enc_mapped.wall - enc_plain.wall) / s.frames,
            100.0 * (enc_mapped.wall / enc_plain.wall - 1.0));
    }
    return 0;
}
