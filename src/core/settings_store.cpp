/*
 * Keeps the settings as one JSON document and translates between it and the typed options the
 * program works with. Loading parses the file, lays it over the defaults, reads the options with
 * every bad entry replaced, and writes them back into the document. Keys this code does not know
 * stay in the document and survive a save. Setters change memory only, so save() has to follow
 * before the file changes. When a file had to be repaired or given up, SettingsStore::load copies
 * it aside before overwriting it.
 */
#include "core/settings_store.h"

#include "core/app_paths.h"
#include "core/av1.h"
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

// The document's keys, each named once for reading and writing (dotted: a member of an object).
constexpr std::string_view KEY_VERSION = "version";
// The text of a key is the file format. Changing it makes the stored value read as missing, while
// the old entry stays behind in the document as an unknown key.
constexpr std::string_view KEY_COMPRESS_ENABLED = "compress_enabled";
constexpr std::string_view KEY_PRESET = "preset";
constexpr std::string_view KEY_QUALITY_OVERRIDE_ENABLED = "quality.override_enabled";
constexpr std::string_view KEY_QUALITY_CRF = "quality.crf";
constexpr std::string_view KEY_RESOLUTION_ENABLED = "resolution.enabled";
constexpr std::string_view KEY_RESOLUTION_VALUE = "resolution.value";
constexpr std::string_view KEY_RESOLUTION_CUSTOM = "resolution.custom";
constexpr std::string_view KEY_TRIM_ENABLED = "trim.enabled";
constexpr std::string_view KEY_TRIM_HEAD_ENABLED = "trim.head_enabled";
constexpr std::string_view KEY_TRIM_HEAD_SECONDS = "trim.head_seconds";
constexpr std::string_view KEY_TRIM_TAIL_ENABLED = "trim.tail_enabled";
constexpr std::string_view KEY_TRIM_TAIL_SECONDS = "trim.tail_seconds";
constexpr std::string_view KEY_MUTE = "mute";
constexpr std::string_view KEY_KEEP_SOUND = "keep_sound";
constexpr std::string_view KEY_SHUTDOWN_ENABLED = "shutdown.enabled";
constexpr std::string_view KEY_SHUTDOWN_COUNTDOWN_SECS = "shutdown.countdown_secs";
constexpr std::string_view KEY_GPU_ENABLED = "gpu_enabled";
constexpr std::string_view KEY_FORMAT = "format";
constexpr std::string_view KEY_OUTPUT_DIR = "output_dir";  // {"enabled", "path"}
// These two are looked up inside the output_dir record, not from the document's root.
constexpr const char* OUTPUT_DIR_ENABLED = "enabled";
constexpr const char* OUTPUT_DIR_PATH = "path";
constexpr std::string_view KEY_KEEP_STRUCTURE = "keep_structure";
constexpr std::string_view KEY_OUTPUT_TO_SOURCE = "output_to_source";
constexpr std::string_view KEY_SKIP_COMPRESSED = "skip_compressed";
constexpr std::string_view KEY_KEEP_SOURCE_IF_LARGER = "keep_source_if_larger";
constexpr std::string_view KEY_SMART_MODE = "smart.mode";
constexpr std::string_view KEY_SMART_TARGET_UNIT = "smart.target_unit";
constexpr std::string_view KEY_SMART_TARGET_MB = "smart.target_mb";
constexpr std::string_view KEY_SMART_TARGET_PERCENT = "smart.target_percent";
constexpr std::string_view KEY_SMART_QUALITY_LEVEL = "smart.quality_level";
constexpr std::string_view KEY_WINDOW_W = "window.w";
constexpr std::string_view KEY_WINDOW_H = "window.h";
constexpr std::string_view KEY_UPDATE_CHECK_LAST = "update_check.last";
constexpr std::string_view KEY_UPDATE_CHECK_INTERVAL = "update_check.interval";
constexpr std::string_view KEY_LAST_ADD_DIR = "last_add_dir";
constexpr std::string_view KEY_UI_LANGUAGE = "ui_language";  // "system", "zh" or "en"

// Going through the table guarantees a name that resolution_choice can read back.
const char* resolution_key(ResolutionChoice choice) {
    return resolution_entry(choice).key;
}

