#include "ffmpeg/sample_measure.h"

#include "core/container_overhead.h"
#include "core/sound_rate.h"
#include "core/stream_plan.h"
#include "ffmpeg/command_builder.h"
#include "ffmpeg/failure_reason.h"
#include "ffmpeg/ffmpeg_error.h"
#include "ffmpeg/ffmpeg_locate.h"
#include "ffmpeg/hw_select.h"
#include "ffmpeg/log_category.h"
#include "ffmpeg/packet_sizes.h"
#include "ffmpeg/tool_child.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>

namespace torvix {

namespace {

// The encoders' longest distance between keyframes, in frames: x264's and x265's default, which
// the hardware encoders share; libvpx's for VP9.
constexpr double KEYINT_FRAMES = 250.0;
constexpr double KEYINT_FRAMES_VP9 = 128.0;

// Why the output could not be measured: `what` failed.
Failure unmeasured(Failure what) {
    return nested_failure(FailureKind::SizeUnmeasured, std::move(what));
}

// Where the samples sit in the stream the one encode makes of them: each frame of sample `i` at
// its time in the source plus `i` gaps, a gap being a whole number of these longer than the file.
constexpr double SAMPLE_GAP_STEP = 1000.0;

// The fewest frames each sample's counted part holds for a sure figure: what the shortest
// sample holds at 25 fps. A source whose frames come slower than its stated rate (a camera that
// drops to a few frames a second, a stream of held pictures) gives fewer; so did two-second
// samples at 10 fps and less, which measured 10 % and more off on such files.
constexpr int SURE_FRAMES = 12;

// The source's video packets, as the file holds them: how many bytes its own encoder spent where.
// Where the picture is busy the source is large too, so the output's bytes per source byte vary
// far less along a file than its bytes per frame do: the samples give that ratio, and the source
// spreads it over the file, a scene the samples missed included. Keyframes are left out on both
// sides (the source's come at its own distance, the output's are charged apart), unless the
// source has hardly anything else (an intra-only source).
struct SourceBytes {
    std::vector<PacketEntry> packets;  // the source's video stream, in presentation order
    bool without_keys = true;

