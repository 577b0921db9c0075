#include "core/json.h"
#include "ffmpeg/media_fixture.h"
#include "support/temp_app.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

using namespace torvix;
using torvix::test::read_file;

namespace {

// An installed layout in a temporary folder: the program alone in the root, its contents folder
// beside it, and (unless `with_ffmpeg` is false) the system's ffmpeg linked into that folder.
class Installed {
public:
    explicit Installed(bool with_ffmpeg = true) {
        EXPECT_TRUE(QFile::copy(QStringLiteral(TORVIX_BUILD_DIR "/") + EXE, root(EXE)));
        QDir().mkpath(root(QStringLiteral("torvix")));
        if (with_ffmpeg) {
#ifdef Q_OS_WIN
            // A copy, not a link: Windows deletes no file of a running image, and another test
            // program may be running the same ffmpeg.exe when a test here removes the folder.
            EXPECT_TRUE(
                QFile::copy(test::real_ffmpeg(), root(QStringLiteral("torvix/ffmpeg.exe"))));
#else
            EXPECT_TRUE(
                test::place_program(test::real_ffmpeg(), root(QStringLiteral("torvix/ffmpeg"))));
#endif
        }
    }
#ifdef Q_OS_WIN
    static constexpr const char* EXE = "torvix-compressor.exe";
    // Where the program is placed, ffmpeg.exe as the program reports it.
    QString ffmpeg() const {
        return QDir::toNativeSeparators(root(QStringLiteral("torvix/ffmpeg.exe")));
    }
#else
    static constexpr const char* EXE = "torvix-compressor";
    QString ffmpeg() const {
        return root(QStringLiteral("torvix/ffmpeg"));
    }
#endif
    QString root(const QString& rel = {}) const {
        return rel.isEmpty() ? dir_.path() : dir_.filePath(rel);
    }
    // Runs the program with the arguments and an environment whose PATH has no ffmpeg.
    int run(const QStringList& args) const {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
#ifdef Q_OS_WIN
        // The build's program finds its Qt and C++ runtime DLLs on PATH (a release carries
        // them beside it); no folder that holds an ffmpeg.exe stays on it.
        QStringList path;
        for (const QString& dir : env.value(QStringLiteral("PATH")).split(QLatin1Char(';'))) {
            if (!dir.isEmpty() &&
                !QFileInfo::exists(QDir(dir).filePath(QStringLiteral("ffmpeg.exe")))) {
                path << dir;
            }
        }
        env.insert(QStringLiteral("PATH"), path.join(QLatin1Char(';')));
#else
        env.insert(QStringLiteral("PATH"), root(QStringLiteral("no-such-bin")));
#endif
        env.insert(QStringLiteral("HOME"), root());
        env.remove(QStringLiteral("TORVIX_DEV_RUN"));
        p.setProcessEnvironment(env);
        p.start(root(EXE), args);
        if (!p.waitForFinished(30000)) {
            p.kill();
            return -1;
        }
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
    }
    Json report() const {
        return Json::parse(read_file(root(QStringLiteral("torvix/selftest.json"))).toStdString());
    }

private:
    QTemporaryDir dir_;
};

// Returns the keys in the object's own order. The expected lists are in the order of writing and
// not alphabetical, so comparing them checks the order of the report as well as its content.
std::vector<std::string> keys_of(const Json& obj) {
    std::vector<std::string> keys;
    for (auto it = obj.begin(); it != obj.end(); ++it) {
        keys.push_back(it.key());
    }
    return keys;
}

}  // namespace

