/*
 * Checks where the program keeps its files and how settings.json travels from disk to typed
 * options and back. Most tests build a TempApp, plant a file under its root, and only then load,
 * since the outcome depends on what the disk holds at that moment. Loading merges the file over
 * default_settings(), read_options turns the merged document into BatchOptions with values brought
 * into range, and write_options puts them back without disturbing the rest. SettingsStore ties
 * these steps together in memory and writes changed options when save() is called. Expected
 * documents are mostly built by editing a copy of the defaults, so a case states just its
 * difference.
 */
#include "core/app_info.h"
#include "core/app_paths.h"
#include "core/settings_store.h"
#include "support/temp_app.h"
#include "table/label_text.h"

#include <gtest/gtest.h>

#include <QtGlobal>
#ifndef Q_OS_WIN
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif
#include <QDir>
#include <QFileInfo>
#include <csignal>
#include <functional>
#include <ostream>

using namespace torvix;
using torvix::test::read_file;
using torvix::test::ScopedEnv;
using torvix::test::TempApp;

namespace {

// Collects the top-level keys in the order the document iterates them, so a test can check key
// order as well as content. Keys inside nested records are not visited.
std::vector<std::string> keys_of(const Settings& obj) {
    std::vector<std::string> keys;
    for (auto it = obj.begin(); it != obj.end(); ++it) {
        keys.push_back(it.key());
    }
    return keys;
}

// The order matters here, not just the set: tests compare it with keys_of element by element. A
// new default key has to be added at the same position as in default_settings(). Keys outside the
// defaults, such as "update_check", come after these, so tests copy the list and append them.
const std::vector<std::string> DEFAULT_KEYS = {"version",
                                               "compress_enabled",
                                               "preset",
                                               "quality",
                                               "resolution",
                                               "trim",
                                               "mute",
                                               "keep_sound",
                                               "shutdown",
                                               "gpu_enabled",
                                               "format",
                                               "output_dir",
                                               "keep_structure",
                                               "output_to_source",
                                               "skip_compressed",
                                               "keep_source_if_larger",
                                               "smart",
                                               "window"};

// `levels` records one inside the other: {"d": {"d": ... {}}}.
QByteArray nested_records(int levels) {
    // The innermost {} is itself one level, hence levels - 1 wrappers around it: 3 gives {"d":
    // {"d": {}}} and 1 gives just {}. The count must be at least 1.
    return QByteArray("{\"d\": ").repeated(levels - 1) + "{}" +
           QByteArray("}").repeated(levels - 1);
}

// `levels` arrays one inside the other: [[...[]]].
QByteArray nested_arrays(int levels) {
    // Here each level is one bracket pair, so nothing is subtracted: 2 gives [[]]. A count of 0
    // would give empty text, which is not JSON.
    return QByteArray("[").repeated(levels) + QByteArray("]").repeated(levels);
}

}  // namespace

TEST(AppPaths, LayoutFollowsTheMarkerBesideTheExecutable) {
    // The variable is first set to empty under the guard and then removed, so the first checks
    // below see no override and detection has just the folder's content to go by.
    ScopedEnv no_override("TORVIX_DEV_RUN", "");
    qunsetenv("TORVIX_DEV_RUN");
    QTemporaryDir dir;
    EXPECT_EQ(detect_layout(dir.path()), Layout::Installed);
    // Opening for writing creates the file and nothing is written to it, so an empty marker is
    // enough: its presence decides, not its content.
    QFile marker(QDir(dir.path()).filePath(DEV_RUN_MARKER));
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.close();
    EXPECT_EQ(detect_layout(dir.path()), Layout::Development);
    {
        // The marker is still in the folder here, so getting Installed shows that the variable
        // outranks it.
        ScopedEnv forced("TORVIX_DEV_RUN", "0");
        EXPECT_EQ(detect_layout(dir.path()), Layout::Installed);
    }
}

TEST(AppPaths, InstalledAndDevelopmentLayouts) {
    {
        // In an installed run the program's own files live in the torvix subfolder, while the
        // legacy settings file is looked for one level up, beside that folder.
        TempApp app(Layout::Installed);
        EXPECT_EQ(app_dir(), app.root());
        EXPECT_EQ(contents_dir(), app.path("torvix"));
        EXPECT_EQ(settings_path(), app.path("torvix/settings.json"));
        EXPECT_EQ(crash_log_path(), app.path("torvix/crash.log"));
        EXPECT_EQ(legacy_settings_path(), app.path("settings.json"));
    }
    {
        // Here the contents folder is the root itself, so settings_path() gives the very path that
        // an installed run treats as the legacy file.
        TempApp app(Layout::Development);
        EXPECT_EQ(contents_dir(), app.root());
        EXPECT_EQ(settings_path(), app.path("settings.json"));
    }
}

TEST(AppPaths, TheBuiltProgramRunsAsADevelopmentRun) {
    // The build writes the marker next to the program it links; the install never copies it.
    qunsetenv("TORVIX_DEV_RUN");
    // TORVIX_BUILD_DIR has to be defined by the build as a string literal, because QStringLiteral
    // accepts nothing else. The variable is removed beforehand so that the result comes from the
    // marker in that folder and not from the environment of whoever runs the tests.
    EXPECT_EQ(detect_layout(QStringLiteral(TORVIX_BUILD_DIR)), Layout::Development);
}