// The smart modes as the document names them; an unknown name (a later mode this build does not
// know) reads as off.
const char* smart_mode_key(SmartMode mode) {
    // There is no default label, so a compiler can warn when a mode is added to the enum but not
    // here.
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

// The inverse of smart_mode_key. The names must agree in both, or a saved mode comes back as off.
SmartMode smart_mode_of(const QString& key) {
    if (key == u"target_size") {
        return SmartMode::TargetSize;
    }
    return key == u"target_quality" ? SmartMode::TargetQuality : SmartMode::Off;
}

// Switching the folder off stores a null path, so the record does not keep the earlier one.
Settings output_dir_record(const std::optional<QString>& dir) {
    return dir ? Settings{{OUTPUT_DIR_ENABLED, true}, {OUTPUT_DIR_PATH, u8(*dir)}}
               : Settings{{OUTPUT_DIR_ENABLED, false}, {OUTPUT_DIR_PATH, nullptr}};
}

// Every key in the order a new file lists them. `every_key` off leaves the keys the controls do
// not normalise (the output folder, the skip switch) alone unless their value changes.
void write_keys(Settings& doc, const BatchOptions& o, bool every_key) {
    // The comparison below is with what the document reads as, not with its raw record. A record
    // that is disabled but still has a path reads as no folder; if the options have none either,
    // it is left alone and keeps its path.
    const BatchOptions stored = every_key ? BatchOptions{} : read_options(doc);
    settings_set(doc, KEY_COMPRESS_ENABLED, o.encode.compress);
    settings_set(doc, KEY_PRESET, u8(o.encode.preset));
    settings_set(doc, KEY_QUALITY_OVERRIDE_ENABLED, o.encode.crf_override);
    settings_set(doc, KEY_QUALITY_CRF, o.encode.crf);
    settings_set(doc, KEY_RESOLUTION_ENABLED, o.encode.resize);
    settings_set(doc, KEY_RESOLUTION_VALUE, resolution_key(o.encode.resolution));
    settings_set(doc, KEY_RESOLUTION_CUSTOM, o.encode.custom_px);
    settings_set(doc, KEY_TRIM_ENABLED, o.encode.trim);
    settings_set(doc, KEY_TRIM_HEAD_ENABLED, o.encode.trim_head);
    settings_set(doc, KEY_TRIM_HEAD_SECONDS, o.encode.head_seconds);
    settings_set(doc, KEY_TRIM_TAIL_ENABLED, o.encode.trim_tail);
    settings_set(doc, KEY_TRIM_TAIL_SECONDS, o.encode.tail_seconds);
    settings_set(doc, KEY_MUTE, o.encode.mute);
    settings_set(doc, KEY_KEEP_SOUND, o.encode.keep_sound);
    settings_set(doc, KEY_SHUTDOWN_ENABLED, o.shutdown);
    settings_set(doc, KEY_SHUTDOWN_COUNTDOWN_SECS, o.countdown_secs);
    settings_set(doc, KEY_GPU_ENABLED, o.encode.gpu);
    settings_set(doc, KEY_FORMAT, u8(o.encode.format));
    if (every_key || stored.output_dir != o.output_dir) {
        settings_set(doc, KEY_OUTPUT_DIR, output_dir_record(o.output_dir));
    }
    settings_set(doc, KEY_KEEP_STRUCTURE, o.keep_structure);
    settings_set(doc, KEY_OUTPUT_TO_SOURCE, o.output_to_source);
    settings_set(doc, KEY_SKIP_COMPRESSED, o.skip_compressed);
    settings_set(doc, KEY_KEEP_SOURCE_IF_LARGER, o.keep_source_if_larger);
    settings_set(doc, KEY_SMART_MODE, smart_mode_key(o.encode.smart_mode));
    settings_set(doc, KEY_SMART_TARGET_UNIT,
                 o.encode.target_unit == TargetUnit::Percent ? "percent" : "mb");
    settings_set(doc, KEY_SMART_TARGET_MB, o.encode.target_mb);
    settings_set(doc, KEY_SMART_TARGET_PERCENT, o.encode.target_percent);
    settings_set(doc, KEY_SMART_QUALITY_LEVEL, u8(quality_level_name(o.encode.quality_level)));
}

// A numeric entry as its control shows it: a number (or numeric text) limited to the control's
// range; missing, zero, null or unreadable gives the fallback.
int number_or(const Settings& doc, std::string_view key, int fallback, int lo, int hi) {
    const Settings* v = settings_find(doc, key);
    const std::optional<double> n = v != nullptr ? to_number(*v) : std::nullopt;
    // Zero counts as "not set" here, so this reader suits only entries for which 0 is not a
    // meaningful choice.
    if (!n || *n == 0) {
        return fallback;
    }
    // Limiting comes before the cast, so a number too large for int lands on the upper limit. A
    // fraction is cut off, not rounded: 25.9 becomes 25.
    return static_cast<int>(std::clamp(*n, static_cast<double>(lo), static_cast<double>(hi)));
}

// A window side: a missing, zero or unreadable value gives the default.
int window_side(const Settings& doc, std::string_view key, int fallback) {
    const Settings* v = settings_find(doc, key);
    if (v == nullptr) {
        return fallback;
    }
    const auto n = to_integer(*v);
    // 100000 itself is accepted and 100001 gives the default. The limits also guarantee that the
    // value fits an int.
    if (!n || *n == 0 || *n > 100000 || *n < -100000) {
        return fallback;
    }
    return static_cast<int>(*n);
}

}  // namespace

