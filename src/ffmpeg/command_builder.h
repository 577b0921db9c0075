#pragma once

#include "core/batch_options.h"
#include "core/media_info.h"
#include "ffmpeg/hw_select.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace torvix {

// One encode's ffmpeg command and the hardware choices made for it. The fast cut fills `cmd` only.
struct BuildResult {
    QStringList cmd;  // the full argument vector; the first element is the ffmpeg path
    std::optional<QString> hw;
    std::optional<QString> hwdec;
    bool zerocopy = false;
    bool hwscale = false;
};

// How the video's rate is set. By default the preset's quality (CRF) decides it; an output held to
// a size gets a bit rate instead: two passes for the software encoders (the first writes only the
// statistics, under `passlog`), one capped constant-rate pass for a hardware encoder.
struct RateControl {
    long long video_bps = 0;  // 0: quality-driven
    int pass = 0;             // 0: a single pass; 1 or 2: that pass of two
    QString passlog;          // the statistics files' path prefix (both passes)
    double frames = 0.0;      // the frames to encode: the first pass's progress goes by them
    double seconds = 0.0;     // the kept length: x264's second pass keeps its rate by it
    long long audio_bps = 0;  // the sound's rate; 0: the encode's usual ENCODE_AUDIO_BPS

    bool operator==(const RateControl&) const = default;
};

// The MPEG-4 Part 2 quality scale (2 best, 31 worst) an AVI output gets for a preset's CRF.
int mpeg4_quality(int crf);

// Whether the encode that `choice` makes for these options runs in software and so takes two
// passes at a bit rate (x264, x265, VP9, MPEG-4 Part 2). SVT-AV1 takes one, as a hardware encoder.
bool two_pass_encoder(const BatchOptions& o, const HwChoice& choice);

// The command for one encode: the fast cut (stream copy of the kept part) when the options ask
// for it, else a re-encode. An empty `ffmpeg` is found with find_ffmpeg(); the hardware choice
// probes the encoders on first use. Throws FfmpegError for a missing ffmpeg or an unsupported
// codec. With the source's probe (`media`, its stream list), every stream is mapped by itself as
// plan_streams() says: the picture, every sound track with its language and title, the subtitles
// the container holds, Matroska's attachments, and the chapters, which a cut moves with it.
// Without it ffmpeg picks one picture and one sound.
BuildResult build_args(const QString& input_path, const QString& output_path, const BatchOptions& o,
                       double duration, const QString& ffmpeg = {}, const QString& vcodec = {},
                       const QString& pix_fmt = {}, const RateControl& rate = {},
                       const MediaInfo* media = nullptr);

// The same with the hardware choice already made: pure, starts nothing.
BuildResult build_args_with(const QString& input_path, const QString& output_path,
                            const BatchOptions& o, double duration, const QString& ffmpeg,
                            const HwChoice& choice, const RateControl& rate = {},
                            const MediaInfo* media = nullptr);

// A part of the source: `length` seconds from `start` seconds in.
struct SourceSpan {
    double start = 0.0;
    double length = 0.0;
};

// The re-encode of one span of the source, video only (no sound, subtitle or data stream), with
// exactly the encoder, quality, filters, pixel format, frame timing and container options of the
// batch's encode: what build_args_with() would run, for measuring what that encode makes of the
// span. The span is sought before the input (an accurate seek). Pure, starts nothing; the options'
// cut plays no part, the span says what is encoded. Throws FfmpegError for an unsupported codec.
// With the source's probe (`media`), an HDR picture is kept or tone-mapped as the encode does it
// (in the -vf chain, which a quality comparison applies to the source too).
BuildResult build_sample_args(const QString& input_path, const QString& output_path,
                              const BatchOptions& o, const SourceSpan& span, const QString& ffmpeg,
                              const HwChoice& choice, const MediaInfo* media = nullptr);

// The encode of several spans of the source in one ffmpeg, as one video stream made of them in
// order, each frame of span `i` at its time in the source plus `i * gap` seconds (so each
// packet's time says which span it came from and where: `gap` must be longer than the file). The
// same encoder, quality, filters and pixel format as build_args_with(); each frame keeps its own
// time, whatever the container (a constant rate would fill the gaps with copies). ffmpeg writes no
// file: it lists the encoded packets (framecrc) on its standard output. Each span is sought before
// its input: exactly, or `from_keyframe`, from the keyframe at or before its start (nothing decoded
// that is not encoded; the span's length then counts from there). Pure, starts nothing; throws
// FfmpegError for an unsupported codec. With a `listing_path`, the same ffmpeg also lists the
// source's own video packets (copied, not decoded) into that file. With the source's probe
// (`media`), an HDR source is kept or tone-mapped as the encode does it (hdr_video_args()).
QStringList build_sample_set_args(const QString& input_path, const BatchOptions& o,
                                  const std::vector<SourceSpan>& spans, double gap,
                                  const QString& ffmpeg, const HwChoice& choice,
                                  const QString& listing_path = {}, bool from_keyframe = false,
                                  const MediaInfo* media = nullptr);

// Whether build_audio_redo_args() keeps the sound in step with the picture in the options'
// container. MP4 and MOV (an edit list) and WebM (Opus's pre-skip) drop the encoder's lead-in
// when the sound is decoded again; Matroska's AAC and AVI keep it, so each new encode would add
// its own and the sound would start another 23 ms late (AVI's copy even adds a frame).
bool audio_redo_keeps_timing(const BatchOptions& o);

// Encodes the sound of a finished output again at `audio_bps` (the batch's audio codec) into
// `output_path`; the picture and every other stream are copied as they are, with the metadata
// and chapters. For an output a little over its size: its sound makes the room. Pure, starts
// nothing; an empty `ffmpeg` is found with find_ffmpeg().
QStringList build_audio_redo_args(const QString& encoded_path, const QString& output_path,
                                  const BatchOptions& o, long long audio_bps,
                                  const QString& ffmpeg = {});

// The same command without any subtitle or data stream ("-sn -dn" before the output path), for
// a container that refuses the ones the source carries.
QStringList without_subtitles_and_data(QStringList cmd);

}  // namespace torvix