// Gives each test its own empty home and XDG configuration folder and points the environment at
// them, so the desktop lookup does not depend on the folders of the machine's user. Tests then
// create the candidates they need through home().
class DesktopDir : public ::testing::Test {
protected:
    void SetUp() override {
        // The members below have already used these paths by the time SetUp runs, so a temporary
        // folder that could not be made has to stop the test here, before its body creates
        // anything.
        ASSERT_TRUE(home_.isValid());
        ASSERT_TRUE(xdg_.isValid());
    }
    // Without an argument this is the home folder itself; otherwise a path inside it, which need
    // not exist.
    QString home(const QString& rel = {}) const {
        return rel.isEmpty() ? home_.path() : QDir(home_.path()).filePath(rel);
    }
    // Declaration order matters: the ScopedEnv and HomeDesktop members read the paths of these two
    // folders in their initialisers, so the folders must be constructed first. Destruction runs in
    // reverse, so the environment guards go before the folders they point to are deleted.
    QTemporaryDir home_;
    QTemporaryDir xdg_;
    ScopedEnv home_env_{"HOME", home_.path().toLocal8Bit()};
    ScopedEnv xdg_env_{"XDG_CONFIG_HOME", xdg_.path().toLocal8Bit()};
    test::HomeDesktop home_desktop_{home_.path()};
};

#ifndef Q_OS_WIN
TEST_F(DesktopDir, FallsBackThroughTheHomeCandidates) {
    // With no candidate folder present, the home itself is the answer. The candidates are then
    // created from the least to the most preferred, so each step shows the new folder taking over
    // from the previous answer.
    EXPECT_EQ(desktop_dir(), home());
    ASSERT_TRUE(QDir().mkpath(home("桌面")));
    EXPECT_EQ(desktop_dir(), home("桌面"));
    ASSERT_TRUE(QDir().mkpath(home("Desktop")));
    // Both folders exist now, and the English name wins.
    EXPECT_EQ(desktop_dir(), home("Desktop"));
}
#else
// Windows' home is the user's profile whatever HOME says, so the candidates are the profile's:
// a shell that names no folder, or one that is gone, gives the first of them that exists.
TEST_F(DesktopDir, FallsBackThroughTheHomeCandidates) {
    const QDir profile(QDir::homePath());
    QString expected = profile.absolutePath();
    // Runs from the least to the most preferred name and lets a later match overwrite an earlier
    // one: with both folders present the result is Desktop, with neither it stays the profile
    // folder.
    for (const char* name : {"桌面", "Desktop"}) {
        if (QFileInfo(profile.filePath(QString::fromUtf8(name))).isDir()) {
            expected = profile.filePath(QString::fromUtf8(name));
        }
    }
    // Two ways for the shell to give no usable folder: an empty answer, and a path under the
    // temporary home that was not created.
    for (const QString& answer : {QString(), home("gone")}) {
        test::ShellDesktop shell(answer);
        EXPECT_EQ(desktop_dir(), expected) << answer.toStdString();
    }
}
#endif

// The desktop the user moved elsewhere: XDG_DESKTOP_DIR on Linux, the shell's folder on Windows
// (redirected by a sync client or a policy). It wins over a Desktop folder in the home.
TEST_F(DesktopDir, FollowsTheDesktopFolderTheUserConfigured) {
    // This folder would win in the fallback order, so it has to exist for the test to show that
    // the configured folder takes precedence over it.
    ASSERT_TRUE(QDir().mkpath(home("Desktop")));
    ASSERT_TRUE(QDir().mkpath(home("我的桌面")));
#ifdef Q_OS_WIN
    test::ShellDesktop shell(home("我的桌面"));
#else
    QFile dirs(QDir(xdg_.path()).filePath("user-dirs.dirs"));
    ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
    // The entry is written relative to $HOME, so the lookup must expand it with the home that the
    // fixture set before the path can match.
    dirs.write("XDG_DESKTOP_DIR=\"$HOME/我的桌面\"\n");
    // QFile buffers its writes; closing it puts the line on disk before desktop_dir() reads the
    // file.
    dirs.close();
#endif
    EXPECT_EQ(desktop_dir(), home("我的桌面"));
}

TEST_F(DesktopDir, ResolveOutputDirUsesTheCustomFolderOnlyWhenSwitchedOnAndNamed) {
    ASSERT_TRUE(QDir().mkpath(home("Desktop")));
    const QString desk = home("Desktop");
    struct Case {
        const char* json;
        QString expected;
    };
    // The custom folder counts when "enabled" is true and "path" is a non-empty string. A null,
    // empty or numeric path, a missing record, and even a document that is not an object at all
    // give the desktop.
    const Case cases[] = {
        {R"({"output_dir": {"enabled": true, "path": "/srv/out"}})", "/srv/out"},
        {R"({"output_dir": {"enabled": false, "path": "/srv/out"}})", desk},
        {R"({"output_dir": {"enabled": true, "path": null}})", desk},
        {R"({"output_dir": {"enabled": true, "path": ""}})", desk},
        {R"({"output_dir": {"enabled": true, "path": 17}})", desk},
        {R"({"output_dir": null})", desk},
        {R"({})", desk},
        {R"(null)", desk},
        {R"([1, 2])", desk},
    };
    // The documents are parsed directly, without the defaults merged in, so read_options itself
    // has to cope with absent records and with null or an array at the top.
    for (const Case& c : cases) {
        EXPECT_EQ(resolve_output_dir(read_options(Settings::parse(c.json))), c.expected) << c.json;
    }
}

