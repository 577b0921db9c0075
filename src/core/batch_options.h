#pragma once

#include "core/file_cuts.h"

#include <QString>
#include <optional>
#include <utility>

namespace torvix {

struct Format;
struct Preset;

// The ranges the controls allow. A stored value outside one is limited when it is read, so every
// BatchOptions that leaves the settings store lies inside them.
inline constexpr int CRF_MIN = 18;
inline constexpr int CRF_MAX = 34;
inline constexpr int CUSTOM_MIN_PX = 16;
inline constexpr int CUSTOM_MAX_PX = 8192;
inline constexpr int COUNTDOWN_MIN = 5;
inline constexpr int COUNTDOWN_MAX = 600;
inline constexpr double TARGET_MB_MIN = 0.1;
inline constexpr double TARGET_MB_MAX = 1000000.0;
inline constexpr int TARGET_PERCENT_MIN = 1;
inline constexpr int TARGET_PERCENT_MAX = 100;

// The "分辨率" choices, in the order the list shows them.
enum class ResolutionChoice { Original, R1080, R720, R480, CustomWidth, CustomHeight };

// "✨ AI 智能压缩": off, each output held under a size, or each file's CRF picked to reach a
// picture quality ("智能画质").
enum class SmartMode { Off, TargetSize, TargetQuality };

// The quality "智能画质" aims at: "高", "标准", "省空间".
enum class QualityLevel { High, Standard, Compact };

// How the target size is given: megabytes per file, or a percentage of each source.
enum class TargetUnit { Megabytes, Percent };

// The options that decide what an encode writes: two sets that compare equal give the same
// bytes (after encode_in_effect()). The member initialisers are the defaults of a new
// installation.
struct EncodeOptions {
    bool compress = true;
    QString preset = QStringLiteral("compact");  // a key of PRESETS()
    bool crf_override = false;                   // "画质": the CRF below instead of the preset's
    int crf = 28;
    bool resize = false;  // "分辨率"
    ResolutionChoice resolution = ResolutionChoice::Original;
    int custom_px = 1080;  // the fixed width or height of the custom choices
    bool trim = false;     // "去片头片尾"
    // Nothing is cut until the user gives the lengths: the fields start at 00:00:000.
    bool trim_head = true;
    double head_seconds = 0.0;
    bool trim_tail = true;
    double tail_seconds = 0.0;
    bool mute = false;
    // "保留原音轨": a sound track whose codec the container holds as it is (AAC in MP4, Opus in
    // WebM) is copied untouched instead of encoded again (see plan_streams()).
    bool keep_sound = false;
    bool gpu = false;
    QString format = QStringLiteral("mp4");  // a key of FORMATS(), lower case
    SmartMode smart_mode = SmartMode::Off;
    TargetUnit target_unit = TargetUnit::Megabytes;
    double target_mb = 64.0;  // MB of 1024 x 1024 bytes, as the table shows sizes
    int target_percent = 50;
    QualityLevel quality_level = QualityLevel::Standard;
    // The cuts of the one file these options are applied to, in place of the batch's head and
    // tail (see options_for()); never part of the saved settings.
    std::optional<FileCuts> own_cuts;

    bool operator==(const EncodeOptions&) const = default;
};

// The encode options with the values of a choice that is switched off put back to their
// defaults (the CRF without its override, the size without resizing, the cut lengths without
// the cut, the target outside its mode): they do not reach the encode, so they do not tell two
// encodes apart. The estimate cache keys on this.
EncodeOptions encode_in_effect(const EncodeOptions& e);

// Every option of a batch, as the settings column shows it: the encode's own options, and what
// happens around the encode (where the outputs go, what is taken in, the shutdown). The member
// initialisers are the defaults of a new installation; the settings store is the only code that
// reads or writes them as JSON.
struct BatchOptions {
    EncodeOptions encode;
    bool shutdown = false;
    int countdown_secs = 60;
    std::optional<QString> output_dir;  // nothing: the desktop
    bool keep_structure = true;
    bool output_to_source = false;
    bool skip_compressed = true;  // the intake leaves out this program's outputs beside sources
    bool keep_source_if_larger = false;  // "输出更大时保留原文件": such an output is deleted

    bool operator==(const BatchOptions&) const = default;
};

// ---- rules derived from the options, each written once ----

// What a start does with the files: re-encode them, cut them by stream copy, or nothing at all
// (compression off and no fast cut possible).
enum class RunMode { Encode, FastCut, Nothing };
RunMode run_mode(const BatchOptions& o);

// The preset in effect.
const Preset& selected_preset(const BatchOptions& o);

// The encoder settings of a software encode: the preset's encoder and speed, and the CRF after
// the "画质" override.
struct VideoParams {
    QString codec;
    int crf = 0;
    QString preset;
    std::optional<QString> profile;
    std::optional<QString> level;
    bool needs_player_check = false;  // the preset's codec deserves a warning
};
VideoParams video_params(const BatchOptions& o);

// The video encoder that actually runs in software: MPEG-4 Part 2 for AVI, VP9 for WebM unless
// the preset is AV1, else the preset's.
QString effective_video_codec(const BatchOptions& o);

// How the picture is sized: unchanged, its short side brought down to 1080/720/480 (upright or
// wide alike), or a fixed width or height; the other side follows the proportions.
struct PictureRule {
    enum class Kind { Keep, ShortSide, Width, Height };
    Kind kind = Kind::Keep;
    int px = 0;  // the short side, the width or the height
};
PictureRule picture_rule(const BatchOptions& o);

// The nearest even picture side, at least 2, ties to the even neighbour (as the encoders'
// even-size arithmetic rounds).
int even_side(double px);

// Whether the encoder needs even picture sides (x264 and x265 in 4:2:0 do; VP9 does not; AV1
// gets them for the hardware decoders).
bool even_sides(const BatchOptions& o);

// The side that keeps the proportions when the other side of a w x h picture becomes `fixed`:
// fixed * along / across to the nearest even number, halves up, at least 2 — exactly what
// ffmpeg's scale filter makes of "-2" (an integer rescale, rounding to nearest).
int proportional_even_side(int fixed, int along, int across);

// The picture size the options produce from a w x h source, as displayed (a rotated phone clip
// upright). A short side keeps the proportions and never enlarges: the shorter side takes it,
// the longer follows (720p: 1280x720 wide, 720x1280 upright); a picture whose short side is
// already at most that keeps its size, truncated to even sides. A fixed width or height follows the
// proportions and may enlarge. This is the size the command builder's filters produce, to the
// pixel.
std::pair<int, int> scaled_resolution(int w, int h, const BatchOptions& o);

// The batch's head and tail cut in seconds, both at least 0; zero when "去片头片尾" is off. A
// file's own cuts are not included: kept_spans() gives what a file keeps.
std::pair<double, double> trim_offsets(const BatchOptions& o);

// The length that survives the cut of a file of `duration` seconds (the total of kept_spans()):
// nothing when nothing is cut, the duration is unknown, or the cut would consume the whole file
// (then it is not applied).
std::optional<double> trimmed_length(const BatchOptions& o, double duration);

// The duration after the cut (the whole duration when no cut applies; 0 when unknown).
double effective_duration(double duration, const BatchOptions& o);

// The container in effect.
const Format& selected_format(const BatchOptions& o);

// The extension of the chosen container, with the dot.
QString output_ext(const BatchOptions& o);

}  // namespace torvix