// Built on the first call and shared from then on. The update check, the last add folder and the
// language have no entry here, so a new file lists them only once their setters have run.
const Settings& default_settings() {
    static const Settings defaults = [] {
        Settings d = Settings::object();
        settings_set(d, KEY_VERSION, SETTINGS_VERSION);
        // Passing true writes the output folder too and skips the read of the half-built document.
        write_keys(d, BatchOptions{}, /*every_key=*/true);
        const WindowSize window;
        settings_set(d, KEY_WINDOW_W, window.w);
        settings_set(d, KEY_WINDOW_H, window.h);
        return d;
    }();
    return defaults;
}

// Each entry is read on its own, so a bad one costs that setting and no other. The function does
// not fail: whatever the document holds, it returns a complete set of options.
BatchOptions read_options(const Settings& doc) {
    const BatchOptions d;
    BatchOptions o;
    o.encode.compress = settings_bool(doc, KEY_COMPRESS_ENABLED, d.encode.compress);
    o.encode.preset = settings_text(doc, KEY_PRESET, d.encode.preset);
    // A name without a table row is replaced here, so find_preset succeeds on the result later.
    if (find_preset(o.encode.preset) == nullptr) {
        o.encode.preset = d.encode.preset;
    }
    o.encode.crf_override = settings_bool(doc, KEY_QUALITY_OVERRIDE_ENABLED, d.encode.crf_override);
    o.encode.crf = number_or(doc, KEY_QUALITY_CRF, d.encode.crf, CRF_MIN, CRF_MAX);
    o.encode.resize = settings_bool(doc, KEY_RESOLUTION_ENABLED, d.encode.resize);
    // The fallback text matches no row, so a missing or mistyped entry ends at the default choice
    // inside resolution_choice.
    o.encode.resolution = resolution_choice(settings_text(doc, KEY_RESOLUTION_VALUE, QString()));
    o.encode.custom_px =
        number_or(doc, KEY_RESOLUTION_CUSTOM, d.encode.custom_px, CUSTOM_MIN_PX, CUSTOM_MAX_PX);
    o.encode.trim = settings_bool(doc, KEY_TRIM_ENABLED, d.encode.trim);
    o.encode.trim_head = settings_bool(doc, KEY_TRIM_HEAD_ENABLED, d.encode.trim_head);
    o.encode.trim_tail = settings_bool(doc, KEY_TRIM_TAIL_ENABLED, d.encode.trim_tail);
    o.encode.head_seconds = normalised_timecode(settings_number(doc, KEY_TRIM_HEAD_SECONDS, 0.0));
    o.encode.tail_seconds = normalised_timecode(settings_number(doc, KEY_TRIM_TAIL_SECONDS, 0.0));
    o.encode.mute = settings_bool(doc, KEY_MUTE, d.encode.mute);
    o.encode.keep_sound = settings_bool(doc, KEY_KEEP_SOUND, d.encode.keep_sound);
    o.encode.gpu = settings_bool(doc, KEY_GPU_ENABLED, d.encode.gpu);
    o.shutdown = settings_bool(doc, KEY_SHUTDOWN_ENABLED, d.shutdown);
    o.countdown_secs =
        number_or(doc, KEY_SHUTDOWN_COUNTDOWN_SECS, d.countdown_secs, COUNTDOWN_MIN, COUNTDOWN_MAX);
    // Lower-cased first because find_format compares exactly: "MP4" in the file is accepted as
    // "mp4".
    o.encode.format = settings_text(doc, KEY_FORMAT, d.encode.format).toLower();
    if (find_format(o.encode.format) == nullptr) {
        o.encode.format = d.encode.format;
    }
    // The panel never pairs AV1 with a container that cannot hold it; a document that does
    // (edited by hand) gets the recommended container, as the panel's own switch to AV1 gives.
    if (av1_preset(o) && !holds_av1(o.encode.format)) {
        // This check needs both the preset and the format already validated. Run earlier, it could
        // judge a name that is about to be replaced.
        o.encode.format = d.encode.format;
    }
    // A folder is used only when the record is enabled and its path is not empty. Anything else,
    // such as plain text where the record belongs, leaves output_dir unset.
    if (const Settings* dir = settings_find(doc, KEY_OUTPUT_DIR);
        dir != nullptr && settings_bool(*dir, OUTPUT_DIR_ENABLED, false)) {
        const QString path = settings_text(*dir, OUTPUT_DIR_PATH, QString());
        if (!path.isEmpty()) {
            o.output_dir = path;
        }
    }
    o.keep_structure = settings_bool(doc, KEY_KEEP_STRUCTURE, d.keep_structure);
    o.output_to_source = settings_bool(doc, KEY_OUTPUT_TO_SOURCE, d.output_to_source);
    o.skip_compressed = settings_bool(doc, KEY_SKIP_COMPRESSED, d.skip_compressed);
    o.keep_source_if_larger =
        settings_bool(doc, KEY_KEEP_SOURCE_IF_LARGER, d.keep_source_if_larger);
    o.encode.smart_mode = smart_mode_of(settings_text(doc, KEY_SMART_MODE, QString()));
    // Any text but "percent" means megabytes, a missing entry included.
    o.encode.target_unit = settings_text(doc, KEY_SMART_TARGET_UNIT, QString()) == u"percent"
                               ? TargetUnit::Percent
                               : TargetUnit::Megabytes;
    const double mb = settings_number(doc, KEY_SMART_TARGET_MB, d.encode.target_mb);
    // Not read through number_or, because that would cut 7.5 MB down to 7. The finite check comes
    // first since clamp would let NaN through.
    o.encode.target_mb = std::isfinite(mb) && mb > 0 ? std::clamp(mb, TARGET_MB_MIN, TARGET_MB_MAX)
                                                     : d.encode.target_mb;
    o.encode.target_percent = number_or(doc, KEY_SMART_TARGET_PERCENT, d.encode.target_percent,
                                        TARGET_PERCENT_MIN, TARGET_PERCENT_MAX);
    o.encode.quality_level =
        quality_level_of(settings_text(doc, KEY_SMART_QUALITY_LEVEL, QString()));
    return o;
}