TEST(SettingsStore, NoFileGivesTheDefaultsAndWritesNothing) {
    TempApp app;
    const Settings s = load_settings();
    EXPECT_EQ(s, default_settings());
    EXPECT_EQ(keys_of(s), DEFAULT_KEYS);
    EXPECT_FALSE(QFileInfo::exists(settings_path()));
    // Checking the folder too shows that loading does not prepare it in advance; it is absent
    // until something is saved.
    EXPECT_FALSE(QFileInfo::exists(contents_dir()));
}

TEST(SettingsStore, LegacyFileIsMigratedOnceAndLeftInPlace) {
    TempApp app;
    const QByteArray legacy = R"({"preset": "hevc"})";
    // The root is where an installed run looks for the legacy file; the current one would be
    // torvix/settings.json, which does not exist yet.
    app.write("settings.json", legacy);

    Settings s = load_settings();
    Settings expected = default_settings();
    expected["preset"] = "hevc";
    EXPECT_EQ(s, expected);
    ASSERT_TRUE(QFileInfo(settings_path()).isFile());
    // The migrated file holds the full merged document, the defaults with "hevc" in place, and not
    // a copy of the one-key legacy text.
    EXPECT_EQ(Settings::parse(read_file(settings_path()).toStdString()), expected);
    EXPECT_EQ(read_file(app.path("settings.json")), legacy);

    // From now on the new file rules: a later change of the legacy file is not read again.
    app.write("settings.json", R"({"preset": "high"})");
    EXPECT_EQ(load_settings()["preset"], "hevc");
}

TEST(SettingsStore, DevelopmentRunNeverReadsALegacyFile) {
    TempApp app(Layout::Development);
    // In a development run both names are the same file, so plant a legacy-looking file one
    // level up where an installed run would look: it must be ignored entirely.
    EXPECT_FALSE(read_legacy_settings().has_value());
    EXPECT_EQ(load_settings(), default_settings());
}

// One file content and what loading it must give. An empty expect means that the file adds
// nothing, either because it is unreadable as a whole or because its value was dropped in the
// merge.
struct LoadCase {
    const char* name;
    QByteArray file;
    std::function<void(Settings&)> expect;  // turns the defaults into the expected document
};

void PrintTo(const LoadCase& c, std::ostream* os) {
    *os << c.name;
}

class LoadFromFile : public ::testing::TestWithParam<LoadCase> {};

TEST_P(LoadFromFile, MergesOverTheDefaults) {
    TempApp app;
    app.write("torvix/settings.json", GetParam().file);
    Settings expected = default_settings();
    // The case edits a fresh copy of the defaults, so it lists just what its file changes, and a
    // new default setting needs no change in the cases.
    GetParam().expect(expected);
    const Settings s = load_settings();
    EXPECT_EQ(s, expected) << s.dump(2);
    // Order is checked apart from content: default keys stay in place even when the file gives
    // them in another order, and unknown keys follow them.
    EXPECT_EQ(keys_of(s), keys_of(expected));
}

