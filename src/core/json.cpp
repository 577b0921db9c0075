/*
 * Reads loosely typed JSON values as numbers, returning nothing when a value does not fit. Both
 * converters test for booleans first, then numbers, then text; null, arrays and objects fall
 * through to the end.
 */
#include "core/json.h"

#include <QByteArray>
#include <cmath>
#include <limits>

namespace torvix {

namespace {

std::optional<double> parse_decimal(const std::string& raw) {
    const QByteArray text = QByteArray::fromStdString(raw).trimmed();
    if (text.isEmpty()) {
        return std::nullopt;
    }
    bool ok = false;
    const double v = text.toDouble(&ok);
    if (!ok || !std::isfinite(v)) {
        return std::nullopt;
    }
    return v;
}

}  // namespace

std::optional<double> to_number(const Json& v) {
    if (v.is_boolean()) {
        return v.get<bool>() ? 1.0 : 0.0;
    }
    if (v.is_number()) {
        const double d = v.get<double>();
        if (!std::isfinite(d)) {
            return std::nullopt;
        }
        return d;
    }
    if (v.is_string()) {
        return parse_decimal(v.get<std::string>());
    }
    return std::nullopt;
}

std::optional<long long> to_integer(const Json& v) {
    if (v.is_boolean()) {
        return v.get<bool>() ? 1 : 0;
    }
    if (v.is_number_integer()) {
        // An unsigned value above the signed maximum would turn negative in the conversion below,
        // so it is rejected first.
        if (v.is_number_unsigned() &&
            v.get<unsigned long long>() >
                static_cast<unsigned long long>(std::numeric_limits<long long>::max())) {
            return std::nullopt;
        }
        return v.get<long long>();
    }
    if (v.is_number_float()) {
        const double d = std::trunc(v.get<double>());
        // 2^63 is exactly representable; anything at or beyond it does not fit.
        if (!std::isfinite(d) || d >= 9223372036854775808.0 || d < -9223372036854775808.0) {
            return std::nullopt;
        }
        return static_cast<long long>(d);
    }
    if (v.is_string()) {
        const QByteArray text = QByteArray::fromStdString(v.get<std::string>()).trimmed();
        bool ok = false;
        // Text is stricter than a number: "12.5" gives nothing, although the number 12.5 gives 12.
        const long long n = text.toLongLong(&ok, 10);
        if (!ok) {
            return std::nullopt;
        }
        return n;
    }
    return std::nullopt;
}

}  // namespace torvix
