// How far the size estimate is from the real output: a varied set of short clips (landscape and
// portrait phone pictures, SD, 10-bit, odd sides, a variable frame rate, noisy camera-like and
// clean synthetic content) through real encodes at every picture-size choice. Prints each
// estimate, the real size and the error, then the median and the largest absolute error.
//   bench_estimate [seconds per clip=3]
#include "bench_measure.h"
#include "core/batch_options.h"
#include "core/estimator.h"
#include "core/media_info.h"
#include "ffmpeg/encode_runner.h"
#include "ffmpeg/ffmpeg_locate.h"
#include "ffmpeg/probe.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

using namespace torvix;

// The name becomes the clip's file name in the temporary folder, and the results table later gets
// it back from the path as its row label.
struct ClipRecipe {
    const char* name;
    QStringList args;  // ffmpeg's arguments before the output path
};

void make(const QString& ffmpeg, const QStringList& args, const QString& out) {
    QProcess p;
    // With the log level at error, stderr holds only what went wrong, so it can be printed whole
    // on a failure.
    p.start(ffmpeg,
            QStringList{"-y", "-hide_banner", "-loglevel", "error"} + args + QStringList{out});
    // The wait also gives false when ffmpeg could not start or ran past 600000 ms, ten minutes. A
    // missing clip ends the whole run with code 2.
    if (!p.waitForFinished(600000) || p.exitCode() != 0) {
        std::fprintf(stderr, "clip generation failed: %s\n", p.readAllStandardError().data());
        std::exit(2);
    }
}

// Builds two generated inputs, the picture and a sine tone. These sources have no end of their
// own, so -t is what stops ffmpeg. The encode arguments come last because make() appends the
// output path right after them.
QStringList lavfi(const QString& video, const QString& secs, const QStringList& encode) {
    return QStringList{"-f", "lavfi", "-i",   video, "-f",   "lavfi", "-i", "sine=frequency=440",
                       "-t", secs,    "-c:a", "aac", "-b:a", "160k"} +
           encode;
}

// The lambdas capture nothing, so they convert to a plain function pointer.
struct Choice {
    const char* name;
    void (*apply)(BatchOptions&);
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Kept as text and handed to ffmpeg's -t as it is.
    const QString secs = argc > 1 ? QString::fromLatin1(argv[1]) : QStringLiteral("3");
    const QString ffmpeg = find_ffmpeg();
    QTemporaryDir dir;
    const QDir d(dir.path());
    const QStringList phone_x264 = {"-c:v", "libx264", "-preset", "veryfast", "-b:v", "12M"};
    const QStringList camera_x264 = {"-c:v", "libx264", "-preset", "veryfast", "-crf", "18"};
    // The order matters: the portrait clip below is made from index 1, the noisy 1080p one. The
    // odd-sided clip uses yuv444p because x264 refuses odd sides with 4:2:0 chroma.
    const std::vector<ClipRecipe> recipes = {
        {"1080p_clean", lavfi("testsrc2=size=1920x1080:rate=30", secs, phone_x264)},
        {"1080p_noisy", lavfi("testsrc2=size=1920x1080:rate=30", secs,
                              QStringList{"-vf", "noise=alls=12:allf=t"} + camera_x264)},
        {"720p_detail", lavfi("mandelbrot=size=1280x720:rate=30", secs, camera_x264)},
        {"sd_640x480",
         lavfi("smptebars=size=640x480:rate=25", secs,
               QStringList{"-vf", "noise=alls=8:allf=t", "-c:v", "mpeg4", "-q:v", "3"})},
        {"10bit_720p", lavfi("testsrc2=size=1280x720:rate=30", secs,
                             {"-c:v", "libx264", "-preset", "veryfast", "-crf", "20", "-pix_fmt",
                              "yuv420p10le"})},
        {"odd_999x561",
         lavfi("testsrc2=size=999x561:rate=25", secs,
               {"-c:v", "libx264", "-preset", "veryfast", "-crf", "20", "-pix_fmt", "yuv444p"})},
    };
    QStringList clips;
    for (const ClipRecipe& r : recipes) {
        const QString path = d.filePath(QString::fromLatin1(r.name) + ".mp4");
        make(ffmpeg, r.args, path);
        clips << path;
    }
    // A phone filmed upright: the noisy 1080p picture stored sideways with a quarter turn.
    const QString portrait = d.filePath("portrait_rotated.mp4");
    // A stream copy encodes nothing again, so this clip has the same coded pictures as clips[1]
    // and differs in its metadata.
    make(ffmpeg, {"-i", clips[1], "-c", "copy", "-metadata:s:v:0", "rotate=90"}, portrait);
    clips << portrait;
    // A variable frame rate: 30 fps for the first second, 10 fps after.
    const QString vfr = d.filePath("vfr_640x360.mp4");
    // setpts works in seconds and divides by TB to get ticks: frame 29 falls at 0.97 s, frame 30
    // at 1.0 s, frame 31 at 1.1 s. Three seconds thus hold 30 + 20 = 50 frames, while a clip of
    // one second or less never reaches the slow part. The vfr mode keeps these uneven gaps instead
    // of filling them with repeated frames.
    make(ffmpeg,
         lavfi("testsrc2=size=640x360:rate=30", secs,
               {"-vf", "setpts='if(lt(N,30),N/30,1+(N-30)/10)/TB',noise=alls=8:allf=t", "-fps_mode",
                "vfr", "-c:v", "libx264", "-preset", "veryfast", "-crf", "20"}),
         vfr);
    clips << vfr;