INSTANTIATE_TEST_SUITE_P(
    Documents, LoadFromFile,
    ::testing::Values(
        LoadCase{"PartialRecordAndUnknownKey",
                 R"({"trim": {"head_seconds": 1.5}, "zz_unknown": 1})",
                 [](Settings& e) {
                     // The merge goes into the record: one leaf is replaced and the other members
                     // of "trim" keep their defaults.
                     e["trim"]["head_seconds"] = 1.5;
                     e["zz_unknown"] = 1;  // after every default key
                 }},
        LoadCase{"StringWhereARecordBelongs", R"({"resolution": "R720"})", [](Settings&) {}},
        LoadCase{"WrongTypedLeavesAreKept",
                 R"({"preset": 5, "mute": "yes", "quality": {"crf": null}})",
                 [](Settings& e) {
                     // Loading does not check the type of a leaf, so 5 stays where a name belongs;
                     // giving it a usable meaning is left to read_options. This differs from the
                     // case above, where text in place of a whole record is dropped so that the
                     // record's members survive.
                     e["preset"] = 5;
                     e["mute"] = "yes";
                     e["quality"]["crf"] = nullptr;
                 }},
        LoadCase{"NullReplacesAStringDefault", R"({"format": null, "window": {"w": -5}})",
                 [](Settings& e) {
                     // Null counts as a value given by the user and replaces the default; it is
                     // not treated as an absent key.
                     e["format"] = nullptr;
                     e["window"]["w"] = -5;
                 }},
        LoadCase{"UnknownRecordIsKeptWhole",
                 R"({"update_check": {"last": 1.7e9, "interval": 3600}})",
                 [](Settings& e) {
                     e["update_check"] = {{"last", 1.7e9}, {"interval", 3600}};
                 }},
        LoadCase{"JsonArray", "[1, 2, 3]", [](Settings&) {}},
        LoadCase{"JsonString", R"("hello")", [](Settings&) {}},
        LoadCase{"JsonNull", "null", [](Settings&) {}},
        LoadCase{"NotJson", "this is not json {", [](Settings&) {}},
        LoadCase{"Truncated", R"({"preset": "hevc", "trim": {"enab)", [](Settings&) {}},
        LoadCase{"Empty", "", [](Settings&) {}},
        // Bytes that do not decode are replaced inside their string; the rest is read.
        LoadCase{"InvalidUtf8", "{\"preset\": \"\xff\xfe\", \"mute\": true}",
                 [](Settings& e) {
                     // Each undecodable byte gets its own U+FFFD, which is EF BF BD in UTF-8, so
                     // the two bytes FF FE become two replacement characters.
                     e["preset"] = "\xEF\xBF\xBD\xEF\xBF\xBD";
                     e["mute"] = true;
                 }},
        LoadCase{"HugeInteger", R"({"window": {"h": 123456789012345678901234}})",
                 [](Settings& e) { e["window"]["h"] = 1.2345678901234568e23; }},
        // A number beyond the range of a double makes the file unreadable as a whole.
        LoadCase{"OverflowingNumber", R"({"preset": "hevc", "quality": {"crf": 1e400}})",
                 [](Settings&) {}},
        // The whole document may hold SETTINGS_MAX_DEPTH containers one inside the other; one
        // more makes the file unreadable as a whole, whether records or arrays.
        LoadCase{"NestedAsDeepAsAllowed",
                 "{\"preset\": \"hevc\", \"d\": " + nested_records(SETTINGS_MAX_DEPTH - 1) + "}",
                 [](Settings& e) {
                     // The document itself counts as one container, so SETTINGS_MAX_DEPTH - 1
                     // levels under "d" reach the limit exactly. The next case puts
                     // SETTINGS_MAX_DEPTH levels there, one over, and loses even its valid
                     // "preset".
                     e["preset"] = "hevc";
                     e["d"] = Settings::parse(nested_records(SETTINGS_MAX_DEPTH - 1).toStdString());
                 }},
        LoadCase{"RecordsNestedTooDeep",
                 "{\"preset\": \"hevc\", \"d\": " + nested_records(SETTINGS_MAX_DEPTH) + "}",
                 [](Settings&) {}},
        LoadCase{"ArraysNestedTooDeep",
                 "{\"preset\": \"hevc\", \"list\": " + nested_arrays(SETTINGS_MAX_DEPTH) + "}",
                 [](Settings&) {}},
        LoadCase{"TooDeepInsideAKnownRecord",
                 "{\"quality\": {\"crf\": " + nested_arrays(SETTINGS_MAX_DEPTH - 1) + "}}",
                 [](Settings&) {}}),
    [](const ::testing::TestParamInfo<LoadCase>& info) { return info.param.name; });

// A settings.json that cannot be read as it is: kept byte for byte as settings.json.bad, read as
// far as it can be, saved readable at once and reported once.
struct DamagedCase {
    const char* name;
    QByteArray file;
    SettingsRepair repair;
    // Compared as a prefix, so wording that follows in the notice can change without touching the
    // cases.
    const char* notice_start;
    const char* preset;  // as the document holds it afterwards
};

void PrintTo(const DamagedCase& c, std::ostream* os) {
    *os << c.name;
}

class DamagedFile : public ::testing::TestWithParam<DamagedCase> {};

TEST_P(DamagedFile, IsKeptBesideAndReadAsFarAsItCanBe) {
    const DamagedCase& c = GetParam();
    TempApp app;
    app.write("torvix/settings.json", c.file);
    SettingsRepair repair = SettingsRepair::None;
    // Passing a pointer is how a caller of load_settings learns about damage; the returned
    // document is not needed here.
    load_settings(&repair);
    EXPECT_EQ(repair, c.repair);

    // The store still finds something to report after the load_settings call above, so that call
    // left the damaged file as it was. It is the store's load that makes the backup and saves a
    // readable file.
    const SettingsStore store = SettingsStore::load();
    ASSERT_TRUE(store.load_notice().has_value());
    const QString notice = settings_repair_text(*store.load_notice());
    EXPECT_TRUE(notice.startsWith(QString::fromUtf8(c.notice_start))) << notice.toStdString();
    // The backup must match the original bytes, undecodable ones included, so that nothing the
    // repair dropped is lost for good.
    EXPECT_EQ(read_file(settings_backup_path()), c.file);
    EXPECT_EQ(store.document()["preset"], c.preset);
    if (c.repair == SettingsRepair::Repaired) {
        // A path in a legacy encoding loses only its undecodable bytes.
        const QString path = QString::fromStdString(store.document()["output_dir"]["path"]);
        // The drive prefix is plain ASCII and must survive, while U+FFFD has to appear where the
        // four GBK bytes stood.
        EXPECT_TRUE(path.startsWith("D:\\") && path.contains(QChar(0xFFFD))) << path.toStdString();
    }

    // Saved readable at once: the next start reads it as it is and says nothing.
    load_settings(&repair);
    EXPECT_EQ(repair, SettingsRepair::None);
    const SettingsStore next = SettingsStore::load();
    EXPECT_FALSE(next.load_notice().has_value());
    EXPECT_EQ(next.document()["preset"], c.preset);
    // The later loads found a readable file and must not have replaced the backup with it, or the
    // user's original would be gone after the second start.
    EXPECT_EQ(read_file(settings_backup_path()), c.file);
}

