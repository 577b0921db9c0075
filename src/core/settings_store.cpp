#include "core/settings_store.h"

#include "core/app_paths.h"
#include "core/log_category.h"
#include "core/own_file.h"
#include "core/profiles.h"
#include "core/quality_target.h"
#include "core/timecode.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QUtf8StringView>
#include <algorithm>
#include <cmath>

namespace torvix {

namespace {

const char* resolution_key(ResolutionChoice choice) {
    return resolution_entry(choice).key;
}

// The smart modes as the document names them; an unknown name (a later mode this build does not
// know) reads as off.
const char* smart_mode_key(SmartMode mode) {
    switch (mode) {
        case SmartMode::TargetSize:
            return "target_size";
        case SmartMode::TargetQuality:
            return "target_quality";
        case SmartMode::Off:
            break;
    }
    return "off";
}

SmartMode smart_mode_of(const QString& key) {
    if (key == u"target_size") {
        return SmartMode::TargetSize;
    }
    return key == u"target_quality" ? SmartMode::TargetQuality : SmartMode::Off;
}

Settings output_dir_record(const std::optional<QString>& dir) {
    return dir ? Settings{{"enabled", true}, {"path", u8(*dir)}}
               : Settings{{"enabled", false}, {"path", nullptr}};
}

// Every key in the order a new file lists them. `every_key` off leaves the keys the controls do
// not normalise (the output folder, the skip switch) alone unless their value changes.
void write_keys(Settings& doc, const BatchOptions& o, bool every_key) {
    const BatchOptions stored = every_key ? BatchOptions{} : read_options(doc);
    settings_set(doc, "compress_enabled", o.compress);
    settings_set(doc, "preset", u8(o.preset));
    settings_set(doc, "quality.override_enabled", o.crf_override);
    settings_set(doc, "quality.crf", o.crf);
    settings_set(doc, "resolution.enabled", o.resize);
    settings_set(doc, "resolution.value", resolution_key(o.resolution));
    settings_set(doc, "resolution.custom", o.custom_px);
    settings_set(doc, "trim.enabled", o.trim);
    settings_set(doc, "trim.head_enabled", o.trim_head);
    settings_set(doc, "trim.head_seconds", o.head_seconds);
    settings_set(doc, "trim.tail_enabled", o.trim_tail);
    settings_set(doc, "trim.tail_seconds", o.tail_seconds);
    settings_set(doc, "mute", o.mute);
    settings_set(doc, "keep_sound", o.keep_sound);
    settings_set(doc, "shutdown.enabled", o.shutdown);
    settings_set(doc, "shutdown.countdown_secs", o.countdown_secs);
    settings_set(doc, "gpu_enabled", o.gpu);
    settings_set(doc, "format", u8(o.format));
    if (every_key || stored.output_dir != o.output_dir) {
        settings_set(doc, "output_dir", output_dir_record(o.output_dir));
    }
    settings_set(doc, "keep_structure", o.keep_structure);
    settings_set(doc, "output_to_source", o.output_to_source);
    settings_set(doc, "skip_compressed", o.skip_compressed);
    settings_set(doc, "keep_source_if_larger", o.keep_source_if_larger);
    settings_set(doc, "smart.mode", smart_mode_key(o.smart_mode));
    settings_set(doc, "smart.target_unit", o.target_unit == TargetUnit::Percent ? "percent" : "mb");
    settings_set(doc, "smart.target_mb", o.target_mb);
    settings_set(doc, "smart.target_percent", o.target_percent);
    settings_set(doc, "smart.quality_level", u8(quality_level_name(o.quality_level)));
}

// A numeric entry as its control shows it: a number (or numeric text) limited to the control's
// range; missing, zero, null or unreadable gives the fallback.
int number_or(const Settings& doc, std::string_view key, int fallback, int lo, int hi) {
    const Settings* v = settings_find(doc, key);
    const std::optional<double> n = v != nullptr ? to_number(*v) : std::nullopt;
    if (!n || *n == 0) {
        return fallback;
    }
    return static_cast<int>(std::clamp(*n, static_cast<double>(lo), static_cast<double>(hi)));
}

// A window side: a missing, zero or unreadable value gives the default.
int window_side(const Settings& doc, std::string_view key, int fallback) {
    const Settings* v = settings_find(doc, key);
    if (v == nullptr) {
        return fallback;
    }
    const auto n = to_integer(*v);
    if (!n || *n == 0 || *n > 100000 || *n < -100000) {
        return fallback;
    }
    return static_cast<int>(*n);
}

}  // namespace

const Settings& default_settings() {
    static const Settings defaults = [] {
        Settings d = Settings::object();
        d["version"] = SETTINGS_VERSION;
        write_keys(d, BatchOptions{}, /*every_key=*/true);
        const WindowSize window;
        d["window"] = {{"w", window.w}, {"h", window.h}};
        return d;
    }();
    return defaults;
}

BatchOptions read_options(const Settings& doc) {
    const BatchOptions d;
    BatchOptions o;
    o.compress = settings_bool(doc, "compress_enabled", d.compress);
    o.preset = settings_text(doc, "preset", d.preset);
    if (find_preset(o.preset) == nullptr) {
        o.preset = d.preset;
    }
    o.crf_override = settings_bool(doc, "quality.override_enabled", d.crf_override);
    o.crf = number_or(doc, "quality.crf", d.crf, CRF_MIN, CRF_MAX);
    o.resize = settings_bool(doc, "resolution.enabled", d.resize);
    o.resolution = resolution_choice(settings_text(doc, "resolution.value", QString()));
    o.custom_px = number_or(doc, "resolution.custom", d.custom_px, CUSTOM_MIN_PX, CUSTOM_MAX_PX);
    o.trim = settings_bool(doc, "trim.enabled", d.trim);
    o.trim_head = settings_bool(doc, "trim.head_enabled", d.trim_head);
    o.trim_tail = settings_bool(doc, "trim.tail_enabled", d.trim_tail);
    o.head_seconds = normalised_timecode(settings_number(doc, "trim.head_seconds", 0.0));
    o.tail_seconds = normalised_timecode(settings_number(doc, "trim.tail_seconds", 0.0));
    o.mute = settings_bool(doc, "mute", d.mute);
    o.keep_sound = settings_bool(doc, "keep_sound", d.keep_sound);
    o.gpu = settings_bool(doc, "gpu_enabled", d.gpu);
    o.shutdown = settings_bool(doc, "shutdown.enabled", d.shutdown);
    o.countdown_secs =
        number_or(doc, "shutdown.countdown_secs", d.countdown_secs, COUNTDOWN_MIN, COUNTDOWN_MAX);
    o.format = settings_text(doc, "format", d.format).toLower();
    if (find_format(o.format) == nullptr) {
        o.format = d.format;
    }
    if (settings_bool(doc, "output_dir.enabled", false)) {
        const QString path = settings_text(doc, "output_dir.path", QString());
        if (!path.isEmpty()) {
            o.output_dir = path;
        }
    }
    o.keep_structure = settings_bool(doc, "keep_structure", d.keep_structure);
    o.output_to_source = settings_bool(doc, "output_to_source", d.output_to_source);
    o.skip_compressed = settings_bool(doc, "skip_compressed", d.skip_compressed);
    o.keep_source_if_larger = settings_bool(doc, "keep_source_if_larger", d.keep_source_if_larger);
    o.smart_mode = smart_mode_of(settings_text(doc, "smart.mode", QString()));
    o.target_unit = settings_text(doc, "smart.target_unit", QString()) == u"percent"
                        ? TargetUnit::Percent
                        : TargetUnit::Megabytes;
    const double mb = settings_number(doc, "smart.target_mb", d.target_mb);
    o.target_mb =
        std::isfinite(mb) && mb > 0 ? std::clamp(mb, TARGET_MB_MIN, TARGET_MB_MAX) : d.target_mb;
    o.target_percent = number_or(doc, "smart.target_percent", d.target_percent, TARGET_PERCENT_MIN,
                                 TARGET_PERCENT_MAX);
    o.quality_level = quality_level_of(settings_text(doc, "smart.quality_level", QString()));
    return o;
}

void write_options(Settings& doc, const BatchOptions& o) {
    write_keys(doc, o, /*every_key=*/false);
}

WindowSize read_window_size(const Settings& doc) {
    const WindowSize d;
    return {window_side(doc, "window.w", d.w), window_side(doc, "window.h", d.h)};
}

SettingsStore::SettingsStore() : SettingsStore(default_settings()) {}

SettingsStore::SettingsStore(Settings document) : doc_(std::move(document)) {
    options_ = read_options(doc_);
    write_options(doc_, options_);
}

SettingsStore SettingsStore::load() {
    SettingsRepair repair = SettingsRepair::None;
    SettingsStore store(load_settings(&repair));
    if (repair == SettingsRepair::None) {
        return store;
    }
    const QString backup = settings_backup_path();
    QFile::remove(backup);
    if (!QFile::copy(settings_path(), backup)) {
        // Without the copy the file stays as it is: the next start tries again.
        qCWarning(log_core).noquote() << "cannot keep the unreadable settings as" << backup;
        return store;
    }
    qCWarning(log_core).noquote() << "settings.json"
                                  << (repair == SettingsRepair::Repaired ? "repaired" : "replaced")
                                  << "; the file as it was is kept as" << backup;
    store.save();
    store.load_notice_ =
        repair == SettingsRepair::Repaired
            ? QStringLiteral(
                  "设置文件中有无法识别的字符（可能是旧编码的路径），已尽量读取；"
                  "原文件已另存为 settings.json.bad")
            : QStringLiteral("设置文件已损坏，已恢复默认设置；原文件已另存为 settings.json.bad");
    return store;
}

void SettingsStore::set_options(const BatchOptions& o) {
    write_options(doc_, o);
    // What a later read gives, so the options held here never leave the controls' ranges.
    options_ = read_options(doc_);
}

WindowSize SettingsStore::window_size() const {
    return read_window_size(doc_);
}

void SettingsStore::set_window_size(WindowSize size) {
    settings_set(doc_, "window.w", size.w);
    settings_set(doc_, "window.h", size.h);
}

UpdateCheckRecord SettingsStore::update_check() const {
    UpdateCheckRecord r;
    r.last = settings_number(doc_, "update_check.last", 0.0);
    const Settings* v = settings_find(doc_, "update_check.interval");
    if (v != nullptr && v->is_number_integer()) {
        if (const auto n = to_integer(*v); n && *n >= 0) {
            r.interval = *n;
        }
    }
    return r;
}

void SettingsStore::set_update_check_last(double epoch_secs) {
    settings_set(doc_, "update_check.last", epoch_secs);
}

void SettingsStore::set_update_check_interval(long long secs) {
    settings_set(doc_, "update_check.interval", std::max(0LL, secs));
}

QString SettingsStore::add_dialog_dir() const {
    const Settings* v = settings_find(doc_, "last_add_dir");
    if (v != nullptr && v->is_string()) {
        const QString dir = qstr(*v);
        if (!dir.isEmpty() && QFileInfo(dir).isDir()) {
            return dir;
        }
    }
    return desktop_dir();
}

void SettingsStore::set_add_dialog_dir(const QString& dir) {
    settings_set(doc_, "last_add_dir", dir.toStdString());
}

bool SettingsStore::save() const {
    return save_settings(doc_);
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

std::optional<Settings> parse_json_file(const QString& path, bool* repaired) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        return std::nullopt;
    }
    // JSON's own marks are ASCII, so replacing what does not decode only touches text inside
    // strings: a path saved in a legacy encoding costs that path, not the whole document.
    if (!QUtf8StringView(bytes).isValidUtf8()) {
        bytes = QString::fromUtf8(bytes).toUtf8();
        if (repaired != nullptr) {
            *repaired = true;
        }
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

QString settings_backup_path() {
    return settings_path() + QStringLiteral(".bad");
}

Settings load_settings(SettingsRepair* repair) {
    if (repair != nullptr) {
        *repair = SettingsRepair::None;
    }
    if (!QFileInfo(settings_path()).isFile()) {
        if (auto legacy = _read_legacy_settings()) {
            Settings merged = _deep_merge(default_settings(), *legacy);
            save_settings(merged);
            return merged;
        }
        return default_settings();
    }
    bool repaired = false;
    if (auto parsed = parse_json_file(settings_path(), &repaired)) {
        if (repaired && repair != nullptr) {
            *repair = SettingsRepair::Repaired;
        }
        return _deep_merge(default_settings(), *parsed);
    }
    if (repair != nullptr) {
        *repair = SettingsRepair::Replaced;
    }
    return default_settings();
}

bool save_settings(const Settings& s) {
    try {
        const QString path = settings_path();
        if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
            qCWarning(log_core).noquote()
                << "settings not saved: cannot make the folder of" << path;
            return false;
        }
        // Text that is not valid UTF-8 is written with replacement characters rather than
        // making every later save fail.
        const std::string text =
            s.dump(2, ' ', /*ensure_ascii=*/false, Settings::error_handler_t::replace);
        // QSaveFile writes through a link; the link goes first, so the save makes a file here.
        if (!drop_link(path)) {
            return false;
        }
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly)) {
            qCWarning(log_core).noquote() << "settings not saved:" << path << file.errorString();
            return false;
        }
        const qint64 size = static_cast<qint64>(text.size());
        if (file.write(text.data(), size) != size) {
            qCWarning(log_core).noquote() << "settings not saved:" << path << file.errorString();
            file.cancelWriting();
            return false;
        }
        if (!file.commit()) {
            qCWarning(log_core).noquote() << "settings not saved:" << path << file.errorString();
            return false;
        }
        return true;
    } catch (const std::exception& e) {
        qCWarning(log_core).noquote() << "settings not saved:" << e.what();
        return false;
    } catch (...) {
        qCWarning(log_core) << "settings not saved: unknown exception";
        return false;
    }
}

}  // namespace torvix