TEST(SelfTest, ReportsAWorkingInstallation) {
    Installed inst;
    EXPECT_EQ(inst.run({"--lang", "zh", "--selftest"}), 0);
    const Json r = inst.report();
    EXPECT_EQ(keys_of(r),
              (std::vector<std::string>{
                  "app", "version", "frozen", "app_dir", "desktop_dir", "default_preset",
                  "preset_keys", "ok", "ffmpeg", "default_output_dir", "default_command", "naming",
                  "keep_structure", "output_to_source", "estimate_699mb_default_mb",
                  "estimate_recompressed_16mb_mb", "hidden_console"}));
    EXPECT_EQ(r["app"], "托维视频压缩器");
    EXPECT_EQ(r["version"], "2.10");
    EXPECT_EQ(r["frozen"], true);
    EXPECT_EQ(r["app_dir"], inst.root().toStdString());
    EXPECT_EQ(r["ok"], true);
    EXPECT_EQ(r["ffmpeg"], inst.ffmpeg().toStdString());
    EXPECT_EQ(r["default_output_dir"], r["desktop_dir"]);
    ASSERT_TRUE(r["default_command"].is_array());
    EXPECT_EQ(r["default_command"][0], r["ffmpeg"]);
    EXPECT_EQ(r["default_command"].back(), "out.mp4");
    EXPECT_EQ(r["preset_keys"],
              Json::parse(R"(["high", "balanced", "compact", "extreme", "compat", "hevc", "av1"])"));
    EXPECT_EQ(r["naming"],
              Json::parse(R"({"default": "<原名>_1.mp4", "source_dir": "<原名>~1.mp4"})"));
    EXPECT_EQ(r["estimate_699mb_default_mb"], 41.9);
    EXPECT_EQ(r["estimate_recompressed_16mb_mb"], 16.7);
#ifdef Q_OS_WIN
    EXPECT_EQ(r["hidden_console"], true);  // ffmpeg starts without a console window
#else
    EXPECT_TRUE(r["hidden_console"].is_null());
#endif
    // Written readable: two-space indentation, Chinese unescaped.
    const QByteArray text = read_file(inst.root("torvix/selftest.json"));
    EXPECT_TRUE(text.startsWith("{\n  \"app\": \"托维视频压缩器\","));
}

TEST(SelfTest, IgnoresTheUsersSettingsAndLeavesOneReport) {
    Installed inst;
    ASSERT_EQ(inst.run({"--selftest"}), 0);
    const Json first = inst.report();
    QFile settings(inst.root("torvix/settings.json"));
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    // Each of these values differs from the defaults, and the codec, the container and the sound
    // would all show in a command built from them. An unchanged command therefore means the file
    // was not used.
    settings.write(R"({"preset": "hevc", "format": "webm", "mute": true})");
    settings.close();
    ASSERT_EQ(inst.run({"--selftest"}), 0);
    const Json second = inst.report();
    EXPECT_EQ(second["default_command"], first["default_command"]);
    EXPECT_EQ(second["estimate_699mb_default_mb"], first["estimate_699mb_default_mb"]);
}

TEST(SelfTest, MissingFfmpegStopsTheReportAfterOk) {
    Installed inst(/*with_ffmpeg=*/false);
    EXPECT_EQ(inst.run({"--selftest"}), 1);
    const Json r = inst.report();
    // The list is the full one up to "ok", and then "error" stands where "ffmpeg" would follow.
    // The report is still written, though the status is 1.
    EXPECT_EQ(keys_of(r),
              (std::vector<std::string>{"app", "version", "frozen", "app_dir", "desktop_dir",
                                        "default_preset", "preset_keys", "ok", "error"}));
    EXPECT_EQ(r["ok"], false);
    EXPECT_TRUE(QString::fromStdString(r["error"].get<std::string>()).contains("ffmpeg"));
}

TEST(SelfTest, AnUnwritableContentsFolderGivesStatusTwo) {
    Installed inst;
    // A plain file takes the place of the contents folder, so no report can be created under it.
    // This removes the ffmpeg link too, yet the expected status is 2 and not the 1 of a missing
    // ffmpeg.
    QDir(inst.root("torvix")).removeRecursively();
    QFile blocker(inst.root("torvix"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_EQ(inst.run({"--selftest"}), 2);
}
