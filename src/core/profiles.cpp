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

constexpr const char* AV1_WARNING =
    "⚠ 已选择 AV1：同等画质下体积最小，但只有较新的设备能播放（Windows 10/11 需"
    "「AV1 Video Extension」、2020 年后的手机和电脑、新版浏览器），老电脑和电视可能无法播放，"
    "且编码较慢。只能输出 mp4 / mkv / webm。";

constexpr std::array<Preset, 7> PRESET_TABLE{{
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
    // SVT-AV1's speed preset 8: see the README's "AV1" for the measured choice.
    {"av1", "AV1（新设备，最小体积）", "libsvtav1", 28, "8", nullptr, nullptr, AV1_WARNING,
     "AV1 同等画质体积最小，需新设备"},
}};

constexpr std::array<Resolution, 6> RESOLUTION_TABLE{{
    {ResolutionChoice::Original, "Original", "原分辨率", 0, 0},
    {ResolutionChoice::R1080, "R1080", "1080p", 1920, 1080},
    {ResolutionChoice::R720, "R720", "720p", 1280, 720},
    {ResolutionChoice::R480, "R480", "480p", 854, 480},
    {ResolutionChoice::CustomWidth, "CustomW", "自定义宽度", 0, 0},
    {ResolutionChoice::CustomHeight, "CustomH", "自定义高度", 0, 0},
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
