#include "core/settings_store.h"

#include "core/app_paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace torvix {

const Settings& default_settings() {
    static const Settings defaults = [] {
        Settings d = Settings::object();
        d["version"] = SETTINGS_VERSION;
        d["compress_enabled"] = true;
        d["preset"] = "compact";
        d["quality"] = {{"override_enabled", false}, {"crf", 28}};
        d["resolution"] = {{"enabled", false}, {"value", "Original"}, {"custom", 1080}};
        d["trim"] = {{"enabled", false},
                     {"head_enabled", true},
                     {"head_seconds", 0.32},
                     {"tail_enabled", true},
                     {"tail_seconds", 0.56}};
        d["mute"] = false;
        d["shutdown"] = {{"enabled", false}, {"countdown_secs", 60}};
        d["gpu_enabled"] = false;
        d["format"] = "mp4";
        d["output_dir"] = {{"enabled", false}, {"path", nullptr}};
        d["keep_structure"] = true;
        d["output_to_source"] = false;
        d["skip_compressed"] = false;
        d["window"] = {{"w", 1180}, {"h", 740}};
        return d;
    }();
    return defaults;
}

Settings _deep_merge(const Settings& defaults, const Settings& user) {
    if (!defaults.is_object()) {
        return user;  // a copy: whatever the user stored, whatever its type
    }
    Settings merged = defaults;
    if (!user.is_object()) {
        return merged;
    }
    for (auto it = user.begin(); it != user.end(); ++it) {
        auto existing = merged.find(it.key());
        if (existing != merged.end()) {
            *existing = _deep_merge(*existing, it.value());
        } else {
            merged[it.key()] = it.value();
        }
    }
    return merged;
}

std::optional<Settings> parse_json_file(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        return std::nullopt;
    }
    // The parser keeps its own stack of open arrays and records, so it reads any depth without
    // recursing; a container opened too deep is dropped there and then, and the file with it.
    bool too_deep = false;
    const Settings::parser_callback_t limit_depth =
        [&too_deep](int depth, Settings::parse_event_t event, Settings&) {
            if ((event == Settings::parse_event_t::object_start ||
                 event == Settings::parse_event_t::array_start) &&
                depth >= SETTINGS_MAX_DEPTH) {
                too_deep = true;
            }
            return !too_deep;
        };
    Settings parsed = Settings::parse(bytes.constBegin(), bytes.constEnd(), limit_depth,
                                      /*allow_exceptions=*/false);
    if (too_deep || parsed.is_discarded()) {
        return std::nullopt;
    }
    return parsed;
}

std::optional<Settings> _read_legacy_settings() {
    if (current_layout() != Layout::Installed) {
        return std::nullopt;
    }
    const QString path = legacy_settings_path();
    if (!QFileInfo(path).isFile()) {
        return std::nullopt;
    }
    return parse_json_file(path);
}

Settings load_settings() {
    if (!QFileInfo(settings_path()).isFile()) {
        if (auto legacy = _read_legacy_settings()) {
            Settings merged = _deep_merge(default_settings(), *legacy);
            save_settings(merged);
            return merged;
        }
        return default_settings();
    }
    if (auto parsed = parse_json_file(settings_path())) {
        return _deep_merge(default_settings(), *parsed);
    }
    return default_settings();
}

bool save_settings(const Settings& s) {
    try {
        const QString path = settings_path();
        if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
            return false;
        }
        // Text that is not valid UTF-8 is written with replacement characters rather than
        // making every later save fail.
        const std::string text =
            s.dump(2, ' ', /*ensure_ascii=*/false, Settings::error_handler_t::replace);
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly)) {
            return false;
        }
        const qint64 size = static_cast<qint64>(text.size());
        if (file.write(text.data(), size) != size) {
            file.cancelWriting();
            return false;
        }
        return file.commit();
    } catch (...) {
        return false;
    }
}

}  // namespace torvix