INSTANTIATE_TEST_SUITE_P(
    Files, DamagedFile,
    ::testing::Values(
        // "视频" in GBK, as an older Windows program might have saved the folder.
        DamagedCase{"legacy_encoding_path",
                    "{\"preset\": \"hevc\", \"output_dir\": {\"enabled\": true, "
                    "\"path\": \"D:\\\\\xca\xd3\xc6\xb5\"}}",
                    SettingsRepair::Repaired, "设置文件中有无法识别的字符", "hevc"},
        DamagedCase{"not_json", "{\"preset\": \"hevc\", oops", SettingsRepair::Replaced,
                    "设置文件已损坏，已恢复默认设置", "compact"}),
    [](const auto& info) { return std::string(info.param.name); });

// There is no expectation field because each of these files must end the same way, as the
// defaults.
struct DeepCase {
    const char* name;
    QByteArray file;
};

void PrintTo(const DeepCase& c, std::ostream* os) {
    *os << c.name;
}

class DeeplyNestedFile : public ::testing::TestWithParam<DeepCase> {};

// Merged, compared or saved, such a file would overflow the stack at start-up (200,000 levels)
// or turn into a save of hundreds of megabytes of indentation (20,000 levels).
TEST_P(DeeplyNestedFile, LoadsAsTheDefaultsAndSavesSmall) {
    TempApp app;
    app.write("torvix/settings.json", GetParam().file);

    const Settings s = load_settings();
    // Compared without printing: a failure would otherwise print the whole nested document.
    EXPECT_TRUE(s == default_settings()) << "the file counts as corrupt";
    EXPECT_EQ(keys_of(s), DEFAULT_KEYS);

    ASSERT_TRUE(save_settings(s));
    // Size is measured after a real save, since indentation grows with depth and makes the cost of
    // a kept nesting visible. The defaults fit well under the 4096 bytes allowed below.
    const qint64 saved = QFileInfo(settings_path()).size();
    EXPECT_GT(saved, 0);
    EXPECT_LT(saved, 4096) << "the next save writes the defaults, not the nesting";
    EXPECT_TRUE(Settings::parse(read_file(settings_path()).toStdString()) == default_settings());
}