    long long within(double from, double to) const {
        long long bytes = 0;
        for (const PacketEntry& p : packets) {
            if (p.pts >= from - 1e-6 && p.pts < to - 1e-6 && (!without_keys || !p.key)) {
                bytes += p.bytes;
            }
        }
        return bytes;
    }
    int frames_within(double from, double to) const {
        return static_cast<int>(std::count_if(packets.begin(), packets.end(), [&](const auto& p) {
            return p.pts >= from - 1e-6 && p.pts < to - 1e-6;
        }));
    }
};

SourceBytes source_bytes(const QByteArray& listing) {
    SourceBytes s;
    for (const PacketEntry& p : parse_framecrc_packets(listing)) {
        if (p.stream == 0) {
            s.packets.push_back(p);
        }
    }
    const auto keys = std::count_if(s.packets.begin(), s.packets.end(),
                                    [](const PacketEntry& p) { return p.key; });
    s.without_keys = keys * 2 < static_cast<long long>(s.packets.size());
    return s;
}

// The source's usual distance between keyframes in seconds: the median gap (0 with fewer than
// two keyframes).
double key_spacing(const SourceBytes& source) {
    std::vector<double> keys;
    for (const PacketEntry& p : source.packets) {
        if (p.key) {
            keys.push_back(p.pts);
        }
    }
    std::sort(keys.begin(), keys.end());
    std::vector<double> gaps;
    for (std::size_t i = 1; i < keys.size(); ++i) {
        gaps.push_back(keys[i] - keys[i - 1]);
    }
    if (gaps.empty()) {
        return 0.0;
    }
    std::nth_element(gaps.begin(), gaps.begin() + static_cast<std::ptrdiff_t>(gaps.size() / 2),
                     gaps.end());
    return gaps[gaps.size() / 2];
}

// What one sample says about its slice of the file, from the frames of its core: `length`
// seconds from `lead_in` after its first frame (the lead-in and the lead-out are encoded but not
// counted). The sample's first frame is a keyframe where the encode of the whole file has an
// ordinary frame: what it costs beyond an ordinary frame is kept apart, to be paid at the
// keyframe distance of the whole encode. Keyframes at scene cuts inside the core stay where they
// are.
struct SliceEstimate {
    double frame_bytes = 0.0;         // an ordinary frame, on average
    std::optional<double> key_extra;  // what the first frame, a keyframe, cost beyond it
    double frames_per_second = 0.0;
    long long core_bytes = 0;  // the counted frames' bytes
    double core_start = 0.0;   // where the core begins in the source, in seconds
    int core_frames = 0;       // the counted frames
};

// `packets`: the sample's, in decoding order, each at its time in the source.
std::optional<SliceEstimate> slice_estimate(const std::vector<PacketEntry>& packets, double length,
                                            double lead_in) {
    if (packets.empty()) {
        return std::nullopt;
    }
    const auto earliest =
        std::min_element(packets.begin(), packets.end(),
                         [](const PacketEntry& a, const PacketEntry& b) { return a.pts < b.pts; });
    SliceEstimate e;
    e.core_start = earliest->pts + lead_in;
    const PacketEntry& first = packets.front();
    long long bytes = 0;
    int frames = 0;
    for (const PacketEntry& p : packets) {
        // By presentation time; a first frame inside the core (no lead-in) is left out like the
        // keyframe it is.
        if (p.pts >= e.core_start - 1e-6 && p.pts < e.core_start + length - 1e-6 && &p != &first) {
            bytes += p.bytes;
            ++frames;
        }
    }
    if (frames == 0) {
        return std::nullopt;
    }
    e.core_bytes = bytes;
    e.core_frames = frames;
    e.frame_bytes = static_cast<double>(bytes) / frames;
    e.frames_per_second = (frames + (lead_in > 0.0 ? 0.0 : 1.0)) / length;
    if (first.key) {
        e.key_extra = std::max(0.0, static_cast<double>(first.bytes) - e.frame_bytes);
    }
    return e;
}

std::optional<MeasuredSize> measure(QString ffmpeg, const QString& input_path,
                                    const MediaInfo& media, const BatchOptions& o,
                                    const SamplePolicy& policy, const std::atomic<bool>& cancel,
                                    std::optional<Failure>& why) {
    switch (run_mode(o)) {
        case RunMode::Encode:
            break;
        case RunMode::FastCut:
            why = failure_of(FailureKind::FastCutUnmeasured);
            return std::nullopt;
        case RunMode::Nothing:
            why = failure_of(FailureKind::NothingToMeasure);
            return std::nullopt;
    }
    const KeptSpan kept = kept_span(o, media.duration);
    // The stretches the encode keeps: with an opening taken out of the middle, two.
    const std::vector<Segment> kept_parts = kept_spans(o, media.duration);
    const double kept_end = kept_parts.empty() ? kept.start + kept.length : kept_parts.back().end;
    if (kept_parts.empty() || !(kept.length > 0.0)) {
        why = unmeasured(failure_of(FailureKind::LengthUnknown));
        return std::nullopt;
    }
    if (ffmpeg.isEmpty()) {
        ffmpeg = find_ffmpeg();
    }
    // A plan in frames for a source slower than the policy's rate (or of unknown rate) reads
    // the source's packets first (the file is read, not decoded): the frames it holds set the
    // samples' lengths and its keyframes' spacing places them. At the policy's rate or faster
    // the seconds stand and the packets are read beside the samples, as one ffmpeg.
    const bool counted = policy.frames_per_second > 0.0 && !(media.fps >= policy.frames_per_second);
    std::optional<SourceBytes> listed;
    if (counted) {
        const ToolChildRun list =
            run_tool_child(ffmpeg,
                           {"-hide_banner", "-loglevel", "error", "-nostdin", "-nostats", "-i",
                            input_path, "-map", "0:v:0", "-c", "copy", "-f", "framecrc", "pipe:1"},
                           cancel);
        if (list.cancelled) {
            why.reset();
            return std::nullopt;
        }
        if (!list.failed) {
            listed = source_bytes(list.output);
        }
    }
    SourceFrames frames_of_source;
    if (counted) {
        // The frames the file holds, not the rate it states: a camera's stream may say 30 fps
        // and hold a few frames a second.
        frames_of_source.fps = media.fps;
        if (listed && !listed->packets.empty() && media.duration > 0.0) {
            const double held = static_cast<double>(listed->packets.size()) / media.duration;
            // (A stated rate a few frames above what is held is only the stream's last frame.)
            if (!(frames_of_source.fps > 0.0) || held < 0.9 * frames_of_source.fps) {
                frames_of_source.fps = held;
            }
        }
        frames_of_source.key_spacing = listed ? key_spacing(*listed) : 0.0;
    }
    const SamplePlan plan = plan_samples(kept_parts, policy, frames_of_source);
    if (plan.spans.empty()) {
        why = unmeasured(failure_of(FailureKind::LengthUnknown));
        return std::nullopt;
    }
    const double k = counted ? stretch(policy, frames_of_source.fps) : 1.0;
    const HwChoice choice = choose_hw(o, ffmpeg, QString::fromStdString(media.vcodec),
                                      QString::fromStdString(media.pix_fmt));
    const bool source_exists = QFileInfo::exists(input_path);

    // Every sample in one ffmpeg, each with a lead-in and a lead-out that are encoded but not
    // counted: a short piece encoded on its own comes out far larger than the same frames in the
    // whole encode (its keyframe's quality spills into the frames after it, and the cut the
    // encoder sees ahead at its end changes how it spends the rate), by half for a one-second
    // piece. A second or so around it brings the core within a few percent. In a long file a
    // sample starts at the source's keyframe before its lead-in, so nothing is decoded that is
    // not encoded; its slice is long enough to hold it still (a source's keyframes are seconds
    // apart, the slices of a file of two minutes or more tens of seconds).
    std::vector<SourceSpan> spans;
    const double lead_in = plan.whole ? 0.0 : std::max(0.0, policy.lead_in) * k;
    const double lead_out = plan.whole ? 0.0 : std::max(0.0, policy.lead_out) * k;
    for (const SampleSpan& s : plan.spans) {
        const double start = std::max(0.0, s.start - lead_in);
        spans.push_back({start, lead_in + s.length + lead_out});
    }
    const double gap = SAMPLE_GAP_STEP * std::ceil((kept_end + lead_out + 1.0) / SAMPLE_GAP_STEP);
    QTemporaryDir dir(QDir::temp().filePath(QStringLiteral("torvix-sample-XXXXXX")));
    if (!dir.isValid()) {
        why = unmeasured(failure_of(FailureKind::NoTempDir, dir.errorString()));
        return std::nullopt;
    }
    const QString listing_path = dir.filePath(QStringLiteral("source.framecrc"));
    const QStringList cmd = build_sample_set_args(
        input_path, o, spans, gap, ffmpeg, choice, plan.whole || listed ? QString{} : listing_path,
        !plan.whole && kept.length / k >= policy.budget_from, &media);
    const ToolChildRun run = run_tool_child(cmd.first(), cmd.mid(1), cancel);
    if (run.cancelled) {
        why.reset();  // the caller's cancel says it: no failure
        return std::nullopt;
    }
    if (run.failed) {
        Failure child = run.why;
        child.source_gone = !source_exists;
        why = unmeasured(child);
        qCInfo(log_ffmpeg).noquote() << "sample encode failed:" << failure_log_text(run.why);
        return std::nullopt;
    }
    std::vector<std::vector<PacketEntry>> per_sample(plan.spans.size());
    for (PacketEntry p : parse_framecrc_packets(run.output)) {
        const auto i = static_cast<std::size_t>(std::max(0.0, std::floor(p.pts / gap)));
        if (p.stream == 0 && i < per_sample.size()) {
            p.pts -= gap * static_cast<double>(i);
            per_sample[i].push_back(p);
        }
    }

    // A sample that came out empty (a duration that promised more than the file holds) leaves
    // its slice to the others.
    const double keyint =
        effective_video_codec(o) == u"libvpx-vp9" ? KEYINT_FRAMES_VP9 : KEYINT_FRAMES;
    double video = 0.0;
    double frames = 0.0;
    double key_extra = 0.0;
    int keys = 0;
    long long core_bytes = 0;
    int core_frames = 0;
    std::vector<SampleSpan> core_spans;
    std::vector<int> core_frames_each;  // by core_spans
    double weight_used = 0.0;
    double weight_all = 0.0;
    for (std::size_t i = 0; i < plan.spans.size(); ++i) {
        const SampleSpan& s = plan.spans[i];
        weight_all += s.weight;
        if (plan.whole) {
            for (const PacketEntry& p : per_sample[i]) {
                video += static_cast<double>(p.bytes);
                frames += 1.0;
                ++core_frames;
            }
            weight_used += per_sample[i].empty() ? 0.0 : s.weight;
            continue;
        }
        const auto e = slice_estimate(per_sample[i], s.length, s.start - spans[i].start);
        if (!e) {
            continue;
        }
        weight_used += s.weight;
        core_bytes += e->core_bytes;
        core_frames += e->core_frames;
        core_spans.push_back({e->core_start, s.length, s.weight});
        core_frames_each.push_back(e->core_frames);
        video += e->frame_bytes * e->frames_per_second * s.weight;
        frames += e->frames_per_second * s.weight;
        if (e->key_extra) {
            key_extra += *e->key_extra;
            ++keys;
        }
    }
    if (!(weight_used > 0.0)) {
        why = unmeasured(failure_of(FailureKind::NoSampleFrames));
        return std::nullopt;
    }
    video *= weight_all / weight_used;
    frames *= weight_all / weight_used;
    // A file encoded whole is its own figure. Sampled, the figure is sure when every sample
    // came out, each with enough frames, and the source's sizes spread it over the file.
    bool sure = plan.whole;
    if (!plan.whole) {
        QFile file(listing_path);
        const SourceBytes source =
            listed ? *listed
                   : source_bytes(file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray{});
        long long kept_source = 0;
        double kept_frames = 0.0;
        for (const Segment& part : kept_parts) {
            kept_source += source.within(part.start, part.end);
            kept_frames += source.frames_within(part.start, part.end);
        }
        long long source_core = 0;
        for (const SampleSpan& c : core_spans) {
            source_core += source.within(c.start, c.start + c.length);
        }
        const int fewest = core_frames_each.empty() ? 0
                                                    : *std::min_element(core_frames_each.begin(),
                                                                        core_frames_each.end());
        sure = source_core > 0 && kept_source > 0 && fewest >= SURE_FRAMES &&
               core_spans.size() == plan.spans.size();
        qCInfo(log_ffmpeg).noquote()
            << core_frames << "frames in" << core_spans.size() << "of" << plan.spans.size()
            << "samples, the fewest" << fewest << (sure ? "(sure)" : "(rough)");
        if (source_core > 0 && kept_source > 0) {
            video = static_cast<double>(core_bytes) / static_cast<double>(source_core) *
                    static_cast<double>(kept_source);
            frames = kept_frames;
        } else {
            qCInfo(log_ffmpeg) << "no source packet sizes for the samples:" << input_path;
        }
    }
    // The whole encode's regular keyframes: the first frame, then one every keyframe distance.
    if (keys > 0) {
        video += key_extra / keys * std::ceil(frames / keyint);
    }

    const double sound_seconds = !o.encode.mute && media.has_audio ? kept.length : 0.0;
    MeasuredSize m;
    m.video_bytes = std::llround(video);
    // Every sound track the output carries (encoded, or copied by "保留原音轨"), each indexed
    // on its own.
    const int tracks = std::max(1, sound_tracks(media));
    const double sound_bps = static_cast<double>(output_sound_bps(o, media, ENCODE_AUDIO_BPS));
    m.other_bytes = std::llround(sound_bps / 8.0 * sound_seconds) +
                    container_overhead(o.encode.format, frames, sound_seconds * tracks);
    m.total_bytes = m.video_bytes + m.other_bytes;
    m.sure = sure;
    m.sampled_frames = core_frames;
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
                                                const std::atomic<bool>& cancel,
                                                std::optional<Failure>* error) {
    std::optional<Failure> why;
    std::optional<MeasuredSize> m;
    try {
        m = measure(ffmpeg, input_path, media, o, policy, cancel, why);
    } catch (const FfmpegError& e) {
        why = e.failure();
    }
    if (!m && error != nullptr) {
        *error = why;
    }
    return m;
}

std::optional<MeasuredSize> measure_output_size(const QString& ffmpeg, const QString& input_path,
                                                const MediaInfo& media, const BatchOptions& o,
                                                const std::atomic<bool>& cancel,
                                                std::optional<Failure>* error) {
    return measure_output_size(ffmpeg, input_path, media, o, SIZE_SAMPLES, cancel, error);
}

}  // namespace torvix
