/*
 * Reads and writes single values in a nested JSON document by dotted path. The typed readers go
 * through settings_find and turn a missing or unsuitable value into the caller's fallback, so
 * reading never adds a key. settings_set is the one that changes the document, building the
 * records on its way down.
 */
#include "core/settings.h"

namespace torvix {

const Settings* settings_find(const Settings& s, std::string_view dotted) {
    const Settings* cur = &s;
    while (true) {
        if (!cur->is_object()) {
            return nullptr;
        }
        // For "quality.crf" the dot is at 7, so the key is "quality" and 8 characters are dropped
        // below. Without a dot, substr takes the rest as the last key.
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
        // Indexing inserts a null for a missing key, so the record test below covers missing and
        // non-record steps alike.
        Settings& next = (*cur)[key];
        if (!next.is_object()) {
            next = Settings::object();
        }
        cur = &next;
        dotted.remove_prefix(dot + 1);
    }
}

}  // namespace torvix
