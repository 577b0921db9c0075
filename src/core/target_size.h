#pragma once

#include "core/batch_options.h"
#include "core/failure.h"
#include "core/sound_rate.h"

#include <QString>
#include <optional>

namespace torvix {

// The "目标体积" mode: each output held under a size, the video's bit rate worked out from it.

inline constexpr long long TARGET_MB_BYTES = 1024LL * 1024LL;
// Below this many bits per pixel per frame at the output size the picture turns to mush.
inline constexpr double TARGET_MIN_BPP = 0.01;
// Part of the target kept free against the encoder's rate control missing its aim. Small: an
// output that lands a little over is brought under by its sound (yielded_audio_bps()), cheaply,
// and one that lands more than TARGET_CLOSE_ENOUGH under costs a whole redo.
inline constexpr double TARGET_SAFETY_MARGIN = 0.01;
// Further second passes at a lower rate when an output still came out over its target.
inline constexpr int TARGET_MAX_REDOS = 2;
// An output this far under its target or closer is kept; one further under has its second pass
// redone once at a higher rate (an encoder that spends less than asked, on a plain or short clip).
inline constexpr double TARGET_CLOSE_ENOUGH = 0.03;
// The lowest audio bit rate an output's sound is encoded again at to make room under its target
// (AAC and Opus stay clean there); an output that needs more goes back to its picture.
inline constexpr long long TARGET_MIN_AUDIO_BPS = 96000;
// A target too small for the sound at ENCODE_AUDIO_BPS plans it at a lower rate, down to this
// (speech stays understandable), before the file is refused.
inline constexpr long long TARGET_LOWEST_AUDIO_BPS = 32000;

// Whether a start holds the outputs to a size: the mode is on and the files are re-encoded (a
// fast cut copies the streams and cannot aim at a size).
bool target_size_applies(const BatchOptions& o);

// The target in bytes for a source of `source_size` bytes (the percentage of it, or the fixed
// size), never above the source's own size when that is known; nothing when the mode does not
// apply or a percentage has no source size to go by.
std::optional<long long> target_bytes(const BatchOptions& o, long long source_size);

// Whether a source is already within a fixed target ("目标体积" in MB): its output gets the
// preset's own encode, which is smaller, instead of a near-copy of it aimed at its own size.
bool source_under_target(const BatchOptions& o, long long source_size);

// The container's own bookkeeping of an encode, in bytes: its head, and an index entry per frame
// and per packet of each of `audio_tracks` sound tracks (none when `audio` is false).
long long container_overhead_bytes(double seconds, double fps, bool audio, int audio_tracks = 1);

// The plan for one file: the video bit rate that lands under the target, or why no rate can.
struct TargetPlan {
    long long target = 0;       // bytes the output must not exceed
    long long video_bps = 0;    // the video bit rate to ask for
    long long audio_bps = 0;    // each sound track's rate (0 without sound)
    int audio_tracks = 0;       // the sound tracks the output carries, each at that rate
    long long audio_bytes = 0;  // all of them over the kept length
    long long overhead_bytes = 0;
    double seconds = 0.0;            // the kept length
    double fps = 0.0;                // the frame rate reckoned with (a usual one when unknown)
    std::optional<Failure> refusal;  // why the file cannot be held to it
    // The source is within the target already: encoded by the preset (the rest of the plan
    // holds an output of the preset that came out over the target to it).
    bool source_under = false;
};

struct TargetSource {
    long long size = 0;  // bytes
    double duration = 0.0;
    int width = 0;  // the picture as displayed; 0 when unknown
    int height = 0;
    double fps = 0.0;  // 0 when unknown
    bool has_audio = true;
    int sound_tracks = 1;  // every one is encoded at the planned rate
};

// Budget = target - audio over the kept length - container overhead - `margin` of the target,
// spread over the kept length. The sound is planned at ENCODE_AUDIO_BPS; when that alone takes
// the target, at the highest of a few lower rates down to TARGET_LOWEST_AUDIO_BPS that leaves the
// picture enough. Refused when the audio alone takes the target even there, or when the picture
// at the output size would get fewer than TARGET_MIN_BPP bits per pixel per frame.
TargetPlan plan_target(const BatchOptions& o, const TargetSource& src,
                       double margin = TARGET_SAFETY_MARGIN);

// One finished second pass: the video rate it asked for and the bytes it wrote.
struct PassTry {
    long long video_bps = 0;
    long long size = 0;
};

// The video rate for another second pass after the output of `last` came out over the target:
// the video share scaled down by what it overshot, with the margin once more. With the try
// before it (at a higher rate) the rate is aimed along the line through the two, since a short or
// plain clip does not shrink in proportion; a try that did not shrink at all halves the rate.
// Every redo lowers the rate by at least 2 % and at most by half.
long long lowered_video_bps(const TargetPlan& plan, const PassTry& last,
                            const std::optional<PassTry>& before = std::nullopt,
                            double margin = TARGET_SAFETY_MARGIN);

// Whether an output of `size` bytes is more than TARGET_CLOSE_ENOUGH under the plan's target.
bool well_under_target(const TargetPlan& plan, long long size);

// The video rate for one more second pass after the output of `last` came out well under the
// target: the video share scaled up by what it fell short, aimed at the target less the margin.
// Raises the rate by at least 2 % and at most doubles it.
long long raised_video_bps(const TargetPlan& plan, const PassTry& last,
                           double margin = TARGET_SAFETY_MARGIN);

// One encode of an output's sound: the audio bit rate it asked for and the output's size with it.
struct AudioTry {
    long long audio_bps = 0;
    long long size = 0;
};

// The audio bit rate that takes an output over the target down to the target less half the
// margin (never past the target) by its sound alone, the picture as it is, or, when the sound
// cannot give that much, down to the target itself. After the encode's own sound (`before`
// empty) the sound is reckoned to give up what its rate gives up, less a little (an encoder lands
// a percent or two under a high rate and on a low one); with a try before, along the line through
// the two. Nothing when the plan has no sound, the sound did not shrink, or the rate would fall
// under TARGET_MIN_AUDIO_BPS. Whole kb/s, rounded down.
std::optional<long long> yielded_audio_bps(const TargetPlan& plan, const AudioTry& last,
                                           const std::optional<AudioTry>& before = std::nullopt,
                                           double margin = TARGET_SAFETY_MARGIN);

}  // namespace torvix