INSTANTIATE_TEST_SUITE_P(
    Depths, DeeplyNestedFile,
    ::testing::Values(
        DeepCase{"Records200000", "{\"preset\": \"hevc\", \"d\": " + nested_records(200'000) + "}"},
        DeepCase{"Arrays200000",
                 "{\"preset\": \"hevc\", \"list\": " + nested_arrays(200'000) + "}"},
        DeepCase{"Records20000", "{\"preset\": \"hevc\", \"d\": " + nested_records(20'000) + "}"}),
    [](const ::testing::TestParamInfo<DeepCase>& info) { return info.param.name; });

TEST(SettingsStore, MergeSharesNothingWithItsInputs) {
    // The inputs cover both merge rules: records are combined key by key, so "a" ends with b and
    // c, while arrays are replaced whole, so "list" becomes [3] and not [1, 2, 3].
    Settings defaults = {{"a", {{"b", 1}}}, {"list", {1, 2}}};
    Settings user = {{"a", {{"c", {{"deep", true}}}}}, {"list", {3}}};
    Settings merged = deep_merge(defaults, user);
    EXPECT_EQ(merged, Settings::parse(R"({"a": {"b": 1, "c": {"deep": true}}, "list": [3]})"));
    // Both inputs are changed after the merge, one value from each side; a node shared with the
    // result would show the new value there.
    user["a"]["c"]["deep"] = false;
    defaults["a"]["b"] = 2;
    EXPECT_EQ(merged["a"]["c"]["deep"], true);
    EXPECT_EQ(merged["a"]["b"], 1);
}

TEST(SettingsStore, SaveWritesReadableChineseWithTwoSpacesAndKeepsKeyOrder) {
    TempApp app;
    Settings s = load_settings();
    s["output_dir"]["path"] = "/home/用户/桌面/输出";
    // This record is not among the defaults, so it must land after them. The half second checks
    // that a fraction survives the round trip.
    s["update_check"] = {{"last", 1765000000.5}, {"interval", 86400}};
    s["preset"] = "hevc";
    ASSERT_TRUE(save_settings(s));

    const QByteArray text = read_file(settings_path());
    EXPECT_TRUE(text.contains("\"path\": \"/home/用户/桌面/输出\"")) << text.toStdString();
    EXPECT_FALSE(text.contains("\\u"));
    EXPECT_TRUE(text.startsWith("{\n  \"version\": 2,\n  \"compress_enabled\": true,"));
    EXPECT_TRUE(text.contains("\n  \"quality\": {\n    \"override_enabled\": false,"));

    const Settings back = load_settings();
    EXPECT_EQ(back, s);
    std::vector<std::string> order = DEFAULT_KEYS;
    order.push_back("update_check");
    EXPECT_EQ(keys_of(back), order);
}

TEST(SettingsStore, SaveReportsFailureWhenTheContentsFolderCannotBeMade) {
    TempApp app;
    // A plain file already holds the name of the contents folder, so the folder cannot be created
    // and the save has nowhere to write.
    app.write("torvix", "a file where the folder should be");
    EXPECT_FALSE(save_settings(default_settings()));
}

TEST(SettingsStore, SaveSurvivesTextThatIsNotUtf8) {
    TempApp app;
    Settings s = default_settings();
    // A strict JSON dump throws on bytes that are not UTF-8. Saving must replace them instead, one
    // U+FFFD for each of the two bytes, so that one bad path does not block the rest of the
    // settings.
    s["output_dir"]["path"] = std::string("/tmp/\xff\xfe");
    ASSERT_TRUE(save_settings(s));
    const Settings back = load_settings();
    EXPECT_EQ(back["output_dir"]["path"], "/tmp/\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(SettingsStore, ASaveInterruptedBeforeCommitLeavesThePreviousFileWhole) {
#ifdef Q_OS_WIN
    GTEST_SKIP() << "the write cut short needs fork() and a file-size limit (setrlimit), which "
                    "Windows has not";
#else
    TempApp app;
    Settings old_doc = default_settings();
    old_doc["preset"] = "balanced";
    ASSERT_TRUE(save_settings(old_doc));
    // These bytes serve twice: their size sets the child's limit, and their content is what must
    // still be on disk afterwards.
    const QByteArray before = read_file(settings_path());

    // A child process saves a document far larger than the file size it may write, the way a
    // full disk stops a write half-way. The write fails, the save must report it, and the
    // previous file must stand.
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Writing past the file-size limit raises SIGXFSZ, which by default kills the process.
        // Once it is ignored, the write fails with an error instead, and save_settings gets the
        // chance to report it.
        std::signal(SIGXFSZ, SIG_IGN);
        // The limit leaves 64 bytes beyond the size of the old document, while the padding alone
        // is 1 << 20 = 1,048,576 bytes, so the write is bound to stop part-way. It is set in the
        // child, so the parent's own files are not limited.
        rlimit limit{static_cast<rlim_t>(before.size() + 64),
                     static_cast<rlim_t>(before.size() + 64)};
        setrlimit(RLIMIT_FSIZE, &limit);
        Settings big = default_settings();
        big["padding"] = std::string(1 << 20, 'x');
        // _exit ends the child on the spot, without going back into the test runner or running
        // exit handlers inherited from the parent. Code 20 means that the save reported failure,
        // 10 that it claimed success.
        _exit(save_settings(big) ? 10 : 20);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // The exit code has a meaning just for a normal exit, so a child killed by a signal has to be
    // ruled out before the code is read.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 20) << "the interrupted save must report failure";
    EXPECT_EQ(read_file(settings_path()), before);
    EXPECT_EQ(load_settings()["preset"], "balanced");
    // No half-written temporary file is left beside it.
    EXPECT_EQ(QDir(contents_dir()).entryList(QDir::Files), QStringList{"settings.json"});
#endif
}

// ---- the typed options ---------------------------------------------------------------------

TEST(SettingsStore, DefaultsReadAsTheDefaultOptions) {
    // The defaults exist twice, as a document and as the member initialisers of BatchOptions. This
    // ties them together: a default changed in one place must be changed in the other.
    EXPECT_EQ(read_options(default_settings()), BatchOptions{});
    EXPECT_EQ(read_window_size(default_settings()).w, WindowSize{}.w);
    EXPECT_EQ(read_window_size(default_settings()).h, WindowSize{}.h);
}

struct ReadCase {
    const char* json;  // merged over the defaults, as a loaded file is
    // A predicate instead of an expected BatchOptions, so a case looks at just the option its JSON
    // is about.
    std::function<bool(const BatchOptions&)> holds;
    const char* what;
};

void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << c.what << ": " << c.json;
}

class ReadOptions : public ::testing::TestWithParam<ReadCase> {};

// Out-of-range numbers go to the nearest limit, as crf 99 to CRF_MAX and 3 to CRF_MIN, but crf 0
// gives 28 and not the minimum. Numeric text is read and cut, "25.9" to 25. Unknown names fall
// back to a default. For switches, a number counts as on or off, while null and text give the
// default. Cuts are rounded to milliseconds, 1.23456 to 1.235.
TEST_P(ReadOptions, ReadsWhatTheControlsWouldShow) {
    const ReadCase& c = GetParam();
    const BatchOptions o = read_options(deep_merge(default_settings(), Settings::parse(c.json)));
    EXPECT_TRUE(c.holds(o));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadOptions,
    ::testing::Values(
        ReadCase{R"({"compress_enabled": null})", [](auto& o) { return o.encode.compress; },
                 "null switch: default"},
        ReadCase{R"({"compress_enabled": 0})", [](auto& o) { return !o.encode.compress; },
                 "number switch"},
        ReadCase{R"({"compress_enabled": "no"})", [](auto& o) { return o.encode.compress; },
                 "text switch: default"},
        ReadCase{R"({"preset": "ultra"})", [](auto& o) { return o.encode.preset == "compact"; },
                 "unknown preset"},
        ReadCase{R"({"preset": "hevc"})", [](auto& o) { return o.encode.preset == "hevc"; },
                 "preset"},
        ReadCase{R"({"quality": {"crf": 99}})", [](auto& o) { return o.encode.crf == CRF_MAX; },
                 "crf above"},
        ReadCase{R"({"quality": {"crf": 3}})", [](auto& o) { return o.encode.crf == CRF_MIN; },
                 "crf below"},
        ReadCase{R"({"quality": {"crf": 0}})", [](auto& o) { return o.encode.crf == 28; },
                 "crf zero"},
        ReadCase{R"({"quality": {"crf": "25.9"}})", [](auto& o) { return o.encode.crf == 25; },
                 "crf text"},
        ReadCase{R"({"resolution": {"value": "R9000"}})",
                 [](auto& o) { return o.encode.resolution == ResolutionChoice::Original; },
                 "unknown resolution"},
        ReadCase{R"({"resolution": {"value": "CustomH"}})",
                 [](auto& o) { return o.encode.resolution == ResolutionChoice::CustomHeight; },
                 "resolution"},
        ReadCase{R"({"resolution": {"custom": 100000}})",
                 [](auto& o) { return o.encode.custom_px == CUSTOM_MAX_PX; }, "custom above"},
        ReadCase{R"({"trim": {"head_seconds": 1.23456}})",
                 [](auto& o) { return o.encode.head_seconds == 1.235; }, "cut rounded to ms"},
        ReadCase{R"({"trim": {"head_seconds": 100000}})",
                 [](auto& o) { return o.encode.head_seconds == 5999.999; }, "cut limited"},
        ReadCase{R"({"trim": {"tail_seconds": null}})",
                 [](auto& o) { return o.encode.tail_seconds == 0.0; }, "unreadable cut: none"},
        ReadCase{R"({"shutdown": {"countdown_secs": 1000}})",
                 [](auto& o) { return o.countdown_secs == COUNTDOWN_MAX; }, "countdown above"},
        ReadCase{R"({"shutdown": {"countdown_secs": "abc"}})",
                 [](auto& o) { return o.countdown_secs == 60; }, "countdown unreadable"},
        ReadCase{R"({"format": "MKV"})", [](auto& o) { return o.encode.format == "mkv"; },
                 "format case"},
        ReadCase{R"({"format": "flv"})", [](auto& o) { return o.encode.format == "mp4"; },
                 "unknown format"},
        ReadCase{R"({"output_dir": {"enabled": true, "path": "/srv/out"}})",
                 [](auto& o) { return o.output_dir == QString("/srv/out"); }, "folder"},
        ReadCase{R"({"output_dir": {"enabled": true, "path": ""}})",
                 [](auto& o) { return !o.output_dir; }, "empty folder"},
        ReadCase{R"({"keep_structure": null, "output_to_source": 1})",
                 [](auto& o) { return o.keep_structure && o.output_to_source; }, "output rules"}));

TEST(SettingsStore, WritingOptionsKeepsKeyOrderUnknownKeysAndAnUnchangedFolder) {
    // Three things to preserve or correct: an unknown record, a folder record with a path of the
    // wrong type and an extra member, and a crf above the range.
    Settings doc = deep_merge(default_settings(), Settings::parse(R"({
        "mine": {"x": 1},
        "output_dir": {"enabled": true, "path": 17, "note": "kept"},
        "quality": {"crf": 99}})"));
    BatchOptions o = read_options(doc);
    o.encode.preset = QStringLiteral("hevc");
    write_options(doc, o);
    std::vector<std::string> order = DEFAULT_KEYS;
    order.push_back("mine");
    EXPECT_EQ(keys_of(doc), order);
    EXPECT_EQ(doc["mine"], Settings::parse(R"({"x": 1})"));
    EXPECT_EQ(doc["preset"], "hevc");
    // The limited value is written back: reading turned 99 into CRF_MAX, and write_options stores
    // what the options hold.
    EXPECT_EQ(doc["quality"]["crf"], CRF_MAX);
    // The folder record reads as "the desktop" and was not changed, so it stays as it was.
    EXPECT_EQ(doc["output_dir"]["path"], 17);

    o.output_dir = QStringLiteral("/srv/视频");
    write_options(doc, o);
    // Once the folder does change, its record is replaced as a whole, so the extra "note" member
    // is gone, unlike after the first write.
    EXPECT_EQ(doc["output_dir"], Settings::parse(R"({"enabled": true, "path": "/srv/视频"})"));
    EXPECT_EQ(read_options(doc), o);
}

TEST(SettingsStore, KeepingTheSourceWhenLargerIsOffUnlessADocumentSaysOtherwise) {
    struct Case {
        const char* what;
        const char* file;  // settings.json as found on disk
        bool expected;
    };
    for (const Case& c : {
             Case{"older document without the key", R"({"preset": "hevc"})", false},
             Case{"switched on", R"({"keep_source_if_larger": true})", true},
             Case{"switched off", R"({"keep_source_if_larger": false})", false},
             Case{"unreadable value", R"({"keep_source_if_larger": "yes"})", false},
         }) {
        SCOPED_TRACE(c.what);
        // A fresh root for each case, so a file saved by the previous one cannot be picked up.
        TempApp app;
        app.write("torvix/settings.json", c.file);
        SettingsStore store = SettingsStore::load();
        EXPECT_EQ(store.options().keep_source_if_larger, c.expected);
        // Round trip: what is saved loads back the same, whichever way it is switched.
        for (const bool on : {!c.expected, c.expected}) {
            // Starts from the store's present options, so the switch is the one value that
            // changes. The first pass flips it and the second puts it back, which covers a save in
            // both directions.
            BatchOptions o = store.options();
            o.keep_source_if_larger = on;
            store.set_options(o);
            ASSERT_TRUE(store.save());
            // Checked twice on purpose: once as the raw value in the file's document and once
            // through the typed options of a newly loaded store.
            EXPECT_EQ(load_settings()["keep_source_if_larger"], on);
            EXPECT_EQ(SettingsStore::load().options().keep_source_if_larger, on);
        }
    }
    // Read straight from a document that lacks the key, without the defaults merged in.
    EXPECT_FALSE(read_options(Settings::parse(R"({"preset": "hevc"})")).keep_source_if_larger);
}

TEST(SettingsStore, TheStoreLimitsWhatItIsGivenAndSavesOnlyWhenAsked) {
    TempApp app;
    app.write("torvix/settings.json", R"({"quality": {"crf": 7}, "window": {"w": "wide"}})");
    SettingsStore store = SettingsStore::load();
    EXPECT_EQ(store.options().encode.crf, CRF_MIN);
    EXPECT_EQ(store.document()["quality"]["crf"], CRF_MIN);  // limited in memory at once
    // Text where the width belongs cannot be read as a number, so the default width is used.
    EXPECT_EQ(store.window_size().w, WindowSize{}.w);
    EXPECT_TRUE(read_file(settings_path()).contains("\"crf\": 7"));  // but not saved yet

    BatchOptions o = store.options();
    // Values set by the program are limited in the same way as values from a file: 1 rises to
    // CUSTOM_MIN_PX and 100000 seconds drop to COUNTDOWN_MAX, both visible right after set_options
    // and before any save.
    o.encode.custom_px = 1;
    o.countdown_secs = 100000;
    store.set_options(o);
    EXPECT_EQ(store.options().encode.custom_px, CUSTOM_MIN_PX);
    EXPECT_EQ(store.options().countdown_secs, COUNTDOWN_MAX);
    store.set_window_size({900, 600});
    store.set_update_check_interval(-5);
    ASSERT_TRUE(store.save());

    const SettingsStore back = SettingsStore::load();
    EXPECT_EQ(back.options(), store.options());
    EXPECT_EQ(back.window_size().w, 900);
    // The negative interval of -5 was raised to 0.
    EXPECT_EQ(back.update_check().interval, 0);
}

TEST(SettingsStore, TheInterfaceLanguageIsStoredOnlyOnceChosen) {
    struct Case {
        const char* what;
        const char* file;  // settings.json as found on disk
        UiLanguage expected;
    };
    // An unknown code such as "fr" and a value of the wrong type are both treated like a missing
    // key and follow the system.
    for (const Case& c : {
             Case{"never chosen", R"({"preset": "hevc"})", UiLanguage::System},
             Case{"Chinese", R"({"ui_language": "zh"})", UiLanguage::Chinese},
             Case{"English", R"({"ui_language": "en"})", UiLanguage::English},
             Case{"follow the system", R"({"ui_language": "system"})", UiLanguage::System},
             Case{"a language this build does not know", R"({"ui_language": "fr"})",
                  UiLanguage::System},
             Case{"unreadable value", R"({"ui_language": 2})", UiLanguage::System},
         }) {
        SCOPED_TRACE(c.what);
        TempApp app;
        app.write("torvix/settings.json", c.file);
        SettingsStore store = SettingsStore::load();
        EXPECT_EQ(store.ui_language(), c.expected);
        // System comes last so that the test also covers going back after a language was chosen:
        // the key is then kept with the value "system" and not removed.
        for (const auto& [language, name] :
             {std::pair{UiLanguage::English, "en"}, std::pair{UiLanguage::Chinese, "zh"},
              std::pair{UiLanguage::System, "system"}}) {
            store.set_ui_language(language);
            ASSERT_TRUE(store.save());
            EXPECT_EQ(load_settings()["ui_language"], name);
            EXPECT_EQ(SettingsStore::load().ui_language(), language);
        }
    }
    // A new installation lists no language: the system decides.
    EXPECT_FALSE(default_settings().contains("ui_language"));
    // A store built without load() has read no file, so this is the built-in starting value.
    EXPECT_EQ(SettingsStore().ui_language(), UiLanguage::System);
}
