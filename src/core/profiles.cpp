#include "core/profiles.h"

#include <QFileInfo>
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace torvix {

namespace {

constexpr const char* HEVC_WARNING =
    "⚠ 已选择 H.265（HEVC）：体积更小，但 Windows 自带播放器及部分设备无 HEVC "
    "解码器，可能只有声音没有画面，且编码速度更慢。除非确认播放设备支持，否则建议使用「小体积"
    "（推荐）」。";

constexpr std::array<Preset, 6> PRESET_TABLE{{
    {"high", "高清（体积较大）", "libx264", 23, "medium", "high", nullptr, "",
     "画质优先，体积最大"},
    {"balanced", "均衡（画质更好）", "libx264", 26, "medium", "high", nullptr, "",
     "画质与体积均衡"},
    {"compact", "小体积（推荐）", "libx264", 28, "medium", "high", nullptr, "",
     "推荐档：体积小、全设备可播"},
    {"extreme", "极限压缩（最小体积）", "libx264", 30, "slow", "high", nullptr, "",
     "体积最小，画质有损"},
    {"compat", "老设备兼容", "libx264", 26, "medium", "main", "4.0", "", "老设备兼容，体积中等"},
    {"hevc", "更小体积·需兼容确认（H.265）", "libx265", 30, "medium", nullptr, nullptr,
     HEVC_WARNING, "H.265 更省流量，需确认兼容"},
}};

constexpr std::array<Resolution, 6> RESOLUTION_TABLE{{
    {"Original", "原分辨率", 0, 0},
    {"R1080", "1080p", 1920, 1080},
    {"R720", "720p", 1280, 720},
    {"R480", "480p", 854, 480},
    {"CustomW", "自定义宽度", 0, 0},
    {"CustomH", "自定义高度", 0, 0},
}};

constexpr std::array<Format, 5> FORMAT_TABLE{{
    {"mp4", "mp4（推荐）", ".mp4", 1.02},
    {"mov", "mov", ".mov", 1.02},
    {"mkv", "mkv", ".mkv", 1.01},
    {"webm", "webm", ".webm", 1.02},
    {"avi", "avi", ".avi", 1.01},
}};

constexpr std::array<const char*, 27> VIDEO_EXT_TABLE{
    "dv",  "rm",  "ts",  "3g2", "3gp",  "asf",  "avi",  "dat",  "f4v",
    "flv", "m2v", "m4v", "mkv", "mov",  "mp4",  "mpg",  "mts",  "mxf",
    "ogm", "ogv", "vob", "wmv", "divx", "m2ts", "mpeg", "rmvb", "webm"};

template <typename Row, std::size_t N>
const Row* find_in(const std::array<Row, N>& table, const QString& key) {
    for (const Row& row : table) {
        if (key == QLatin1String(row.key)) {
            return &row;
        }
    }
    return nullptr;
}

}  // namespace

std::span<const Preset> PRESETS() {
    return PRESET_TABLE;
}
std::span<const Resolution> RESOLUTIONS() {
    return RESOLUTION_TABLE;
}
std::span<const Format> FORMATS() {
    return FORMAT_TABLE;
}
std::span<const char* const> VIDEO_EXT() {
    return VIDEO_EXT_TABLE;
}

const Preset* find_preset(const QString& key) {
    return find_in(PRESET_TABLE, key);
}
const Resolution* find_resolution(const QString& key) {
    return find_in(RESOLUTION_TABLE, key);
}
const Format* find_format(const QString& key) {
    return find_in(FORMAT_TABLE, key);
}

const Preset& selected_preset(const Settings& s) {
    const Preset* p = find_preset(settings_text(s, "preset", DEFAULT_PRESET_KEY));
    return p != nullptr ? *p : *find_preset(DEFAULT_PRESET_KEY);
}

bool is_video_file(const QString& file_name) {
    const QString ext = QFileInfo(file_name).suffix().toLower();
    return std::any_of(VIDEO_EXT_TABLE.begin(), VIDEO_EXT_TABLE.end(),
                       [&](const char* e) { return ext == QLatin1String(e); });
}

namespace {

int resolved_crf(const Settings& s, const Preset& p) {
    if (!settings_bool(s, "quality.override_enabled", false)) {
        return p.crf;
    }
    const Settings* crf = settings_find(s, "quality.crf");
    if (crf == nullptr) {
        return p.crf;
    }
    const auto n = to_integer(*crf);
    if (!n || *n < std::numeric_limits<int>::min() || *n > std::numeric_limits<int>::max()) {
        return p.crf;
    }
    return static_cast<int>(*n);
}

}  // namespace

std::pair<int, QString> resolve_crf_codec(const Settings& s) {
    const Preset& p = selected_preset(s);
    const QString codec = (p.codec != nullptr && *p.codec != '\0') ? QString::fromUtf8(p.codec)
                                                                   : QStringLiteral("libx264");
    return {resolved_crf(s, p), codec};
}

VideoParams _resolve_video_params(const Settings& s) {
    const Preset& p = selected_preset(s);
    VideoParams v;
    v.codec = QString::fromUtf8(p.codec);
    v.crf = resolved_crf(s, p);
    v.preset = QString::fromUtf8(p.preset).toLower();
    if (p.profile != nullptr) {
        v.profile = QString::fromUtf8(p.profile);
    }
    if (p.level != nullptr) {
        v.level = QString::fromUtf8(p.level);
    }
    v.warning = QString::fromUtf8(p.warning);
    return v;
}

int _clamp_custom_px(const Settings& v) {
    const auto n = to_integer(v);
    if (!n || *n < CUSTOM_MIN_PX || *n > CUSTOM_MAX_PX) {
        return 0;
    }
    return static_cast<int>(*n);
}

std::pair<int, int> scaled_resolution(int w, int h, const Settings& s) {
    if (!settings_bool(s, "resolution.enabled", false) || w <= 0 || h <= 0) {
        return {w, h};
    }
    const QString key = settings_text(s, "resolution.value", DEFAULT_RESOLUTION_KEY);
    const Settings* custom = settings_find(s, "resolution.custom");
    const int custom_px = custom != nullptr ? _clamp_custom_px(*custom) : 0;
    double scale = 0.0;
    const Resolution* r = find_resolution(key);
    if (r != nullptr && r->w > 0 && r->h > 0) {
        scale = std::min({static_cast<double>(r->w) / w, static_cast<double>(r->h) / h, 1.0});
    } else if (key == QLatin1String("CustomW") && custom_px > 0) {
        scale = static_cast<double>(custom_px) / w;
    } else if (key == QLatin1String("CustomH") && custom_px > 0) {
        scale = static_cast<double>(custom_px) / h;
    } else {
        return {w, h};
    }
    return {even_side(w * scale), even_side(h * scale)};
}

int even_side(double px) {
    return std::max(2, 2 * static_cast<int>(std::nearbyint(px / 2.0)));
}

std::pair<double, double> trim_offsets(const Settings& s) {
    if (!settings_bool(s, "trim.enabled", false)) {
        return {0.0, 0.0};
    }
    double head = settings_number(s, "trim.head_seconds", 0.0);
    double tail = settings_number(s, "trim.tail_seconds", 0.0);
    if (!settings_bool(s, "trim.head_enabled", true)) {
        head = 0.0;
    }
    if (!settings_bool(s, "trim.tail_enabled", true)) {
        tail = 0.0;
    }
    return {std::max(0.0, head), std::max(0.0, tail)};
}

bool is_copy_trim(const Settings& s) {
    if (settings_bool(s, "compress_enabled", true)) {
        return false;
    }
    if (!settings_bool(s, "trim.enabled", false)) {
        return false;
    }
    const auto [head, tail] = trim_offsets(s);
    if (head == 0.0 && tail == 0.0) {
        return false;
    }
    if (settings_bool(s, "resolution.enabled", false)) {
        return false;
    }
    return output_format(s) != QLatin1String("webm");
}

double effective_duration(double duration, const Settings& s) {
    if (!(duration > 0.0)) {
        return 0.0;
    }
    const auto [head, tail] = trim_offsets(s);
    const double cut = head + tail;
    if (cut > 0.0 && cut < duration) {
        return std::max(0.1, duration - head - tail);
    }
    return duration;
}

QString output_format(const Settings& s) {
    const QString key = settings_text(s, "format", DEFAULT_FORMAT).toLower();
    return find_format(key) != nullptr ? key : QString::fromUtf8(DEFAULT_FORMAT);
}

QString output_ext(const Settings& s) {
    return QString::fromUtf8(find_format(output_format(s))->ext);
}

}  // namespace torvix
