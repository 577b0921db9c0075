#pragma once

#include <nlohmann/json.hpp>

#include <QString>
#include <optional>
#include <string>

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

}  // namespace torvix
