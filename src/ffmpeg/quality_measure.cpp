#include "ffmpeg/quality_measure.h"

#include "core/file_cuts.h"
#include "core/parallel_jobs.h"

#include "ffmpeg/command_builder.h"
#include "ffmpeg/failure_reason.h"
#include "ffmpeg/ffmpeg_error.h"
#include "ffmpeg/ffmpeg_locate.h"
#include "ffmpeg/hw_select.h"
#include "ffmpeg/log_category.h"
#include "ffmpeg/packet_sizes.h"
#include "ffmpeg/quality_metric.h"
#include "ffmpeg/quality_sample_args.h"
#include "ffmpeg/tool_child.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <exception>
#include <functional>
#include <limits>
#include <utility>

namespace torvix {

namespace {

// A measurement's failure, or nothing when it was cancelled.
using Why = std::optional<Failure>;

// x264's and libvpx's keyframe distances in frames (the encodes set none of their own).
constexpr double KEYINT_FRAMES = 250.0;
constexpr double KEYINT_FRAMES_VP9 = 128.0;

// At most this many pixels of pictures are encoded (or compared) by one ffmpeg at a time: each
// sample has its own decoder and encoder, all open together, and at 4K ten x264 encoders would
// hold gigabytes.
constexpr qint64 BATCH_PIXELS = 4LL * 1920 * 1080;

// Up to this size the decoded spans are kept as raw pictures, which cost nothing to write and
// read back; larger ones (a long sample of a 4K film) are compressed losslessly.
constexpr double RAW_SPANS_BYTES = 256.0 * 1024 * 1024;

bool compress_spans(const std::vector<QualitySample>& samples, const MediaInfo& m) {
    double seconds = 0.0;
    for (const QualitySample& s : samples) {
        seconds += s.length;
    }
    // Three bytes a pixel at most for the usual formats (4:4:4, or 4:2:0 at 10 bits).
    const double bytes = 3.0 * m.width * m.height * (m.fps > 0.0 ? m.fps : 60.0) * seconds;
    return !(bytes > 0.0 && bytes <= RAW_SPANS_BYTES);
}

// Whether a NUT file holds a frame: its first one follows a syncpoint, right after the headers.
bool nut_has_frames(const QString& path) {
    static const QByteArray syncpoint("NK\xe4\xad\xee\xca\x45\x69", 8);
    QFile f(path);
    return f.open(QIODevice::ReadOnly) && f.read(64 * 1024).contains(syncpoint);
}

// Where a probe writes the encode of sample `i`: each probe overwrites the last one's.
QString sample_encode_path(const QDir& dir, std::size_t i, const BatchOptions& o) {
    return dir.absoluteFilePath(QStringLiteral("quality_%1").arg(i) + output_ext(o));
}

Failure failed(FailureKind what) {
    return nested_failure(FailureKind::QualityUnmeasured, failure_of(what));
}

// At most this many pixels of pictures are in the encoders (or comparisons) of all the children
// running side by side.
constexpr qint64 IN_FLIGHT_PIXELS = 2 * BATCH_PIXELS;

using Range = std::pair<std::size_t, std::size_t>;

// The samples split between the children as [from, to) ranges of nearly equal size: one per
// worker (when there are that many samples), and more when one ffmpeg would hold too many pixels.
std::vector<Range> groups(std::size_t n, const MediaInfo& m, int workers) {
    const qint64 pixels = static_cast<qint64>(m.width) * m.height;
    const std::size_t per =
        pixels > 0 ? static_cast<std::size_t>(std::max<qint64>(1, BATCH_PIXELS / pixels)) : n;
    const std::size_t count = std::max<std::size_t>(
        {(n + std::max<std::size_t>(per, 1) - 1) / std::max<std::size_t>(per, 1),
         std::min<std::size_t>(n, static_cast<std::size_t>(std::max(1, workers))), 1});
    std::vector<Range> out;
    std::size_t from = 0;
    for (std::size_t g = 0; g < count && from < n; ++g) {
        const std::size_t size = (n - from + (count - g) - 1) / (count - g);
        out.emplace_back(from, from + size);
        from += size;
    }
    return out;
}

// How many of those groups run at once: the workers, fewer when their pictures together would
// pass IN_FLIGHT_PIXELS.
int at_once(const std::vector<Range>& ranges, const MediaInfo& m, int workers) {
    std::size_t largest = 1;
    for (const auto& [from, to] : ranges) {
        largest = std::max(largest, to - from);
    }
    const qint64 pixels =
        std::max<qint64>(1, static_cast<qint64>(m.width) * m.height) * static_cast<qint64>(largest);
    const qint64 room = std::max<qint64>(1, IN_FLIGHT_PIXELS / pixels);
    return static_cast<int>(
        std::min<qint64>({room, std::max(1, workers), static_cast<qint64>(ranges.size())}));
}

// The default number of children side by side: half of the processor's threads, at most eight.
// A sample is short and small, so its encoder leaves most of the cores idle; the pictures in
// flight are bounded on their own (IN_FLIGHT_PIXELS).
constexpr int MAX_DEFAULT_WORKERS = 8;

int workers_of(const QualityProbeJob& job) {
    return job.workers > 0 ? job.workers
                           : std::clamp(QThread::idealThreadCount() / 2, 1, MAX_DEFAULT_WORKERS);
}

// What every step of a measurement needs: the program and how to read a failed child.
struct Runner {
    const QualityProbeJob& job;
    QString ffmpeg;
    const std::atomic<bool> never{false};
    // Set when one of the children running side by side failed or was cancelled: the others
    // are ended and no further one starts.
    mutable std::atomic<bool> halt{false};

