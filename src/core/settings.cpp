#include "core/settings.h"

#include <QByteArray>
#include <cmath>
#include <limits>

namespace torvix {

const Settings* settings_find(const Settings& s, std::string_view dotted) {
    const Settings* cur = &s;
    while (true) {
        if (!cur->is_object()) {
            return nullptr;
        }
        const auto dot = dotted.find('.');
        const std::string key(dotted.substr(0, dot));
        const auto it = cur->find(key);
        if (it == cur->end()) {
            return nullptr;
        }
        cur = &*it;
        if (dot == std::string_view::npos) {
            return cur;
        }
        dotted.remove_prefix(dot + 1);
    }
}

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

std::optional<double> to_number(const Settings& v) {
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

std::optional<long long> to_integer(const Settings& v) {
    if (v.is_boolean()) {
        return v.get<bool>() ? 1 : 0;
    }
    if (v.is_number_integer()) {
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
        const long long n = text.toLongLong(&ok, 10);
        if (!ok) {
            return std::nullopt;
        }
        return n;
    }
    return std::nullopt;
}

bool settings_bool(const Settings& s, std::string_view dotted, bool fallback) {
    const Settings* v = settings_find(s, dotted);
    if (v == nullptr) {
        return fallback;
    }
    if (v->is_boolean()) {
        return v->get<bool>();
    }
    if (v->is_number()) {
        return v->get<double>() != 0.0;
    }
    return fallback;
}

double settings_number(const Settings& s, std::string_view dotted, double fallback) {
    const Settings* v = settings_find(s, dotted);
    if (v == nullptr) {
        return fallback;
    }
    return to_number(*v).value_or(fallback);
}

QString settings_text(const Settings& s, std::string_view dotted, const QString& fallback) {
    const Settings* v = settings_find(s, dotted);
    if (v == nullptr || !v->is_string()) {
        return fallback;
    }
    return qstr(v->get<std::string>());
}

void settings_set(Settings& s, std::string_view dotted, Settings value) {
    if (!s.is_object()) {
        s = Settings::object();
    }
    Settings* cur = &s;
    while (true) {
        const auto dot = dotted.find('.');
        const std::string key(dotted.substr(0, dot));
        if (dot == std::string_view::npos) {
            (*cur)[key] = std::move(value);
            return;
        }
        Settings& next = (*cur)[key];
        if (!next.is_object()) {
            next = Settings::object();
        }
        cur = &next;
        dotted.remove_prefix(dot + 1);
    }
}

}  // namespace torvix
