#pragma once

#include "core/settings.h"

#include <QString>
#include <optional>
#include <span>
#include <utility>

namespace torvix {

struct Preset {
    const char* key;
    const char* label;
    const char* codec;
    int crf;
    const char* preset;
    const char* profile;  // nullptr: none
    const char* level;    // nullptr: none
    const char* warning;  // "" for none
    const char* approx;
};

struct Resolution {
    const char* key;
    const char* label;
    int w;  // 0: no target box
    int h;
};

struct Format {
    const char* key;
    const char* label;
    const char* ext;
    double mux;
};

// Table order is display order.
std::span<const Preset> PRESETS();
std::span<const Resolution> RESOLUTIONS();
std::span<const Format> FORMATS();
// Accepted input extensions, lower case, without the dot.
std::span<const char* const> VIDEO_EXT();

inline constexpr const char* DEFAULT_PRESET_KEY = "compact";
inline constexpr const char* DEFAULT_RESOLUTION_KEY = "Original";
inline constexpr const char* DEFAULT_FORMAT = "mp4";
inline constexpr int CUSTOM_MIN_PX = 16;
inline constexpr int CUSTOM_MAX_PX = 8192;

// Table look-ups by key; nullptr when the key is unknown.
const Preset* find_preset(const QString& key);
const Resolution* find_resolution(const QString& key);
const Format* find_format(const QString& key);
// The preset the document selects; unknown or unreadable keys give the default preset.
const Preset& selected_preset(const Settings& s);

// Whether a file name has one of the accepted video extensions (case-insensitive).
bool is_video_file(const QString& file_name);

struct VideoParams {
    QString codec;
    int crf = 0;
    QString preset;
    std::optional<QString> profile;
    std::optional<QString> level;
    QString warning;
};

// The CRF after the quality override, and the preset's encoder.
std::pair<int, QString> resolve_crf_codec(const Settings& s);
VideoParams _resolve_video_params(const Settings& s);

// The nearest even picture side, at least 2, ties to the even neighbour (as the encoders'
// even-size arithmetic rounds).
int even_side(double px);

// The custom pixel size when it lies in 16..8192, else 0 (no custom size applies).
int _clamp_custom_px(const Settings& v);

// The picture size the settings produce from a w x h source (both sides even).
std::pair<int, int> scaled_resolution(int w, int h, const Settings& s);

// Head and tail cut in seconds, both at least 0.
std::pair<double, double> trim_offsets(const Settings& s);

// Whether the file is cut by stream copy instead of being re-encoded.
bool is_copy_trim(const Settings& s);

// The duration that survives the cut; a cut that would consume the whole file is not applied.
double effective_duration(double duration, const Settings& s);

// The container in effect ("mp4" for anything unknown) and its extension with the dot.
QString output_format(const Settings& s);
QString output_ext(const Settings& s);

}  // namespace torvix
