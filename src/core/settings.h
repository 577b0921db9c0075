#pragma once

#include <nlohmann/json.hpp>

#include <QString>
#include <optional>
#include <string_view>

namespace torvix {

// The settings document: one nested record whose key order survives a load and a save.
using Settings = nlohmann::ordered_json;

// Tolerant readers. Every consumer of the document goes through these, so "missing, null or
// of the wrong type gives the fallback" lives in one place. Keys are dotted paths
// ("quality.crf" is the key "crf" inside the record under "quality").

// The value at a dotted key, or nullptr when any step is missing or not a record.
const Settings* settings_find(const Settings& s, std::string_view dotted);

// A JSON value as a finite number: numbers as they are, booleans as 1 or 0, numeric text parsed
// (surrounding blanks allowed). Anything else, NaN and infinities give nothing.
std::optional<double> to_number(const Settings& v);

// A JSON value as an integer: numbers truncated toward zero, booleans as 1 or 0, text only when
// it is a whole number. Values beyond the range of a 64-bit integer give nothing.
std::optional<long long> to_integer(const Settings& v);

// A boolean key: true or false as stored; a number reads as "not zero"; anything else the fallback.
bool settings_bool(const Settings& s, std::string_view dotted, bool fallback);

// A number key through to_number, else the fallback.
double settings_number(const Settings& s, std::string_view dotted, double fallback);

// A text key: the string as stored, else the fallback (null, numbers and records included).
QString settings_text(const Settings& s, std::string_view dotted, const QString& fallback);

// Writes a value at a dotted key, creating (or replacing non-record) intermediate records.
void settings_set(Settings& s, std::string_view dotted, Settings value);

// UTF-8 helpers at the JSON boundary.
inline QString qstr(const std::string& utf8) {
    return QString::fromStdString(utf8);
}
inline std::string u8(const QString& text) {
    return text.toStdString();
}

}  // namespace torvix
