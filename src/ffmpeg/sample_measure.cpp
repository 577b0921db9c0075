#include "ffmpeg/sample_measure.h"

#include "core/container_overhead.h"
#include "ffmpeg/command_builder.h"
#include "ffmpeg/failure_reason.h"
#include "ffmpeg/ffmpeg_error.h"
#include "ffmpeg/ffmpeg_locate.h"
#include "ffmpeg/hw_select.h"
#include "ffmpeg/log_category.h"
#include "ffmpeg/output_lines.h"
#include "ffmpeg/packet_sizes.h"
#include "platform/child_process.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <memory>

namespace torvix {

namespace {

// How long a wait for ffmpeg's output lasts before the cancel flag is read again.
constexpr int CANCEL_POLL_MS = 20;
constexpr int KILL_WAIT_MS = 5000;
// The sound the encode writes (its -b:a), in bits a second.
constexpr double SOUND_BPS = 128000.0;
// The encoders' longest distance between keyframes, in frames: x264's and x265's default, which
// the hardware encoders share; libvpx's for VP9.
constexpr double KEYINT_FRAMES = 250.0;
constexpr double KEYINT_FRAMES_VP9 = 128.0;

const char* const MSG_PREFIX = "无法测量输出体积：";

struct ToolRun {
    bool started = false;
    bool cancelled = false;
    bool failed = false;
    QByteArray output;  // standard output, when asked for
    QString why;        // failed: our first line, then ffmpeg's last words
};

// Runs a tool child at low priority to its end, keeping what it prints on its error channel
// (its last lines) and, when asked, its standard output; kills it at once when `cancel` is set.
ToolRun run_tool(const QString& program, const QStringList& args, const std::atomic<bool>& cancel,
                 bool keep_output) {
    ToolRun r;
    auto process = platform::make_child_process();
    platform::prepare_child(*process, platform::ChildPriority::Low);
    process->setStandardInputFile(QProcess::nullDevice());
    struct Guard {
        QProcess& p;
        ~Guard() { platform::kill_child(p, KILL_WAIT_MS); }
    } guard{*process};
    if (!platform::start_child(*process, program, args)) {
        r.failed = true;
        r.why = QStringLiteral("无法启动 ffmpeg：") + process->errorString();
        return r;
    }
    r.started = true;
    LineSplitter splitter;
    QStringList errors;
    const auto drain = [&] {
        const QByteArray out = process->readAllStandardOutput();
        if (keep_output) {
            r.output += out;
        }
        errors += splitter.feed(process->readAllStandardError());
        if (errors.size() > FAILURE_OUTPUT_LINES) {
            errors = errors.mid(errors.size() - FAILURE_OUTPUT_LINES);
        }
    };
    for (;;) {
        if (cancel.load()) {
            r.cancelled = true;
            return r;  // the guard kills and reaps the child
        }
        drain();
        if (process->state() == QProcess::NotRunning) {
            break;
        }
        // A short wait, never a blocking read: a silent ffmpeg must not delay a cancel.
        process->waitForReadyRead(CANCEL_POLL_MS);
    }
    drain();
    errors += splitter.finish();
    const bool crashed = process->exitStatus() == QProcess::CrashExit;
    if (crashed || process->exitCode() != 0) {
        r.failed = true;
        r.why = QString::fromUtf8(MSG_EXIT_CODE) +
                QString::number(crashed ? -1 : process->exitCode()) + QLatin1Char('\n') +
                errors.join(QLatin1Char('\n'));
    }
    return r;
}

// The listing of every packet of the samples' video streams, one input per sample.
QStringList packet_listing_args(const QStringList& files) {
    QStringList args{"-hide_banner", "-loglevel", "error", "-nostdin"};
    for (const QString& f : files) {
        args << "-i" << f;
    }
    for (int i = 0; i < files.size(); ++i) {
        args << "-map" << QString::number(i) + QStringLiteral(":v:0");
    }
    args << "-c"
         << "copy"
         << "-f"
         << "framecrc"
         << "pipe:1";
    return args;
}

// What one sample says about its slice of the file. A sample starts with a keyframe where the
// encode of the whole file has an ordinary frame: its bytes per frame are taken without it, and
// what a keyframe costs beyond an ordinary frame is kept apart, to be paid at the keyframe
// distance of the whole encode. Keyframes at scene cuts inside the sample stay where they are.
struct SliceEstimate {
    double frame_bytes = 0.0;  // an ordinary frame, on average
    double key_extra = 0.0;    // what a keyframe costs beyond it
    double frames = 0.0;       // frames in the slice
};

SliceEstimate slice_estimate(const StreamPackets& p, const SampleSpan& span, double keyint) {
    SliceEstimate e;
    const double n = p.packets;
    // The time the sample's frames cover, which may fall short of the span by a frame.
    const double covered = p.seconds > 0.0 ? p.seconds : span.length;
    e.frames = n * span.weight / covered;
    e.frame_bytes = static_cast<double>(p.bytes) / n;
    // A sample longer than the keyframe distance holds the regular keyframes itself.
    if (p.packets > 1 && p.first_key_bytes > 0 && n < keyint) {
        e.frame_bytes = static_cast<double>(p.bytes - p.first_key_bytes) / (n - 1.0);
        e.key_extra = std::max(0.0, static_cast<double>(p.first_key_bytes) - e.frame_bytes);
    }
    return e;
}

std::optional<MeasuredSize> measure(QString ffmpeg, const QString& input_path,
                                    const MediaInfo& media, const BatchOptions& o,
                                    const SamplePolicy& policy, const std::atomic<bool>& cancel,
                                    QString& why) {
    switch (run_mode(o)) {
        case RunMode::Encode:
            break;
        case RunMode::FastCut:
            why =
                QStringLiteral("极速剪切不重新编码，输出体积按保留的时长从源文件算出，无需试压缩");
            return std::nullopt;
        case RunMode::Nothing:
            why = QStringLiteral("未开启压缩，不会生成输出文件");
            return std::nullopt;
    }
    const KeptSpan kept = kept_span(o, media.duration);
    const SamplePlan plan = plan_samples(kept_spans(o, media.duration), policy);
    if (plan.spans.empty()) {
        why = QString::fromUtf8(MSG_PREFIX) + QStringLiteral("视频时长未知");
        return std::nullopt;
    }
    if (ffmpeg.isEmpty()) {
        ffmpeg = find_ffmpeg();
    }
    const HwChoice choice = choose_hw(o, ffmpeg, QString::fromStdString(media.vcodec),
                                      QString::fromStdString(media.pix_fmt));
    QTemporaryDir dir(QDir::temp().filePath(QStringLiteral("torvix-sample-XXXXXX")));
    if (!dir.isValid()) {
        why = QString::fromUtf8(MSG_PREFIX) + QStringLiteral("无法创建临时文件夹：") +
              dir.errorString();
        return std::nullopt;
    }
    const bool source_exists = QFileInfo::exists(input_path);
    const auto explain = [&](const QString& failure) {
        return QString::fromUtf8(MSG_PREFIX) + explain_failure(failure, source_exists).cause;
    };

    QStringList files;
    for (std::size_t i = 0; i < plan.spans.size(); ++i) {
        const SampleSpan& s = plan.spans[i];
        const QString path = dir.filePath(QStringLiteral("sample_%1").arg(i) + output_ext(o));
        const BuildResult b =
            build_sample_args(input_path, path, o, {s.start, s.length}, ffmpeg, choice);
        const ToolRun run = run_tool(b.cmd.first(), b.cmd.mid(1), cancel, false);
        if (run.cancelled) {
            why = QStringLiteral("已取消");
            return std::nullopt;
        }
        if (run.failed) {
            why = explain(run.why);
            qCInfo(log_ffmpeg).noquote() << "sample encode failed:" << run.why;
            return std::nullopt;
        }
        files << path;
    }
    const ToolRun listing = run_tool(ffmpeg, packet_listing_args(files), cancel, true);
    if (listing.cancelled) {
        why = QStringLiteral("已取消");
        return std::nullopt;
    }
    if (listing.failed) {
        why = explain(listing.why);
        return std::nullopt;
    }
    const std::vector<StreamPackets> streams = parse_framecrc(listing.output);

    // A sample that came out empty (a duration that promised more than the file holds) leaves
    // its slice to the others.
    const double keyint =
        effective_video_codec(o) == u"libvpx-vp9" ? KEYINT_FRAMES_VP9 : KEYINT_FRAMES;
    double video = 0.0;
    double frames = 0.0;
    double key_extra = 0.0;
    double weight_used = 0.0;
    double weight_all = 0.0;
    for (std::size_t i = 0; i < plan.spans.size(); ++i) {
        const SampleSpan& s = plan.spans[i];
        weight_all += s.weight;
        if (i >= streams.size() || streams[i].packets == 0) {
            continue;
        }
        weight_used += s.weight;
        if (plan.whole) {
            video += static_cast<double>(streams[i].bytes);
            frames += streams[i].packets;
        } else {
            const SliceEstimate e = slice_estimate(streams[i], s, keyint);
            video += e.frame_bytes * e.frames;
            frames += e.frames;
            key_extra += e.key_extra * s.weight;
        }
    }
    if (!(weight_used > 0.0)) {
        why = QString::fromUtf8(MSG_PREFIX) + QStringLiteral("试压缩没有得到任何画面");
        return std::nullopt;
    }
    video *= weight_all / weight_used;
    frames *= weight_all / weight_used;
    // The whole encode's regular keyframes: the first frame, then one every keyframe distance.
    video += key_extra / weight_used * std::ceil(frames / keyint);

    const double sound_seconds = !o.mute && media.has_audio ? kept.length : 0.0;
    MeasuredSize m;
    m.video_bytes = std::llround(video);
    m.other_bytes = std::llround(SOUND_BPS / 8.0 * sound_seconds) +
                    container_overhead(o.format, frames, sound_seconds);
    m.total_bytes = m.video_bytes + m.other_bytes;
    m.samples = static_cast<int>(plan.spans.size());
    for (const SampleSpan& s : plan.spans) {
        m.sampled_seconds += s.length;
    }
    return m;
}

}  // namespace

std::optional<MeasuredSize> measure_output_size(const QString& ffmpeg, const QString& input_path,
                                                const MediaInfo& media, const BatchOptions& o,
                                                const SamplePolicy& policy,
                                                const std::atomic<bool>& cancel, QString* error) {
    QString why;
    std::optional<MeasuredSize> m;
    try {
        m = measure(ffmpeg, input_path, media, o, policy, cancel, why);
    } catch (const FfmpegError& e) {
        why = e.message();
    }
    if (!m && error != nullptr) {
        *error = why;
    }
    return m;
}

std::optional<MeasuredSize> measure_output_size(const QString& ffmpeg, const QString& input_path,
                                                const MediaInfo& media, const BatchOptions& o,
                                                const std::atomic<bool>& cancel, QString* error) {
    return measure_output_size(ffmpeg, input_path, media, o, SamplePolicy{}, cancel, error);
}

}  // namespace torvix