    explicit Runner(const QualityProbeJob& j)
        : job(j), ffmpeg(j.ffmpeg.isEmpty() ? find_ffmpeg() : j.ffmpeg) {}

    const std::atomic<bool>& cancel() const { return job.cancel != nullptr ? *job.cancel : never; }

    // Runs one child; false with `why` set when it was cancelled or failed.
    bool run(const QStringList& args, ToolChildRun& r, Why& why, const char* what,
             ToolChildOptions options = {}) const {
        options.pause = job.pause;
        options.stop = &halt;
        r = run_tool_child(ffmpeg, args, cancel(), options);
        if (r.cancelled) {
            why.reset();  // the caller's cancel (or a sibling's failure) says it: no failure
            halt.store(true);
            return false;
        }
        if (r.failed) {
            halt.store(true);
            qCInfo(log_ffmpeg).noquote() << what << "failed:" << failure_log_text(r.why);
            Failure child = r.why;
            child.source_gone = !QFileInfo::exists(job.input_path);
            why = nested_failure(FailureKind::QualityUnmeasured, child);
            return false;
        }
        return true;
    }
};

// Runs step(g, why) for every group on up to `workers` threads; false when one of them gave
// false: the first failure's `why` then, or none when it was a cancel. A step that throws stops
// the others as well, and its exception is thrown again once they all returned.
bool side_by_side(const Runner& runner, std::size_t count, int workers, JobStart start,
                  const std::function<bool(std::size_t, Why&)>& step, Why& why) {
    std::vector<Why> whys(count);
    std::vector<char> ok(count, 0);
    run_jobs(
        count, workers, runner.halt,
        [&](std::size_t g) {
            try {
                ok[g] = step(g, whys[g]) ? 1 : 0;
            } catch (...) {
                runner.halt.store(true);
                throw;
            }
            if (!ok[g]) {
                runner.halt.store(true);
            }
        },
        {}, start);
    bool all = true;
    why.reset();
    for (std::size_t g = 0; g < count; ++g) {
        all = all && ok[g] != 0;
        if (!why && whys[g]) {
            why = whys[g];
        }
    }
    return all;
}

std::optional<std::vector<QualitySample>> prepare(const QualityProbeJob& job, Why& why) {
    if (run_mode(job.options) != RunMode::Encode) {
        why = failed(FailureKind::NotReencoded);
        return std::nullopt;
    }
    std::vector<QualitySample> samples = source_samples(job);
    if (samples.empty()) {
        why = failed(FailureKind::LengthUnknown);
        return std::nullopt;
    }
    if (samples.size() < 2) {
        return samples;  // a file encoded whole: nothing is sought
    }
    const Runner runner(job);
    const QDir dir(job.work_dir);
    const bool compress = compress_spans(samples, job.media);
    const int workers = workers_of(job);
    // The first span alone, the others split between the workers after it: a source that
    // cannot be read, or a cancel straight away, costs one child, and the wait for it one span.
    std::vector<Range> ranges{{0, 1}};
    for (const auto& [from, to] : groups(samples.size() - 1, job.media, workers)) {
        ranges.emplace_back(from + 1, to + 1);
    }
    std::vector<QStringList> commands;
    for (const auto& [from, to] : ranges) {
        std::vector<SampleSpan> spans;
        QStringList outputs;
        for (std::size_t i = from; i < to; ++i) {
            spans.push_back({samples[i].start, samples[i].length, samples[i].weight});
            outputs << dir.absoluteFilePath(QStringLiteral("span_%1.nut").arg(i));
        }
        commands.push_back(
            span_decode_args(runner.ffmpeg, job.input_path, spans, outputs, compress).mid(1));
        for (std::size_t i = from; i < to; ++i) {
            samples[i].path = outputs.at(static_cast<qsizetype>(i - from));
            samples[i].start = 0.0;
        }
    }
    if (!side_by_side(
            runner, ranges.size(), at_once(ranges, job.media, workers), JobStart::FirstAlone,
            [&](std::size_t g, Why& w) {
                ToolChildRun r;
                return runner.run(commands[g], r, w, "quality span decode");
            },
            why)) {
        return std::nullopt;
    }
    // A span past the file's real end (its header promised more) gave no frames: its slice is
    // left to the others.
    std::erase_if(samples, [](const QualitySample& s) { return !nut_has_frames(s.path); });
    if (samples.empty()) {
        why = failed(FailureKind::NoFramesToCompare);
        return std::nullopt;
    }
    return samples;
}

std::optional<std::vector<std::optional<double>>> scores(const QualityProbeJob& job,
                                                         const std::vector<QualitySample>& samples,
                                                         int crf, Why& why) {
    const BatchOptions o = with_crf(job.options, crf);
    if (run_mode(o) != RunMode::Encode) {
        why = failed(FailureKind::NotReencoded);
        return std::nullopt;
    }
    if (samples.empty()) {
        why = failed(FailureKind::LengthUnknown);
        return std::nullopt;
    }
    const Runner runner(job);
    const HwChoice choice = choose_hw(o, runner.ffmpeg, QString::fromStdString(job.media.vcodec),
                                      QString::fromStdString(job.media.pix_fmt));
    // One ffmpeg decodes every sample, each with its own decoder: in software (a lossless
    // sample has no hardware decoder anyway, and a dozen of them would exhaust the graphics
    // memory); the encoder stays the real encode's.
    const HwChoice software_decode{choice.hw, {}, false, false};
    const QDir dir(job.work_dir);
    const bool vmaf = job.metric == QualityMetric::Vmaf;
    std::vector<std::optional<double>> out(samples.size());
    const int workers = workers_of(job);
    const std::vector<Range> ranges = groups(samples.size(), job.media, workers);
    // Every command line is made here; the groups' threads only run children and read files.
    struct Group {
        QStringList encode;
        std::vector<QualityCompare> pairs;
        QStringList stats;
    };
    std::vector<Group> plan;
    for (const auto& [from, to] : ranges) {
        QList<QStringList> encodes;
        Group g;
        for (std::size_t i = from; i < to; ++i) {
            const QualitySample& s = samples[i];
            const QString path = sample_encode_path(dir, i, o);
            // With the probe an HDR source's samples are tone-mapped as the encode does it, and
            // the comparison takes the source through the same chain.
            const BuildResult b = build_sample_args(s.path, path, o, {s.start, s.length},
                                                    runner.ffmpeg, software_decode, &job.media);
            encodes << b.cmd;
            QualityCompare c;
            c.source = QFileInfo(s.path).absoluteFilePath();
            c.start = s.start;
            c.length = s.length;
            c.encoded = path;
            c.picture_filter = picture_filter_of(b.cmd);
            c.metric = job.metric;
            g.pairs.push_back(c);
            g.stats << QStringLiteral("ssim_%1.log").arg(i);
        }
        g.encode = joined_sample_encodes(encodes).mid(1);
        plan.push_back(std::move(g));
    }
    const auto probe_group = [&](std::size_t k, Why& w) {
        const auto [from, to] = ranges[k];
        const Group& g = plan[k];
        ToolChildRun r;
        if (!runner.run(g.encode, r, w, "quality sample encode")) {
            return false;
        }
        if (vmaf) {
            // libvmaf prints one mean per comparison on the error channel, with nothing that
            // tells several apart: one comparison per child.
            ToolChildOptions all;
            all.error_lines = std::numeric_limits<qsizetype>::max();
            for (std::size_t i = from; i < to; ++i) {
                if (!runner.run(quality_compare_args(g.pairs[i - from]), r, w, "quality comparison",
                                all)) {
                    return false;
                }
                out[i] = parse_vmaf_score(r.errors);
            }
            return true;
        }
        for (const QString& name : g.stats) {
            QFile::remove(dir.absoluteFilePath(name));
        }
        ToolChildOptions in_work_dir;
        in_work_dir.working_dir = dir.absolutePath();
        if (!runner.run(ssim_batch_compare_args(g.pairs, g.stats), r, w, "quality comparison",
                        in_work_dir)) {
            return false;
        }
        for (std::size_t i = from; i < to; ++i) {
            QFile f(dir.absoluteFilePath(g.stats.at(static_cast<qsizetype>(i - from))));
            // A sample that came out without frames (the file ends before its span) has no
            // score.
            if (f.open(QIODevice::ReadOnly)) {
                if (const auto frames = parse_ssim_stats(f.readAll())) {
                    out[i] = frames->mean;
                }
            }
        }
        return true;
    };
    // Every group is needed for the score: they all start at once.
    if (!side_by_side(runner, ranges.size(), at_once(ranges, job.media, workers),
                      JobStart::AllAtOnce, probe_group, why)) {
        return std::nullopt;
    }
    return out;
}

std::optional<double> weighted(const QualityProbeJob& job,
                               const std::vector<QualitySample>& samples, int crf, Why& why) {
    const auto each = scores(job, samples, crf, why);
    if (!each) {
        return std::nullopt;
    }
    // A sample without a score leaves its slice to the others.
    double sum = 0.0;
    double weight = 0.0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if ((*each)[i]) {
            sum += *(*each)[i] * samples[i].weight;
            weight += samples[i].weight;
        }
    }
    if (!(weight > 0.0)) {
        why = failed(FailureKind::NoFramesToCompare);
        return std::nullopt;
    }
    return sum / weight;
}

// Runs `step`, turning a thrown FfmpegError into `error`.
template <typename Step>
auto guarded(Why* error, Step step) -> decltype(step(std::declval<Why&>())) {
    Why why;
    decltype(step(why)) result;
    try {
        result = step(why);
    } catch (const FfmpegError& e) {
        why = e.failure();
    }
    if (!result && error != nullptr) {
        *error = why;
    }
    return result;
}

}  // namespace