// Changes the document in place, so entries that are not options, such as the window size, keep
// their values.
void write_options(Settings& doc, const BatchOptions& o) {
    write_keys(doc, o, /*every_key=*/false);
}

WindowSize read_window_size(const Settings& doc) {
    const WindowSize d;
    return {window_side(doc, KEY_WINDOW_W, d.w), window_side(doc, KEY_WINDOW_H, d.h)};
}

SettingsStore::SettingsStore() : SettingsStore(default_settings()) {}

// Reading and then writing back replaces out-of-range entries in the document at once. The
// corrected values reach the file only with the next save().
SettingsStore::SettingsStore(Settings document) : doc_(std::move(document)) {
    options_ = read_options(doc_);
    write_options(doc_, options_);
}

SettingsStore SettingsStore::load() {
    SettingsRepair repair = SettingsRepair::None;
    // load_settings reports through repair whether the file was usable. With None there is nothing
    // to keep a copy of, and the store is returned as it is.
    SettingsStore store(load_settings(&repair));
    if (repair == SettingsRepair::None) {
        return store;
    }
    const QString backup = settings_backup_path();
    // QFile::copy refuses to overwrite, so an earlier backup has to go first. Only the latest
    // unreadable file is therefore kept.
    QFile::remove(backup);
    if (!QFile::copy(settings_path(), backup)) {
        // Without the copy the file stays as it is: the next start tries again.
        qCWarning(log_core).noquote() << "cannot keep the unreadable settings as" << backup;
        return store;
    }
    qCWarning(log_core).noquote() << "settings.json"
                                  << (repair == SettingsRepair::Repaired ? "repaired" : "replaced")
                                  << "; the file as it was is kept as" << backup;
    // The copy must already exist at this point, because this save overwrites the original.
    store.save();
    // Set only on this path, so the notice never announces a backup that could not be made.
    store.load_notice_ = repair;
    return store;
}

