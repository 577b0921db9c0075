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
    {"high", QT_TRANSLATE_NOOP("Profiles", "高清（体积较大）"), "libx264", 23, "medium", "high",
     nullptr, "", QT_TRANSLATE_NOOP("Profiles", "画质优先，体积最大")},
    {"balanced", QT_TRANSLATE_NOOP("Profiles", "均衡（画质更好）"), "libx264", 26, "medium", "high",
     nullptr, "", QT_TRANSLATE_NOOP("Profiles", "画质与体积均衡")},
    {"compact", QT_TRANSLATE_NOOP("Profiles", "小体积（推荐）"), "libx264", 28, "medium", "high",
     nullptr, "", QT_TRANSLATE_NOOP("Profiles", "推荐档：体积小、全设备可播")},
    {"extreme", QT_TRANSLATE_NOOP("Profiles", "极限压缩（最小体积）"), "libx264", 30, "slow",
     "high", nullptr, "", QT_TRANSLATE_NOOP("Profiles", "体积最小，画质有损")},
    {"compat", QT_TRANSLATE_NOOP("Profiles", "老设备兼容"), "libx264", 26, "medium", "main", "4.0",
     "", QT_TRANSLATE_NOOP("Profiles", "老设备兼容，体积中等")},
    {"hevc", QT_TRANSLATE_NOOP("Profiles", "更小体积·需兼容确认（H.265）"), "libx265", 30, "medium",
     nullptr, nullptr, HEVC_WARNING, QT_TRANSLATE_NOOP("Profiles", "H.265 更省流量，需确认兼容")},
}};

constexpr std::array<Resolution, 6> RESOLUTION_TABLE{{
    {ResolutionChoice::Original, "Original", QT_TRANSLATE_NOOP("Profiles", "原分辨率"), 0, 0},
    {ResolutionChoice::R1080, "R1080", "1080p", 1920, 1080},
    {ResolutionChoice::R720, "R720", "720p", 1280, 720},
    {ResolutionChoice::R480, "R480", "480p", 854, 480},
    {ResolutionChoice::CustomWidth, "CustomW", QT_TRANSLATE_NOOP("Profiles", "自定义宽度"), 0, 0},
    {ResolutionChoice::CustomHeight, "CustomH", QT_TRANSLATE_NOOP("Profiles", "自定义高度"), 0, 0},
}};

constexpr std::array<Format, 5> FORMAT_TABLE{{
    {"mp4", QT_TRANSLATE_NOOP("Profiles", "mp4（推荐）"), ".mp4", 1.02},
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
QStringList video_name_patterns() {
    QStringList out;
    out.reserve(static_cast<qsizetype>(VIDEO_EXT_TABLE.size()));
    for (const char* ext : VIDEO_EXT_TABLE) {
        out << QStringLiteral("*.") + QLatin1String(ext);
    }
    return out;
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

const Resolution& resolution_entry(ResolutionChoice choice) {
    for (const Resolution& row : RESOLUTION_TABLE) {
        if (row.choice == choice) {
            return row;
        }
    }
    return RESOLUTION_TABLE.front();
}

ResolutionChoice resolution_choice(const QString& key) {
    const Resolution* r = find_resolution(key);
    return r != nullptr ? r->choice : BatchOptions{}.encode.resolution;
}

bool is_video_file(const QString& file_name) {
    const QString ext = QFileInfo(file_name).suffix().toLower();
    return std::any_of(VIDEO_EXT_TABLE.begin(), VIDEO_EXT_TABLE.end(),
                       [&](const char* e) { return ext == QLatin1String(e); });
}

}  // namespace torvix
