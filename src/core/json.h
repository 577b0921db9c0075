#pragma once

#include <nlohmann/json.hpp>

#include <QString>
#include <optional>
#include <string>
#include <type_traits>

namespace torvix {

// A JSON value whose records keep their key order through a load and a save. The records the
// program writes (tasks, media info, reports) and the settings document are all of this type.
using Json = nlohmann::ordered_json;

// A JSON value as a finite number: numbers as they are, booleans as 1 or 0, numeric text parsed
// (surrounding blanks allowed). Anything else, NaN and infinities give nothing.
std::optional<double> to_number(const Json& v);

// A JSON value as an integer: numbers truncated toward zero, booleans as 1 or 0, text only when
// it is a whole number. Values beyond the range of a 64-bit integer give nothing.
std::optional<long long> to_integer(const Json& v);

// UTF-8 helpers at the JSON boundary.
inline QString qstr(const std::string& utf8) {
    return QString::fromStdString(utf8);
}
inline std::string u8(const QString& text) {
    return text.toStdString();
}

// Reads `key` of a record into `into` when it holds a number (text and other types leave `into`
// as it was, so a field missing from an older file keeps its default).
template <class T>
void read_number(const Json& j, const char* key, T& into) {
    if (const auto it = j.find(key); it != j.end() && it->is_number()) {
        if constexpr (std::is_floating_point_v<T>) {
            into = to_number(*it).value_or(into);
        } else {
            into = static_cast<T>(to_integer(*it).value_or(into));
        }
    }
}

// Reads `key` of a record into `into` when it holds text.
inline void read_text(const Json& j, const char* key, QString& into) {
    if (const auto it = j.find(key); it != j.end() && it->is_string()) {
        into = qstr(it->get<std::string>());
    }
}

}  // namespace torvix
