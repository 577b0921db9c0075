#include "ffmpeg/command_builder.h"

#include "core/av1.h"
#include "core/profiles.h"
#include "core/stream_plan.h"
#include "core/target_size.h"
#include "ffmpeg/av1_encoder.h"
#include "ffmpeg/ffmpeg_error.h"
#include "ffmpeg/ffmpeg_locate.h"
#include "ffmpeg/hdr_args.h"
#include "ffmpeg/hdr_probe.h"
#include "ffmpeg/seconds_arg.h"

#include <algorithm>
#include <cmath>

namespace torvix {

namespace {

QStringList common_head(const QString& ffmpeg) {
    return {ffmpeg, "-y", "-hide_banner", "-loglevel", "error", "-nostats", "-progress", "pipe:1"};
}

// Drops the last column and row of an odd-sized picture and leaves an even one untouched.
const char* const EVEN_CROP = "crop=trunc(iw/2)*2:trunc(ih/2)*2";

// libx265 writes its banner, settings and summary on its own, past ffmpeg's -loglevel; they
// would fill the error lines of every encode. Further x265 options belong in this one list:
// ffmpeg takes only the last -x265-params.
QStringList x265_params() {
    return {"-x265-params", "log-level=error"};
}

// The source's container metadata: when and where it was filmed, the camera's make and model.
// ffmpeg copies the global tags on its own but drops creation_time unless told to map them; the
// brand entries describe the source's container, not the one written here. MP4 and MOV keep
// tags outside their fixed list (a phone's make and model) only as QuickTime metadata keys.
QStringList kept_metadata(const BatchOptions& o, bool faststart) {
    QStringList out{"-map_metadata", "0"};
    for (const char* brand : {"major_brand", "minor_version", "compatible_brands"}) {
        out << "-metadata" << QString::fromLatin1(brand) + '=';
    }
    if (o.encode.format == u"mp4" || o.encode.format == u"mov") {
        out << "-movflags"
            << (faststart ? QStringLiteral("+faststart+use_metadata_tags")
                          : QStringLiteral("+use_metadata_tags"));
    }
    return out;
}

QStringList mapped_streams(const BatchOptions& o, const StreamPlan& plan, long long audio_bps,
                           const QString& sound_filter, bool with_subtitles);

QStringList fast_cut(const QString& input_path, const QString& output_path, const BatchOptions& o,
                     double duration, const QString& ffmpeg, const MediaInfo* media) {
    QStringList cmd = common_head(ffmpeg);
    // A stream copy keeps one stretch: a middle opening stays in it (kept_spans() says so).
    if (const auto seg = trimmed_length(o, duration)) {
        cmd << "-ss" << secs(kept_spans(o, duration).front().start) << "-i" << input_path << "-t"
            << secs(*seg) << "-c"
            << "copy"
            << "-avoid_negative_ts"
            << "make_zero";
    } else {
        cmd << "-i" << input_path << "-c"
            << "copy";
    }
    if (media != nullptr && !media->streams.empty()) {
        // Every stream copied as it is, the subtitles converted where the container wants its
        // own text format.
        cmd << mapped_streams(o, plan_streams(o, media->streams, !media->chapters.empty(), true), 0,
                              {}, true);
    }
    if (o.encode.mute) {
        cmd << "-an";
    }
    cmd << kept_metadata(o, false) << output_path;
    return cmd;
}

// x265 takes its pass and statistics file inside -x265-params, a ':'-separated list: a ':' or a
// '\' of the path (a Windows drive) is escaped.
QString x265_escaped(QString path) {
    path.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    path.replace(QLatin1Char(':'), QStringLiteral("\\:"));
    // The option list's parser reads a single quote as quoting, not as part of the name.
    path.replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return path;
}

// A hardware encoder held to a rate: constant, capped at that rate over one second's buffer.
QStringList hw_rate_args(const QString& hw, long long bps) {
    const QString rate = QString::number(bps);
    const QStringList cap{"-b:v", rate, "-maxrate", rate, "-bufsize", rate};
    const QString family = hw_family(hw);
    if (family == QLatin1String("qsv")) {
        return QStringList{"-preset", "medium"} + cap;
    }
    if (family == QLatin1String("amf")) {
        return QStringList{"-quality", "balanced", "-rc", "cbr"} + cap;
    }
    return QStringList{"-preset", "p4", "-rc", "cbr"} + cap;
}

QStringList pass_args(const RateControl& rate) {
    if (rate.pass == 0) {
        return {};
    }
    return {"-pass", QString::number(rate.pass), "-passlogfile", rate.passlog};
}

// The rate tolerance of x264's second pass for a clip of `seconds`: a hundredth of the length,
// from 0.02 up to x264's default of 1.
double x264_rate_tolerance(double seconds) {
    return std::clamp(seconds / 100.0, 0.02, 1.0);
}

// x264's own settings for the two passes held to a bit rate. Its quick first pass decides
// sub-pixel motion by plain differences and uses one reference frame, 4x4 transforms only and no
// trellis quantisation. Measured on 3-60 s clips, that made it misjudge the second pass by 7-10 %
// on a still picture with grain, by 20-37 % (too little) on high-contrast cells and by 2-5 % on a
// plain moving picture, and each miss cost a whole redo of the second pass. With sub-pixel
// decisions by transformed differences (subme 3), trellis, three reference frames and, where the
// profile has them, 8x8 transforms, the two passes agree within about 2 %, for 10-40 % more time
// in the first pass (a twentieth to a fifth of one encode at the preset's quality). In the second
// pass x264 corrects its course against a buffer of twice the rate tolerance in seconds of bit
// rate, two seconds by default: on a clip of a few seconds that let it end 5-12 % short. The
// tolerance shrinks with the length so that the buffer stays a fiftieth of the clip, up to x264's
// default from 100 s on.
QStringList x264_pass_params(const VideoParams& vp, const RateControl& rate) {
    if (rate.pass == 1) {
        const bool high = !vp.profile || *vp.profile == QLatin1String("high");
        return {"-x264-params", high ? QStringLiteral("subme=3:trellis=1:ref=3:8x8dct=1")
                                     : QStringLiteral("subme=3:trellis=1:ref=3")};
    }
    if (rate.pass == 2) {
        return {"-x264-params",
                QStringLiteral("ratetol=%1").arg(x264_rate_tolerance(rate.seconds), 0, 'f', 2)};
    }
    return {};
}

// Whether the options' encode runs wholly in software: VP9 and MPEG-4 Part 2 are encoded (and
// their sources decoded) on the processor.
bool software_only(const BatchOptions& o) {
    return o.encode.format == u"avi" || (o.encode.format == u"webm" && !av1_preset(o));
}

QStringList video_encoder(const BatchOptions& o, const VideoParams& vp, const HwChoice& choice,
                          const RateControl& rate, const HdrVideoArgs& hdr = {}) {
    const bool by_rate = rate.video_bps > 0;
    const QString bps = QString::number(rate.video_bps);
    if (av1_preset(o) && o.encode.format != u"avi") {
        if (!holds_av1(o.encode.format)) {
            // ffmpeg would open SVT-AV1 and then fail to write the header, and SVT-AV1's
            // close waits for ever on an encoder that never got its end of stream.
            throw FfmpegError(failure_of(FailureKind::UnsupportedCodec,
                                         QStringLiteral("av1 in ") + o.encode.format));
        }
        if (choice.hw) {
            return QStringList{"-c:v", *choice.hw} + (by_rate
                                                          ? hw_rate_args(*choice.hw, rate.video_bps)
                                                          : hw_video_args(*choice.hw, vp.crf));
        }
        return svt_av1_args(vp, rate.video_bps);
    }
    if (o.encode.format == u"avi") {
        // What the players that need AVI read: MPEG-4 Part 2 under the Xvid tag, at the quality
        // scale that matches the preset's CRF (mpeg4_quality()), with rate-distortion decisions.
        // A keyframe every 250 frames, as x264 places them: on a 4 s moving fractal at q 7,
        // ffmpeg's own default of 12 wrote 7 % more for a lower SSIM.
        QStringList out{"-c:v", "mpeg4", "-vtag", "XVID", "-g", "250"};
        if (by_rate) {
            out << "-b:v" << bps;
        } else {
            out << "-q:v" << QString::number(mpeg4_quality(vp.crf));
        }
        out << "-mbd"
            << "rd"
            << "-trellis"
            << "1" << pass_args(rate);
        return out;
    }
    if (o.encode.format == u"webm") {
        QStringList out{"-c:v", "libvpx-vp9"};
        if (by_rate) {
            out << "-b:v" << bps;
        } else {
            out << "-crf"
                << QString::number(std::clamp(static_cast<long long>(vp.crf) + 8, 0LL, 63LL));
        }
        out << "-deadline"
            << "good"
            << "-cpu-used"
            << "4" << pass_args(rate);
        return out;
    }
    QStringList out;
    if (vp.codec == QLatin1String("libx264")) {
        if (choice.hw) {
            out << "-c:v" << *choice.hw
                << (by_rate ? hw_rate_args(*choice.hw, rate.video_bps)
                            : hw_video_args(*choice.hw, vp.crf));
        } else {
            out << "-c:v"
                << "libx264";
            if (by_rate) {
                out << "-b:v" << bps;
            } else {
                out << "-crf" << QString::number(vp.crf);
            }
            out << "-preset" << vp.preset;
            if (vp.profile) {
                out << "-profile:v" << *vp.profile;
            }
            if (vp.level) {
                out << "-level" << *vp.level;
            }
            out << pass_args(rate) << x264_pass_params(vp, rate);
        }
        return out;
    }
    if (vp.codec == QLatin1String("libx265")) {
        if (choice.hw) {
            out << "-c:v" << hevc_sibling(*choice.hw)
                << (by_rate ? hw_rate_args(*choice.hw, rate.video_bps)
                            : hw_video_args(*choice.hw, vp.crf));
        } else {
            out << "-c:v"
                << "libx265";
            if (by_rate) {
                out << "-b:v" << bps;
            } else {
                out << "-crf" << QString::number(vp.crf);
            }
            out << "-preset" << vp.preset;
            QStringList params = x265_params();
            if (rate.pass != 0) {
                params.last() += QStringLiteral(":pass=%1:stats=%2")
                                     .arg(rate.pass)
                                     .arg(x265_escaped(rate.passlog + QStringLiteral(".x265")));
            }
            params.last() += hdr.x265;
            out << params;
        }
        out << "-tag:v"
            << "hvc1";
        return out;
    }
    throw FfmpegError(failure_of(FailureKind::UnsupportedCodec, vp.codec));
}

}  // namespace

int mpeg4_quality(int crf) {
    // Measured at equal SSIM against x264 (medium) on a 4 s 640x360 moving fractal and on a
    // noisy test picture: CRF 23 matched q 4-5, 26 q 6-7, 28 q 7-8.5, 30 q 9-10.
    return std::clamp((7 * crf - 111) / 10, 2, 31);
}

namespace {

// The short-side filter's width and height: the short side becomes `side` and the long one
// gets "-2" (the proportional side, rounded to the nearest even number), so an upright picture
// is as sharp as a wide one; a square's both sides are the short one. A picture whose short side
// is already at most `side` keeps its size, truncated to even sides, so nothing is enlarged.
// scaled_resolution() computes the same numbers.
QString short_side_scale_args(int side) {
    const QString s = QString::number(side);
    const QString fits = "lte(min(iw,ih)," + s + ")";
    return "w='if(" + fits + ",trunc(iw/2)*2,if(gte(iw,ih),-2," + s + "))'" + ":h='if(" + fits +
           ",trunc(ih/2)*2,if(gte(iw,ih)," + s + ",-2))'";
}

// x264 and x265 refuse odd sides in 4:2:0 (`even`); VP9 takes them. The short sides are
// even, a custom side is rounded, and an unchanged picture is cropped by at most one pixel per
// side, unless its frames stay in GPU memory (zero-copy), out of reach of a software filter.
// ffmpeg turns a rotated source upright before these filters, so they see the displayed picture.
QStringList picture_size(const BatchOptions& o, bool hwscale, bool even, bool zerocopy) {
    const QStringList keep_size =
        even && !zerocopy ? QStringList{"-vf", QString::fromLatin1(EVEN_CROP)} : QStringList{};
    const PictureRule rule = picture_rule(o);
    if (rule.kind == PictureRule::Kind::Keep) {
        return keep_size;
    }
    // A fixed side: the other follows the proportions, made even by ffmpeg ("-2").
    const auto side = [even](int px) { return QString::number(even ? even_side(px) : px); };
    if (rule.kind == PictureRule::Kind::Width) {
        return {"-vf", "scale=" + side(rule.px) + ":-2"};
    }
    if (rule.kind == PictureRule::Kind::Height) {
        return {"-vf", "scale=-2:" + side(rule.px)};
    }
    const QString size = short_side_scale_args(rule.px);
    if (hwscale) {
        return {"-vf", "scale_cuda=" + size + ":format=yuv420p,hwdownload,format=yuv420p"};
    }
    return {"-vf", "scale=" + size};
}

QString rate_text(long long bps) {
    return bps % 1000 == 0 ? QString::number(bps / 1000) + u'k' : QString::number(bps);
}

QStringList audio_codec(const BatchOptions& o, long long audio_bps) {
    const QString rate = rate_text(audio_bps);
    if (o.encode.format == u"webm") {
        return {"-c:a", "libopus", "-b:a", rate, "-ar", "48000"};
    }
    if (o.encode.format == u"avi") {
        return {"-c:a", "libmp3lame", "-b:a", rate};
    }
    // No rate is set: the sound keeps its own (a camera's or a phone's 48 kHz). ffmpeg resamples
    // only a rate AAC has no table for, to the nearest one it has (192 kHz to 96 kHz).
    return {"-c:a", "aac", "-b:a", rate};
}

QStringList audio_group(const BatchOptions& o, long long audio_bps) {
    if (o.encode.mute) {
        return {"-an"};
    }
    return audio_codec(o, audio_bps > 0 ? audio_bps : ENCODE_AUDIO_BPS);
}

// Opus takes only the channel layouts Vorbis defines; a film's 5.1 with side channels (AC-3 and
// E-AC-3 in Matroska) is refused unless it is laid out as one of them first.
const char* const OPUS_LAYOUTS = "aformat=channel_layouts=mono|stereo|3.0|quad|5.0|5.1|6.1|7.1";

// The streams of the plan: one -map each, in the source's order by kind, with each track's own
// codec options. `sound_filter`: the graph every sound track goes through (the joined spans), or
// an empty text. MP4 and MOV name a track by its handler, so a title is written there too.
QStringList mapped_streams(const BatchOptions& o, const StreamPlan& plan, long long audio_bps,
                           const QString& sound_filter, bool with_subtitles) {
    QStringList out;
    const auto map = [&out](const KeptStream& k) {
        out << "-map" << QStringLiteral("0:%1").arg(k.source.index);
    };
    for (const KeptStream& k : plan.video) {
        map(k);
    }
    for (const KeptStream& k : plan.audio) {
        map(k);
    }
    if (with_subtitles) {
        for (const KeptStream& k : plan.subtitles) {
            map(k);
        }
        for (const KeptStream& k : plan.attachments) {
            map(k);
        }
    }
    const bool mov = o.encode.format == u"mp4" || o.encode.format == u"mov";
    const auto titled = [&out, mov](const char* kind, int n, const KeptStream& k) {
        if (mov && !k.source.title.empty()) {
            out << QStringLiteral("-metadata:s:%1:%2").arg(QLatin1String(kind)).arg(n)
                << QStringLiteral("handler_name=") + QString::fromStdString(k.source.title);
        }
    };
    const long long bps = audio_bps > 0 ? audio_bps : ENCODE_AUDIO_BPS;
    for (int n = 0; n < static_cast<int>(plan.audio.size()); ++n) {
        const KeptStream& k = plan.audio[static_cast<std::size_t>(n)];
        const QString a = QStringLiteral(":a:%1").arg(n);
        out << "-c" + a << k.codec;
        QStringList filters;
        if (!sound_filter.isEmpty()) {
            filters << sound_filter;
        }
        if (k.codec == u"libopus") {
            out << "-b" + a << rate_text(bps) << "-ar" + a << "48000";
            if (k.source.channels != 1 && k.source.channels != 2) {
                filters << QString::fromLatin1(OPUS_LAYOUTS);
            }
        } else if (k.codec == u"ac3") {
            // Surround at a stereo track's rate would be starved: three times it, 384 kb/s at
            // the usual rate, a DVD's figure for 5.1. Held to a size, the planned rate.
            out << "-b" + a << rate_text(audio_bps > 0 ? audio_bps : bps * 3);
        } else if (k.codec != u"copy") {
            out << "-b" + a << rate_text(bps);
        }
        if (!filters.isEmpty()) {
            out << "-filter" + a << filters.join(u',');
        }
        titled("a", n, k);
    }
    if (with_subtitles) {
        for (int n = 0; n < static_cast<int>(plan.subtitles.size()); ++n) {
            const KeptStream& k = plan.subtitles[static_cast<std::size_t>(n)];
            out << QStringLiteral("-c:s:%1").arg(n) << k.codec;
            titled("s", n, k);
        }
        if (!plan.attachments.empty()) {
            out << "-c:t"
                << "copy";
        }
    }
    if (!plan.chapters) {
        out << "-map_chapters"
            << "-1";
    }
    return out;
}

// FFMETADATA text of `chapters`, as a data: address ffmpeg reads as an input: the chapters a
// joined output keeps, at their times in it.
QString chapters_input(const std::vector<MediaChapter>& chapters) {
    QString text = QStringLiteral(";FFMETADATA1\n");
    for (const MediaChapter& c : chapters) {
        const auto ms = [](double t) { return QString::number(std::llround(t * 1000.0)); };
        QString title = QString::fromStdString(c.title);
        // The format's own escapes for its special characters.
        for (const QChar ch : {u'\\', u'=', u';', u'#', u'\n'}) {
            title.replace(ch, QStringLiteral("\\") + ch);
        }
        text += QStringLiteral("[CHAPTER]\nTIMEBASE=1/1000\nSTART=") + ms(c.start) +
                QStringLiteral("\nEND=") + ms(c.end) + QStringLiteral("\ntitle=") + title + u'\n';
    }
    return QStringLiteral("data:text/plain;base64,") +
           QString::fromLatin1(text.toUtf8().toBase64());
}

// Which part of the source a re-encode takes and what it writes: the file's kept spans (one span
// is sought after the input, as the encode always did; several are cut out by filters), or one
// span sought before the input, video only.
struct Cut {
    std::vector<Segment> kept;       // empty: the whole file
    std::optional<SourceSpan> span;  // a sample: this span, sought before the input
};

// The filter graph that keeps `spans` of a stream and joins them: each span is trimmed out and
// its times made to start at 0, and concat lays them end to end. Every frame keeps its own
// duration, so a variable frame rate stays as it is, and the sound is cut by samples at the
// same times, which keeps it in step. `audio`: the sound's graph (asplit, atrim, asetpts).
QString joined_spans_filter(const std::vector<Segment>& spans, bool audio) {
    const QString p = audio ? QStringLiteral("a") : QString();
    const int n = static_cast<int>(spans.size());
    QString graph = p + QStringLiteral("split=%1").arg(n);
    for (int i = 0; i < n; ++i) {
        graph += QStringLiteral("[s%1]").arg(i);
    }
    for (int i = 0; i < n; ++i) {
        graph += QStringLiteral(";[s%1]%2trim=start=%3:end=%4,%2setpts=PTS-STARTPTS[k%1]")
                     .arg(i)
                     .arg(p, secs(spans[i].start), secs(spans[i].end));
    }
    graph += u';';
    for (int i = 0; i < n; ++i) {
        graph += QStringLiteral("[k%1]").arg(i);
    }
    graph += QStringLiteral("concat=n=%1:v=%2:a=%3").arg(n).arg(audio ? 0 : 1).arg(audio ? 1 : 0);
    return graph;
}

}  // namespace

bool two_pass_encoder(const BatchOptions& o, const HwChoice& choice) {
    if (av1_preset(o) && o.encode.format != u"avi") {
        return false;  // SVT-AV1 keeps its rate in one pass, as the hardware encoders do
    }
    return o.encode.format == u"webm" || o.encode.format == u"avi" || !choice.hw;
}

namespace {

// An HDR picture kept is encoded by x265 in software: no hardware encoder here writes the
// mastering metadata. A tone-mapped one is filtered in software, out of reach of frames kept in
// GPU memory.
// The HDR handling of an encode with this ffmpeg: a picture is kept HDR only where its encoder,
// as this ffmpeg was built, takes 10-bit pictures (asked of ffmpeg once, for an HDR source).
HdrVideoArgs hdr_for(const MediaInfo* media, const BatchOptions& o, const QString& ffmpeg) {
    const bool keep = media != nullptr && plan_hdr(media->colour, o).action == HdrAction::Keep;
    return hdr_video_args(media, o,
                          !keep || encoder_takes_ten_bit(ffmpeg, effective_video_codec(o)));
}

void without_hdr_hardware(const HdrVideoArgs& hdr, HwChoice& c) {
    if (hdr.action == HdrAction::Keep) {
        c.hw.reset();
    }
    if (hdr.action == HdrAction::Keep || hdr.action == HdrAction::ToneMap) {
        c.zerocopy = false;
        c.hwscale = false;
    }
}

BuildResult reencode(const QString& input_path, const QString& output_path, const BatchOptions& o,
                     const Cut& cut, const QString& ffmpeg, const HwChoice& choice,
                     const RateControl& rate, const MediaInfo* media) {
    BuildResult r;
    const VideoParams vp = video_params(o);
    HwChoice c = software_only(o) ? HwChoice{} : choice;
    const HdrVideoArgs hdr = hdr_for(media, o, ffmpeg);
    without_hdr_hardware(hdr, c);
    QStringList cmd = common_head(ffmpeg);
    if (c.hwdec) {
        cmd << "-hwaccel"
            << "cuda";
        if (c.zerocopy || c.hwscale) {
            cmd << "-hwaccel_output_format"
                << "cuda";
        }
        cmd << "-c:v" << *c.hwdec;
    }
    if (cut.span) {
        // Before the input the seek is accurate: decoding starts at the keyframe before the
        // span and the frames up to its start are dropped, so the sample begins exactly there.
        cmd << "-ss" << secs(cut.span->start);
    }
    cmd << "-i" << input_path;

    const bool joined = !cut.span && cut.kept.size() > 1;
    // With the source's streams known, each is mapped on its own; without, ffmpeg picks one
    // picture and one sound as it always did.
    const bool listed = media != nullptr && !media->streams.empty();
    StreamPlan plan =
        listed ? plan_streams(o, media->streams, !media->chapters.empty(), false) : StreamPlan{};
    if (joined) {
        // Spans joined by filters are decoded: a copied track could not follow the cut.
        for (KeptStream& k : plan.audio) {
            if (k.codec == u"copy") {
                k.codec = sound_encoder(o, k.source.channels);
            }
        }
    }
    std::vector<MediaChapter> joined_chapters;
    if (listed && joined && plan.chapters && rate.pass != 1) {
        joined_chapters = chapters_in_spans(media->chapters, cut.kept);
        if (!joined_chapters.empty()) {
            // The chapters at their times in the joined output come from a second input.
            cmd << "-f"
                << "ffmetadata"
                << "-i" << chapters_input(joined_chapters);
        }
    }
    if (cut.span) {
        cmd << "-t" << secs(cut.span->length);
    } else if (cut.kept.size() == 1) {
        cmd << "-ss" << secs(cut.kept.front().start) << "-t" << secs(cut.kept.front().length());
    }
    cmd << video_encoder(o, vp, c, rate, hdr) << hdr.tags;
    if (!c.zerocopy) {
        cmd << "-pix_fmt" << hdr.pix_fmt;
    }
    if (rate.video_bps <= 0) {
        cmd << "-b:v"
            << "0";
    }
    QStringList picture = picture_size(o, c.hwscale, even_sides(o), c.zerocopy);
    if (joined) {
        // The spans are cut and joined before the picture is sized, in the same video graph.
        const QString join = joined_spans_filter(cut.kept, false);
        picture = picture.isEmpty() ? QStringList{"-vf", join}
                                    : QStringList{"-vf", join + u',' + picture.last()};
    }
    if (!hdr.filter.isEmpty()) {
        // After the sizing: a smaller picture is tone-mapped faster.
        picture = picture.isEmpty() ? QStringList{"-vf", hdr.filter}
                                    : QStringList{"-vf", picture.last() + u',' + hdr.filter};
    }
    cmd << picture;
    // Each frame keeps its own time: a phone's variable frame rate is not padded to a constant
    // one with duplicated frames. AVI has one constant rate and no presentation times (with
    // reordered frames its reader even loses the last ones' timing), so there the frames are
    // repeated to that rate, which keeps the length and the sound in step.
    cmd << "-fps_mode"
        << (o.encode.format == u"avi" ? QStringLiteral("cfr") : QStringLiteral("vfr"));
    if (rate.pass == 1) {
        // The first pass only gathers statistics: no sound, no file.
        if (listed && !plan.video.empty()) {
            cmd << "-map" << QStringLiteral("0:%1").arg(plan.video.front().source.index);
        }
        cmd << "-an"
            << "-f"
            << "null"
            << "-";
    } else if (cut.span) {
        cmd << kept_metadata(o, true) << "-an"
            << "-sn"
            << "-dn" << output_path;
    } else if (joined && listed) {
        // Subtitles and data would keep the removed stretch's times: they are left out. The
        // chapters are laid out anew (chapters_in_spans()).
        QStringList streams =
            mapped_streams(o, plan, rate.audio_bps, joined_spans_filter(cut.kept, true), false);
        if (plan.chapters && joined_chapters.empty()) {
            streams << "-map_chapters"
                    << "-1";
        } else if (!joined_chapters.empty()) {
            streams << "-map_chapters"
                    << "1";
        }
        cmd << kept_metadata(o, true) << streams;
        if (o.encode.mute) {
            cmd << "-an";
        }
        cmd << "-sn"
            << "-dn" << output_path;
    } else if (joined) {
        // Subtitles, data and chapters would keep the removed stretch's times: they are left out.
        cmd << kept_metadata(o, true) << "-map_chapters"
            << "-1" << audio_group(o, rate.audio_bps);
        if (!o.encode.mute) {
            cmd << "-af" << joined_spans_filter(cut.kept, true);
        }
        cmd << "-sn"
            << "-dn" << output_path;
    } else if (listed) {
        // A single kept span is cut after the input: ffmpeg moves the chapters with it.
        cmd << kept_metadata(o, true) << mapped_streams(o, plan, rate.audio_bps, {}, true);
        if (o.encode.mute) {
            cmd << "-an";
        }
        cmd << output_path;
    } else {
        cmd << kept_metadata(o, true) << audio_group(o, rate.audio_bps) << output_path;
    }

    r.cmd = cmd;
    r.hw = c.hw;
    r.hwdec = c.hwdec;
    r.zerocopy = c.zerocopy;
    r.hwscale = c.hwscale;
    return r;
}

}  // namespace

BuildResult build_args_with(const QString& input_path, const QString& output_path,
                            const BatchOptions& o, double duration, const QString& ffmpeg,
                            const HwChoice& choice, const RateControl& rate,
                            const MediaInfo* media) {
    if (run_mode(o) == RunMode::FastCut) {
        // A stream copy decodes nothing, so it carries no hardware options.
        BuildResult r;
        r.cmd = fast_cut(input_path, output_path, o, duration, ffmpeg, media);
        return r;
    }
    std::vector<Segment> kept;
    if (trimmed_length(o, duration)) {
        kept = kept_spans(o, duration);
    }
    HwChoice c = choice;
    if (kept.size() > 1) {
        // The spans are cut by software filters, which cannot reach frames kept in GPU memory.
        c.zerocopy = false;
        c.hwscale = false;
    }
    return reencode(input_path, output_path, o, Cut{std::move(kept), std::nullopt}, ffmpeg, c, rate,
                    media);
}

BuildResult build_sample_args(const QString& input_path, const QString& output_path,
                              const BatchOptions& o, const SourceSpan& span, const QString& ffmpeg,
                              const HwChoice& choice, const MediaInfo* media) {
    return reencode(input_path, output_path, o, Cut{{}, span}, ffmpeg, choice, RateControl{},
                    media);
}

QStringList build_sample_set_args(const QString& input_path, const BatchOptions& o,
                                  const std::vector<SourceSpan>& spans, double gap,
                                  const QString& ffmpeg, const HwChoice& choice,
                                  const QString& listing_path, bool from_keyframe,
                                  const MediaInfo* media) {
    const VideoParams vp = video_params(o);
    // Every span is an input with a decoder of its own, all opened at the start: up to thirty
    // hardware decoders would exhaust the graphics memory on a 4K source. The samples are
    // decoded and scaled in software; the encoder stays the real encode's.
    HwChoice c = software_only(o) ? HwChoice{} : HwChoice{choice.hw, {}, false, false};
    // The samples get the encode's own HDR handling: a tone mapping costs time and changes
    // what the encoder is given.
    const HdrVideoArgs hdr = hdr_for(media, o, ffmpeg);
    without_hdr_hardware(hdr, c);
    QStringList cmd{ffmpeg, "-hide_banner", "-loglevel", "error", "-nostdin", "-nostats"};
    QString graph;
    QString joined;
    for (std::size_t i = 0; i < spans.size(); ++i) {
        // One decoding thread per span: the spans are decoded one after the other, and each
        // decoder's threads would cost their start and their frame buffers many times over.
        cmd << "-threads"
            << "1";
        if (from_keyframe) {
            cmd << "-noaccurate_seek";
        }
        cmd << "-ss" << secs(spans[i].start) << "-t" << secs(spans[i].length) << "-i" << input_path;
        const QString n = QString::number(i);
        // After the seek a frame's time counts from the span's start.
        graph += "[" + n + ":v:0]setpts=PTS+" +
                 QString::number(spans[i].start + gap * static_cast<double>(i), 'f', 3) + "/TB[s" +
                 n + "];";
        joined += "[s" + n + "]";
    }
    if (!listing_path.isEmpty()) {
        cmd << "-i" << input_path;
    }
    graph += joined + "interleave=n=" + QString::number(spans.size());
    const QStringList size = picture_size(o, false, even_sides(o), false);
    if (!size.isEmpty()) {
        graph += "," + size.last();
    }
    if (!hdr.filter.isEmpty()) {
        graph += "," + hdr.filter;
    }
    graph += QStringLiteral("[v]");
    QStringList encoder = video_encoder(o, vp, c, RateControl{}, hdr);
    if (encoder.contains(QStringLiteral("libsvtav1"))) {
        // The interleaved spans carry no frame rate, so SVT-AV1 reads one from the time base
        // and refuses one over 240 a second: that time base keeps each frame's time to 4 ms.
        encoder << "-enc_time_base:v" << SVT_AV1_SAMPLE_TIME_BASE;
    }
    cmd << "-filter_complex" << graph << "-map"
        << "[v]" << encoder << hdr.tags << "-pix_fmt" << hdr.pix_fmt << "-b:v"
        << "0"
        << "-fps_mode"
        << "vfr"
        << "-f"
        << "framecrc"
        << "pipe:1";
    if (!listing_path.isEmpty()) {
        cmd << "-map" << QString::number(spans.size()) + QStringLiteral(":v:0") << "-c"
            << "copy"
            << "-f"
            << "framecrc" << listing_path;
    }
    return cmd;
}

bool audio_redo_keeps_timing(const BatchOptions& o) {
    return !o.encode.mute &&
           (o.encode.format == u"mp4" || o.encode.format == u"mov" || o.encode.format == u"webm");
}

QStringList build_audio_redo_args(const QString& encoded_path, const QString& output_path,
                                  const BatchOptions& o, long long audio_bps,
                                  const QString& ffmpeg) {
    QStringList cmd = common_head(ffmpeg.isEmpty() ? find_ffmpeg() : ffmpeg);
    cmd << "-i" << encoded_path << "-map"
        << "0"
        << "-c"
        << "copy" << audio_codec(o, audio_bps) << kept_metadata(o, true) << output_path;
    return cmd;
}

QStringList without_subtitles_and_data(QStringList cmd) {
    if (!cmd.isEmpty()) {
        const QString output = cmd.takeLast();
        cmd << QStringLiteral("-sn") << QStringLiteral("-dn") << output;
    }
    return cmd;
}

BuildResult build_args(const QString& input_path, const QString& output_path, const BatchOptions& o,
                       double duration, const QString& ffmpeg, const QString& vcodec,
                       const QString& pix_fmt, const RateControl& rate, const MediaInfo* media) {
    const QString program = ffmpeg.isEmpty() ? find_ffmpeg() : ffmpeg;
    // The fast cut never uses the hardware, so it must not trigger the encoder probe either.
    const HwChoice choice =
        run_mode(o) == RunMode::FastCut ? HwChoice{} : choose_hw(o, program, vcodec, pix_fmt);
    return build_args_with(input_path, output_path, o, duration, program, choice, rate, media);
}

}  // namespace torvix
