/*
 * Holds the fixed tables of presets, picture sizes, containers and input extensions, and answers
 * look-ups on them. Callers get spans, pointers or references into constexpr arrays, which stay
 * valid for the whole run and must not be freed. The look-ups by key share one linear search and
 * give nullptr for an unknown key, while the two that deal in resolution choices fall back to a
 * usable value.
 */
#include "core/profiles.h"

#include <QFileInfo>
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace torvix {

namespace {

// The words of every row are made in table/label_text.cpp, from its key.
constexpr std::array<Preset, 7> PRESET_TABLE{{
    {"high", "libx264", 23, "medium", "high", nullptr, false},
    {"balanced", "libx264", 26, "medium", "high", nullptr, false},
    {"compact", "libx264", 28, "medium", "high", nullptr, false},
    {"extreme", "libx264", 30, "slow", "high", nullptr, false},
    {"compat", "libx264", 26, "medium", "main", "4.0", false},
    {"hevc", "libx265", 30, "medium", nullptr, nullptr, true},
    // SVT-AV1's speed preset 8: see the README's "The AV1 preset" for the measured choice.
    {"av1", "libsvtav1", 28, "8", nullptr, nullptr, true},
}};

// Original stays first because resolution_entry falls back to the front row.
constexpr std::array<Resolution, 6> RESOLUTION_TABLE{{
    {ResolutionChoice::Original, "Original", 0, 0},
    {ResolutionChoice::R1080, "R1080", 1920, 1080},
    {ResolutionChoice::R720, "R720", 1280, 720},
    {ResolutionChoice::R480, "R480", 854, 480},
    {ResolutionChoice::CustomWidth, "CustomW", 0, 0},
    {ResolutionChoice::CustomHeight, "CustomH", 0, 0},
}};

constexpr std::array<Format, 5> FORMAT_TABLE{{
    {"mp4", ".mp4", 1.02},
    {"mov", ".mov", 1.02},
    {"mkv", ".mkv", 1.01},
    {"webm", ".webm", 1.02},
    {"avi", ".avi", 1.01},
}};

// Lower case matters: is_video_file lowers only the file's suffix, not these entries.
constexpr std::array<const char*, 27> VIDEO_EXT_TABLE{
    "dv",  "rm",  "ts",  "3g2", "3gp",  "asf",  "avi",  "dat",  "f4v",
    "flv", "m2v", "m4v", "mkv", "mov",  "mp4",  "mpg",  "mts",  "mxf",
    "ogm", "ogv", "vob", "wmv", "divx", "m2ts", "mpeg", "rmvb", "webm"};

// The comparison is exact, so "MP4" finds nothing where "mp4" does; read_options lower-cases the
// stored format for that reason.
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
    // Reached only by a value that has no row, such as an enum member added without one.
    return RESOLUTION_TABLE.front();
}

ResolutionChoice resolution_choice(const QString& key) {
    const Resolution* r = find_resolution(key);
    // Taking the default from a fresh BatchOptions keeps it defined in one place.
    return r != nullptr ? r->choice : BatchOptions{}.encode.resolution;
}

bool is_video_file(const QString& file_name) {
    // Only the text after the last dot counts: "a.b.MP4" gives "mp4", and a name without a dot
    // matches nothing.
    const QString ext = QFileInfo(file_name).suffix().toLower();
    return std::any_of(VIDEO_EXT_TABLE.begin(), VIDEO_EXT_TABLE.end(),
                       [&](const char* e) { return ext == QLatin1String(e); });
}

}  // namespace torvix
