#pragma once

#include "core/json.h"

#include <QString>
#include <optional>
#include <string_view>

namespace torvix {

// The settings document: one nested record whose key order survives a load and a save.
using Settings = Json;

// Tolerant readers of the settings document, used by the settings store alone, so "missing, null or
// of the wrong type gives the fallback" lives in one place. Keys are dotted paths
// ("quality.crf" is the key "crf" inside the record under "quality").

// The value at a dotted key, or nullptr when any step is missing or not a record.
const Settings* settings_find(const Settings& s, std::string_view dotted);

// A boolean key: true or false as stored; a number reads as "not zero"; anything else the fallback.
bool settings_bool(const Settings& s, std::string_view dotted, bool fallback);

// A number key through to_number, else the fallback.
double settings_number(const Settings& s, std::string_view dotted, double fallback);

// A text key: the string as stored, else the fallback (null, numbers and records included).
QString settings_text(const Settings& s, std::string_view dotted, const QString& fallback);

// Writes a value at a dotted key, creating (or replacing non-record) intermediate records.
void settings_set(Settings& s, std::string_view dotted, Settings value);

}  // namespace torvix