void SettingsStore::set_options(const BatchOptions& o) {
    // A CRF above CRF_MAX goes into the document as given, and the read below brings it back as
    // CRF_MAX.
    write_options(doc_, o);
    // What a later read gives, so the options held here never leave the controls' ranges.
    options_ = read_options(doc_);
}

WindowSize SettingsStore::window_size() const {
    return read_window_size(doc_);
}

void SettingsStore::set_window_size(WindowSize size) {
    settings_set(doc_, KEY_WINDOW_W, size.w);
    settings_set(doc_, KEY_WINDOW_H, size.h);
}

UpdateCheckRecord SettingsStore::update_check() const {
    UpdateCheckRecord r;
    r.last = settings_number(doc_, KEY_UPDATE_CHECK_LAST, 0.0);
    const Settings* v = settings_find(doc_, KEY_UPDATE_CHECK_INTERVAL);
    // Only a JSON integer counts. Text, a fraction or a negative number leaves the interval at the
    // record's own default.
    if (v != nullptr && v->is_number_integer()) {
        if (const auto n = to_integer(*v); n && *n >= 0) {
            r.interval = *n;
        }
    }
    return r;
}

void SettingsStore::set_update_check_last(double epoch_secs) {
    settings_set(doc_, KEY_UPDATE_CHECK_LAST, epoch_secs);
}

void SettingsStore::set_update_check_interval(long long secs) {
    // A negative interval is stored as 0, since update_check() would ignore it on reading.
    settings_set(doc_, KEY_UPDATE_CHECK_INTERVAL, std::max(0LL, secs));
}

QString SettingsStore::add_dialog_dir() const {
    const Settings* v = settings_find(doc_, KEY_LAST_ADD_DIR);
    if (v != nullptr && v->is_string()) {
        const QString dir = qstr(*v);
        // Checked on each call, because the folder may have been deleted or its drive removed
        // since it was stored. The desktop is the fallback.
        if (!dir.isEmpty() && QFileInfo(dir).isDir()) {
            return dir;
        }
    }
    return desktop_dir();
}

void SettingsStore::set_add_dialog_dir(const QString& dir) {
    // Stored without a check; add_dialog_dir() tests the folder when it is needed.
    settings_set(doc_, KEY_LAST_ADD_DIR, dir.toStdString());
}

UiLanguage SettingsStore::ui_language() const {
    const QString name = settings_text(doc_, KEY_UI_LANGUAGE, QString());
    if (name == u"zh") {
        return UiLanguage::Chinese;
    }
    // An unknown or missing name follows the system. The two names must match those
    // set_ui_language writes.
    return name == u"en" ? UiLanguage::English : UiLanguage::System;
}

void SettingsStore::set_ui_language(UiLanguage language) {
    settings_set(doc_, KEY_UI_LANGUAGE,
                 language == UiLanguage::Chinese   ? "zh"
                 : language == UiLanguage::English ? "en"
                                                   : "system");
}

bool SettingsStore::save() const {
    return save_settings(doc_);
}

