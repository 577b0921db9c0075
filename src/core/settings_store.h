#pragma once

#include "core/batch_options.h"
#include "core/settings.h"

#include <optional>

namespace torvix {

// Schema version written into every document.
inline constexpr int SETTINGS_VERSION = 2;

// A settings document nested deeper than this (arrays and records inside one another) is treated
// as unreadable, like any other corrupt file. The real document is two records deep; the merge,
// comparisons and the save all recurse once per level, so a deeper file would cost time, memory
// and in the end the stack.
inline constexpr int SETTINGS_MAX_DEPTH = 64;

// The window's size when nothing usable is stored.
struct WindowSize {
    int w = 1180;
    int h = 740;
};

// When the update service was last asked, and how often it wants to be asked (seconds; nothing:
// the program's own interval).
struct UpdateCheckRecord {
    double last = 0.0;
    std::optional<long long> interval;
};

// The interface language: the system's (Chinese locales Chinese, every other English), or one
// chosen in the settings column. Taken at the start.
enum class UiLanguage { System, Chinese, English };

// Every key with its default, in the order the file lists them.
const Settings& default_settings();

// Recursive merge of the user's values over the defaults. Records merge key by key (keys unknown
// to the defaults survive, after the default keys); a non-record user value never replaces a
// record default; elsewhere the user's value wins whatever its type. Shares nothing with inputs.
Settings deep_merge(const Settings& defaults, const Settings& user);

// The settings file of versions up to 2.6.11 (beside the executable), parsed; nothing when it is
// missing or unreadable, and always nothing in a development run. The file is never changed.
std::optional<Settings> read_legacy_settings();

// What reading settings.json took: nothing special, text that was not valid UTF-8 (a path in a
// legacy encoding) read with those bytes replaced by U+FFFD, or a document that could not be read
// at all and gave way to the defaults.
enum class SettingsRepair { None, Repaired, Replaced };

// The settings document: the defaults merged with settings.json, migrating the legacy file once
// when settings.json does not exist yet. Never fails; anything unreadable gives the defaults.
// `repair`, when given, says what reading settings.json took. settings.json is never changed here.
Settings load_settings(SettingsRepair* repair = nullptr);

// Where a settings.json that had to be repaired or replaced is kept as it was: beside it, as
// settings.json.bad (the latest one only).
QString settings_backup_path();

// Writes the document to settings.json (UTF-8, two-space indentation, non-ASCII unescaped, key
// order kept) through a temporary file and an atomic rename, so an interrupted save leaves the
// previous file whole. Returns false on any failure; never throws.
bool save_settings(const Settings& s);

// Parses JSON text; nothing on any error, and nothing for a document nested deeper than
// SETTINGS_MAX_DEPTH. Bytes that are not valid UTF-8 are read as U+FFFD, and `repaired` (when
// given) says whether there were any. Shared by the readers above.
std::optional<Settings> parse_json_file(const QString& path, bool* repaired = nullptr);

// The options as the controls show them: missing, null, wrongly typed and unknown values give the
// default (a cut length, unreadable, gives no cut), numbers are limited to the controls' ranges
// and cut lengths rounded to whole milliseconds.
BatchOptions read_options(const Settings& doc);

// Writes the options into the document. Keys keep their places and keys the program does not
// know survive; the output folder and the unused skip switch are written only when they change,
// so a stored folder that is unavailable today is not lost.
void write_options(Settings& doc, const BatchOptions& o);

// The stored window size; a missing, zero or unreadable side gives the default.
WindowSize read_window_size(const Settings& doc);

// The settings document of this installation and the typed views of it. The only owner of the
// JSON: everything else reads and changes the options, the window size and the update check's
// record through it. Changes are written into the document at once and saved with save().
class SettingsStore {
public:
    // The defaults, as on a new installation.
    SettingsStore();
    // A document already read, for example by load_settings(); what the controls would not show
    // is limited in the document at once (and saved with the next save()).
    explicit SettingsStore(Settings document);
    // settings.json, as load_settings() reads it. A file that had to be repaired or replaced is
    // first kept at settings_backup_path() and the readable document saved at once, so the user
    // is told once (load_notice()) and nothing they had is lost.
    static SettingsStore load();
    // What the user should hear about the settings file read by load(), once (worded by
    // table/label_text.h); else nothing.
    const std::optional<SettingsRepair>& load_notice() const { return load_notice_; }

    const BatchOptions& options() const { return options_; }
    void set_options(const BatchOptions& o);

    WindowSize window_size() const;
    void set_window_size(WindowSize size);

    UpdateCheckRecord update_check() const;
    void set_update_check_last(double epoch_secs);
    void set_update_check_interval(long long secs);

    // Where the add-file and add-folder dialogs open: the folder the user last added from,
    // else (none stored, or gone since) the desktop.
    QString add_dialog_dir() const;
    void set_add_dialog_dir(const QString& dir);

    // The chosen interface language; anything unreadable follows the system. Written only once
    // the user chooses, like the add dialogs' folder.
    UiLanguage ui_language() const;
    void set_ui_language(UiLanguage language);

    // save_settings() of the whole document.
    bool save() const;
    const Settings& document() const { return doc_; }

private:
    Settings doc_;
    BatchOptions options_;
    std::optional<SettingsRepair> load_notice_;
};

}  // namespace torvix
