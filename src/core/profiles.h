#pragma once

#include "core/batch_options.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <span>
#include <utility>

namespace torvix {

struct Preset {
    const char* key;
    const char* codec;
    int crf;
    const char* preset;
    const char* profile;  // nullptr: none
    const char* level;    // nullptr: none
    // Players without this codec (Windows' own among them) show no picture: choosing the
    // preset deserves a warning.
    bool needs_player_check;
};

struct Resolution {
    ResolutionChoice choice;
    const char* key;
    int w;  // the landscape frame (0: none); its height h is the short side of every picture
    int h;
};

struct Format {
    const char* key;
    const char* ext;
    double mux;
};

// Table order is display order.
std::span<const Preset> PRESETS();
std::span<const Resolution> RESOLUTIONS();
std::span<const Format> FORMATS();
// Accepted input extensions, lower case, without the dot. The one list behind intake, drops and
// the add-files dialog.
std::span<const char* const> VIDEO_EXT();
// The accepted extensions as file-name patterns ("*.mp4"), in the order of VIDEO_EXT().
QStringList video_name_patterns();

// Table look-ups by key; nullptr when the key is unknown.
const Preset* find_preset(const QString& key);
const Resolution* find_resolution(const QString& key);
const Format* find_format(const QString& key);
// The table row of a resolution choice.
const Resolution& resolution_entry(ResolutionChoice choice);
// The choice a key names; an unknown key gives the default choice.
ResolutionChoice resolution_choice(const QString& key);

// Whether a file name has one of the accepted video extensions (case-insensitive).
bool is_video_file(const QString& file_name);

}  // namespace torvix