// Values of user win, and the result keeps the order of defaults with unknown keys added at the
// end. For example, {a: 1, t: {x: 0, y: 0}} merged with {t: {x: 5}, z: 2} gives {a: 1, t: {x: 5,
// y: 0}, z: 2}. The recursion goes no deeper than defaults itself nests, however deep the user's
// document is.
Settings deep_merge(const Settings& defaults, const Settings& user) {
    if (!defaults.is_object()) {
        return user;  // a copy: whatever the user stored, whatever its type
    }
    Settings merged = defaults;
    // Where the defaults have a record and the user has a number, text or null, the record stays,
    // so its members can still be found.
    if (!user.is_object()) {
        return merged;
    }
    for (auto it = user.begin(); it != user.end(); ++it) {
        auto existing = merged.find(it.key());
        if (existing != merged.end()) {
            *existing = deep_merge(*existing, it.value());
        } else {
            merged[it.key()] = it.value();
        }
    }
    return merged;
}

// Gives nothing both when the file cannot be read and when it cannot be parsed. The flag is only
// ever set to true, so the caller has to clear it first, and it may be set even though parsing
// then fails.
std::optional<Settings> parse_json_file(const QString& path, bool* repaired) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    QByteArray bytes = file.readAll();
    // readAll returns whatever it got before an error, so the error is asked for separately;
    // otherwise a partly read file could be taken for the document.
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
    // The depth passed in counts the containers already open, so the outermost has depth 0 and
    // SETTINGS_MAX_DEPTH nested levels are accepted. Once the flag is set, everything that follows
    // is dropped too.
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
    // With exceptions off, a syntax error shows up as a discarded value. The depth flag is tested
    // on its own, so the outcome does not depend on what the parser kept around a dropped
    // container.
    if (too_deep || parsed.is_discarded()) {
        return std::nullopt;
    }
    return parsed;
}

std::optional<Settings> read_legacy_settings() {
    // Only an installed copy takes over settings from the legacy path; other layouts start from
    // the defaults.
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

// Returns a complete document in every case, and repair may be null. An existing settings file is
// only read here, because the caller has to copy a bad one before anything is written.
Settings load_settings(SettingsRepair* repair) {
    if (repair != nullptr) {
        *repair = SettingsRepair::None;
    }
    if (!QFileInfo(settings_path()).isFile()) {
        if (auto legacy = read_legacy_settings()) {
            Settings merged = deep_merge(default_settings(), *legacy);
            // Saving at once means the next start finds a settings file and no longer consults the
            // legacy one. If the save fails, the merged document is still used and the merge is
            // repeated next time.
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
        // The defaults fill in what the file lacks, and the file's own entries win, its version
        // number included.
        return deep_merge(default_settings(), *parsed);
    }
    if (repair != nullptr) {
        *repair = SettingsRepair::Replaced;
    }
    return default_settings();
}

// Reports failure by returning false and does not throw. The text is produced before the link is
// dropped or the file opened, so a failure while producing it leaves the stored file as it was.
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
        // QSaveFile writes to a temporary file and replaces the real one only in commit(). A save
        // that fails on the way leaves the previous settings intact.
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly)) {
            qCWarning(log_core).noquote() << "settings not saved:" << path << file.errorString();
            return false;
        }
        const qint64 size = static_cast<qint64>(text.size());
        // A short write counts as a failure, since a truncated document would not parse at the
        // next start.
        if (file.write(text.data(), size) != size) {
            qCWarning(log_core).noquote() << "settings not saved:" << path << file.errorString();
            file.cancelWriting();
            return false;
        }
        // Errors in flushing or renaming surface only here, so the result must be checked even
        // after a complete write.
        if (!file.commit()) {
            qCWarning(log_core).noquote() << "settings not saved:" << path << file.errorString();
            return false;
        }
        return true;
    } catch (const std::exception& e) {
        qCWarning(log_core).noquote() << "settings not saved:" << e.what();
        return false;
    } catch (...) {
        // QSaveFile and the JSON writer throw only std::exception (above); a save must never throw
        // into its caller.
        qCWarning(log_core) << "settings not saved: unknown exception";
        return false;
    }
}

}  // namespace torvix
