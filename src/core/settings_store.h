#pragma once

#include "core/settings.h"

#include <optional>

namespace torvix {

// Schema version written into every document.
inline constexpr int SETTINGS_VERSION = 2;

// A settings document nested deeper than this (arrays and records inside one another) is treated
// as unreadable, like any other corrupt file. The real document is two records deep; the merge,
// comparisons and the save all recurse once per level, so a deeper file would cost time, memory
// and in the end the stack.
inline constexpr int SETTINGS_MAX_DEPTH = 64;

// Every key with its default, in the order the file lists them.
const Settings& default_settings();

// Recursive merge of the user's values over the defaults. Records merge key by key (keys unknown
// to the defaults survive, after the default keys); a non-record user value never replaces a
// record default; elsewhere the user's value wins whatever its type. Shares nothing with inputs.
Settings _deep_merge(const Settings& defaults, const Settings& user);

// The settings file of versions up to 2.6.11 (beside the executable), parsed; nothing when it is
// missing or unreadable, and always nothing in a development run. The file is never changed.
std::optional<Settings> _read_legacy_settings();

// The settings document: the defaults merged with settings.json, migrating the legacy file once
// when settings.json does not exist yet. Never fails; anything unreadable gives the defaults.
Settings load_settings();

// Writes the document to settings.json (UTF-8, two-space indentation, non-ASCII unescaped, key
// order kept) through a temporary file and an atomic rename, so an interrupted save leaves the
// previous file whole. Returns false on any failure; never throws.
bool save_settings(const Settings& s);

// Parses JSON text (UTF-8); nothing on any error, and nothing for a document nested deeper than
// SETTINGS_MAX_DEPTH. Shared by the readers above.
std::optional<Settings> parse_json_file(const QString& path);

}  // namespace torvix