    const std::vector<Choice> choices = {
        {"keep", [](BatchOptions&) {}},
        {"r720",
         [](BatchOptions& o) {
             o.encode.resize = true;
             o.encode.resolution = ResolutionChoice::R720;
         }},
        {"r480",
         [](BatchOptions& o) {
             o.encode.resize = true;
             o.encode.resolution = ResolutionChoice::R480;
         }},
        {"width640",
         [](BatchOptions& o) {
             o.encode.resize = true;
             o.encode.resolution = ResolutionChoice::CustomWidth;
             o.encode.custom_px = 640;
         }},
    };

    std::printf("%-22s %-9s %12s %12s %8s\n", "clip", "choice", "estimate", "real", "error");
    std::vector<double> errors;
    for (const QString& clip : clips) {
        const MediaInfo m = probe_media(clip, ffmpeg);
        const long long source = QFileInfo(clip).size();
        for (const Choice& c : choices) {
            // Fresh options for each encode, so one choice's resize settings don't carry over to
            // the next.
            BatchOptions o;
            c.apply(o);
            const long long est = estimate_output_size(static_cast<double>(source), o, &m);
            const QString out = d.filePath("out.mp4");
            // Every encode writes to the same path, so the previous result is removed first.
            QFile::remove(out);
            const EncodeResult r = run_encode({.input_path = clip,
                                               .output_path = out,
                                               .options = o,
                                               .duration = m.duration,
                                               .ffmpeg = ffmpeg});
            if (!r.ok) {
                std::fprintf(stderr, "encode failed: %s\n",
                             qPrintable((r.failure ? failure_log_text(*r.failure) : QString())));
                return 2;
            }
            // The sign is kept for the table: an estimate of 110 against a real 100 gives +10.0%,
            // and a minus means the estimate was too low.
            const double err = (static_cast<double>(est) - static_cast<double>(*r.output_size)) /
                               static_cast<double>(*r.output_size);
            // Absolute values, so that estimates too high and too low don't cancel out in the
            // summary.
            errors.push_back(std::abs(err));
            std::printf("%-22s %-9s %12lld %12lld %+7.1f%%\n",
                        qPrintable(QFileInfo(clip).completeBaseName()), c.name, est, *r.output_size,
                        err * 100.0);
        }
    }
    // Eight clips at four choices give 32 errors, so the median printed is the 17th smallest.
    std::printf("median absolute error %.1f%%, largest %.1f%% over %zu encodes\n",
                bench::median(errors) * 100.0,
                *std::max_element(errors.begin(), errors.end()) * 100.0, errors.size());
    // Large errors don't change the exit code; only a failed clip or encode does.
    return 0;
}