std::vector<QualitySample> source_samples(const QualityProbeJob& job) {
    const SamplePlan plan = plan_samples(kept_spans(job.options, job.media.duration), job.policy);
    std::vector<QualitySample> out;
    for (const SampleSpan& s : plan.spans) {
        out.push_back({job.input_path, s.start, s.length, s.weight});
    }
    return out;
}

std::optional<double> sampled_video_bytes(const QualityProbeJob& job,
                                          const std::vector<QualitySample>& samples, Why* error) {
    return guarded(error, [&](Why& why) -> std::optional<double> {
        const QDir dir(job.work_dir);
        const Runner runner(job);
        // The sample encodes' packets, listed by one ffmpeg that copies them.
        QStringList args{"-hide_banner", "-nostdin", "-loglevel", "error"};
        std::vector<std::size_t> listed;
        for (std::size_t i = 0; i < samples.size(); ++i) {
            const QString path = sample_encode_path(dir, i, job.options);
            if (QFileInfo(path).size() > 0) {
                args << "-i" << path;
                listed.push_back(i);
            }
        }
        if (listed.empty()) {
            why = failed(FailureKind::NoFramesToCompare);
            return std::nullopt;
        }
        for (std::size_t k = 0; k < listed.size(); ++k) {
            args << "-map" << QStringLiteral("%1:v:0").arg(k);
        }
        args << "-c"
             << "copy"
             << "-f"
             << "framecrc"
             << "-";
        ToolChildRun r;
        if (!runner.run(args, r, why, "quality sample packets")) {
            return std::nullopt;
        }
        const std::vector<StreamPackets> streams = parse_framecrc(r.output);
        const double keyint =
            effective_video_codec(job.options) == u"libvpx-vp9" ? KEYINT_FRAMES_VP9 : KEYINT_FRAMES;
        double video = 0.0;
        double frames = 0.0;
        double key_extra = 0.0;
        int keys = 0;
        double weight_all = 0.0;
        double weight_used = 0.0;
        for (const QualitySample& s : samples) {
            weight_all += s.weight;
        }
        for (std::size_t k = 0; k < listed.size() && k < streams.size(); ++k) {
            const QualitySample& s = samples[listed[k]];
            const StreamPackets& p = streams[k];
            if (p.packets == 0 || !(p.seconds > 0.0)) {
                continue;
            }
            weight_used += s.weight;
            if (s.weight <= s.length + 1e-3) {
                // The sample is its whole slice (a short file encoded whole): taken as it is.
                video += static_cast<double>(p.bytes);
                frames += p.packets;
                continue;
            }
            // Each sample starts on a keyframe of its own: its ordinary frames stand for the
            // slice, and the whole encode gets one keyframe every keyframe distance instead.
            const int ordinary = p.packets - (p.first_key_bytes > 0 ? 1 : 0);
            const long long ordinary_bytes = p.bytes - p.first_key_bytes;
            const double per_second = static_cast<double>(p.packets) / p.seconds;
            if (ordinary <= 0) {
                video += static_cast<double>(p.bytes) / p.seconds * s.weight;
                frames += per_second * s.weight;
                continue;
            }
            const double frame_bytes = static_cast<double>(ordinary_bytes) / ordinary;
            video += frame_bytes * per_second * s.weight;
            frames += per_second * s.weight;
            if (p.first_key_bytes > 0) {
                key_extra += std::max(0.0, static_cast<double>(p.first_key_bytes) - frame_bytes);
                ++keys;
            }
        }
        if (!(weight_used > 0.0)) {
            why = failed(FailureKind::NoFramesToCompare);
            return std::nullopt;
        }
        // A sample without packets leaves its slice to the others.
        video *= weight_all / weight_used;
        frames *= weight_all / weight_used;
        if (keys > 0) {
            video += key_extra / keys * std::ceil(frames / keyint);
        }
        return video;
    });
}

std::optional<std::vector<QualitySample>> prepare_quality_samples(const QualityProbeJob& job,
                                                                  Why* error) {
    return guarded(error, [&](Why& why) { return prepare(job, why); });
}

std::optional<std::vector<std::optional<double>>> sample_scores(
    const QualityProbeJob& job, const std::vector<QualitySample>& samples, int crf, Why* error) {
    return guarded(error, [&](Why& why) { return scores(job, samples, crf, why); });
}

std::optional<double> measure_quality(const QualityProbeJob& job,
                                      const std::vector<QualitySample>& samples, int crf,
                                      Why* error) {
    return guarded(error, [&](Why& why) { return weighted(job, samples, crf, why); });
}

std::optional<double> measure_quality(const QualityProbeJob& job, int crf, Why* error) {
    return guarded(error, [&](Why& why) -> std::optional<double> {
        const auto samples = prepare(job, why);
        return samples ? weighted(job, *samples, crf, why) : std::nullopt;
    });
}

}  // namespace torvix
