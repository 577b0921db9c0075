// The command line as a script sees it: the real torvix-cli started as a child process on clips
// generated at test time, its flags read back as the options the window would hold, its JSON
// events, its exit statuses, and Ctrl+C in the middle of an encode.
#include "core/file_cuts.h"
#include "core/json.h"
#include "core/partial_output.h"
#include "core/settings_store.h"
#include "detect/detect_fixture.h"
#include "detect/segment_detect.h"
#include "detect/sure_cuts.h"
#include "ffmpeg/media_fixture.h"
#include "support/qt_print.h"
#include "watch/file_list.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <functional>

#ifdef Q_OS_LINUX
#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

#include <csignal>
#endif

namespace torvix {
namespace {

#ifdef Q_OS_WIN
constexpr const char* CLI_EXE = "torvix-cli.exe";
#else
constexpr const char* CLI_EXE = "torvix-cli";
#endif

QString cli_program() {
    return QStringLiteral(TORVIX_BUILD_DIR "/") + QLatin1String(CLI_EXE);
}

struct Outcome {
    int status = -1;
    QByteArray out;
    QByteArray err;
};

// Runs the program to its end with the arguments; the environment's own development switch is
// taken away, so where the program looks for its files is decided by its folder alone.
Outcome run_cli(const QStringList& args, const QString& program = cli_program()) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("TORVIX_DEV_RUN"));
    p.setProcessEnvironment(env);
    p.start(program, args);
    EXPECT_TRUE(p.waitForStarted(30000)) << program.toStdString();
    EXPECT_TRUE(p.waitForFinished(300000));
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            p.readAllStandardError()};
}

// The events of a JSON run, one object a line; a line that does not parse fails the test.
std::vector<Json> events_of(const QByteArray& out) {
    std::vector<Json> events;
    for (const QByteArray& line : out.split('\n')) {
        if (line.trimmed().isEmpty()) {
            continue;
        }
        Json e = Json::parse(line.constData(), nullptr, /*allow_exceptions=*/false);
        EXPECT_FALSE(e.is_discarded()) << "not JSON: " << line.toStdString();
        EXPECT_TRUE(e.contains("event")) << line.toStdString();
        if (!e.is_discarded()) {
            events.push_back(std::move(e));
        }
    }
    return events;
}

std::vector<Json> of_kind(const std::vector<Json>& events, const std::string& kind) {
    std::vector<Json> out;
    for (const Json& e : events) {
        if (e.value("event", "") == kind) {
            out.push_back(e);
        }
    }
    return out;
}

// Every file under `dir`, hidden ones included, relative to it.
QStringList files_under(const QString& dir) {
    QStringList out;
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        out << QDir(dir).relativeFilePath(it.next());
    }
    out.sort();
    return out;
}

// ---- every flag gives the options the window would make ----------------------------------

// What the window holds after the same choices: the defaults of a new installation, changed
// as the controls change them.
struct OptionsCase {
    const char* name;
    QStringList args;
    std::function<void(BatchOptions&)> expect;
};

void PrintTo(const OptionsCase& c, std::ostream* os) {
    *os << c.name;
}

// The options document the program printed, and the one the settings store writes for the
// expected options: compared whole, so a flag that changes a wrong key, or one key too many,
// shows.
Json printed_options(const QStringList& args) {
    const Outcome o = run_cli(
        QStringList{QStringLiteral("--no-settings"), QStringLiteral("--print-options")} + args);
    EXPECT_EQ(o.status, 0) << o.err.toStdString();
    const Json doc = Json::parse(o.out.constData(), nullptr, false);
    EXPECT_FALSE(doc.is_discarded()) << o.out.toStdString();
    return doc.is_discarded() ? Json() : doc["options"];
}

Json expected_options(const BatchOptions& o) {
    Settings doc = default_settings();
    write_options(doc, o);
    return doc;
}

class FlagOptions : public ::testing::TestWithParam<OptionsCase> {};

TEST_P(FlagOptions, GiveTheOptionsTheWindowWouldHold) {
    const OptionsCase& c = GetParam();
    BatchOptions expected;
    c.expect(expected);
    const Json printed = printed_options(c.args);
    EXPECT_EQ(printed, expected_options(expected))
        << "printed:  " << printed.dump() << "\nexpected: " << expected_options(expected).dump();
}

const QString OUT_DIR = QDir::cleanPath(QDir::tempPath() + QStringLiteral("/torvix cli 输出"));

INSTANTIATE_TEST_SUITE_P(
    Table, FlagOptions,
    ::testing::Values(
        OptionsCase{"nothing", {}, [](BatchOptions&) {}},
        // Without the override the CRF follows the preset, as the preset list does it.
        OptionsCase{"preset",
                    {"--preset", "high"},
                    [](BatchOptions& o) {
                        o.encode.preset = "high";
                        o.encode.crf = 23;
                    }},
        OptionsCase{"short_preset",
                    {"-p", "extreme"},
                    [](BatchOptions& o) {
                        o.encode.preset = "extreme";
                        o.encode.crf = 30;
                    }},
        // With the override given first, a later preset keeps it.
        OptionsCase{"crf_then_preset",
                    {"--crf", "20", "--preset", "high"},
                    [](BatchOptions& o) {
                        o.encode.crf_override = true;
                        o.encode.crf = 20;
                        o.encode.preset = "high";
                    }},
        OptionsCase{"preset_then_crf",
                    {"--preset", "extreme", "--crf", "19"},
                    [](BatchOptions& o) {
                        o.encode.preset = "extreme";
                        o.encode.crf_override = true;
                        o.encode.crf = 19;
                    }},
        OptionsCase{"crf_back_to_preset",
                    {"--crf", "20", "--crf", "preset"},
                    [](BatchOptions& o) { o.encode.crf = 28; }},
        OptionsCase{"crf_edges",
                    {"--crf", "34"},
                    [](BatchOptions& o) {
                        o.encode.crf_override = true;
                        o.encode.crf = 34;
                    }},
        OptionsCase{"resolution_720",
                    {"--resolution", "720"},
                    [](BatchOptions& o) {
                        o.encode.resize = true;
                        o.encode.resolution = ResolutionChoice::R720;
                    }},
        OptionsCase{"resolution_1080p",
                    {"-r", "1080p"},
                    [](BatchOptions& o) {
                        o.encode.resize = true;
                        o.encode.resolution = ResolutionChoice::R1080;
                    }},
        OptionsCase{"resolution_width",
                    {"--resolution", "width:640"},
                    [](BatchOptions& o) {
                        o.encode.resize = true;
                        o.encode.resolution = ResolutionChoice::CustomWidth;
                        o.encode.custom_px = 640;
                    }},
        OptionsCase{"resolution_height",
                    {"--resolution", "height=480"},
                    [](BatchOptions& o) {
                        o.encode.resize = true;
                        o.encode.resolution = ResolutionChoice::CustomHeight;
                        o.encode.custom_px = 480;
                    }},
        OptionsCase{
            "resolution_back_to_original", {"-r", "480", "-r", "original"}, [](BatchOptions&) {}},
        OptionsCase{
            "container", {"--container", "MKV"}, [](BatchOptions& o) { o.encode.format = "mkv"; }},
        OptionsCase{"format_alias",
                    {"--format", "webm"},
                    [](BatchOptions& o) { o.encode.format = "webm"; }},
        // A cut length switches the cut on; the end not given is not cut.
        OptionsCase{"trim_head",
                    {"--trim-head", "1:30"},
                    [](BatchOptions& o) {
                        o.encode.trim = true;
                        o.encode.head_seconds = 90.0;
                        o.encode.trim_tail = false;
                    }},
        OptionsCase{"trim_both",
                    {"--trim-tail", "12.5", "--trim-head", "01:02:250"},
                    [](BatchOptions& o) {
                        o.encode.trim = true;
                        o.encode.head_seconds = 62.25;
                        o.encode.tail_seconds = 12.5;
                    }},
        OptionsCase{"trim_off",
                    {"--trim-head", "5", "--no-trim"},
                    [](BatchOptions& o) {
                        o.encode.head_seconds = 5.0;
                        o.encode.trim_tail = false;
                    }},
        OptionsCase{"mute", {"--mute"}, [](BatchOptions& o) { o.encode.mute = true; }},
        OptionsCase{
            "keep_sound", {"--keep-sound"}, [](BatchOptions& o) { o.encode.keep_sound = true; }},
        OptionsCase{"gpu", {"--gpu"}, [](BatchOptions& o) { o.encode.gpu = true; }},
        OptionsCase{"fast_cut",
                    {"--no-compress", "--trim-tail", "3"},
                    [](BatchOptions& o) {
                        o.encode.compress = false;
                        o.encode.trim = true;
                        o.encode.trim_head = false;
                        o.encode.tail_seconds = 3.0;
                    }},
        OptionsCase{"target_mb",
                    {"--target-size", "12.5MB"},
                    [](BatchOptions& o) {
                        o.encode.smart_mode = SmartMode::TargetSize;
                        o.encode.target_mb = 12.5;
                    }},
        OptionsCase{"target_plain_mb",
                    {"--target-size", "200"},
                    [](BatchOptions& o) {
                        o.encode.smart_mode = SmartMode::TargetSize;
                        o.encode.target_mb = 200.0;
                    }},
        OptionsCase{"target_percent",
                    {"--target-size", "30%"},
                    [](BatchOptions& o) {
                        o.encode.smart_mode = SmartMode::TargetSize;
                        o.encode.target_unit = TargetUnit::Percent;
                        o.encode.target_percent = 30;
                    }},
        OptionsCase{"quality_high",
                    {"--quality", "high"},
                    [](BatchOptions& o) {
                        o.encode.smart_mode = SmartMode::TargetQuality;
                        o.encode.quality_level = QualityLevel::High;
                    }},
        OptionsCase{"quality_chinese",
                    {"--quality", "省空间"},
                    [](BatchOptions& o) {
                        o.encode.smart_mode = SmartMode::TargetQuality;
                        o.encode.quality_level = QualityLevel::Compact;
                    }},
        OptionsCase{"smart_off",
                    {"--quality", "high", "--no-smart"},
                    [](BatchOptions& o) { o.encode.quality_level = QualityLevel::High; }},
        OptionsCase{"output_dir",
                    {"--output-dir", OUT_DIR},
                    [](BatchOptions& o) { o.output_dir = OUT_DIR; }},
        OptionsCase{"output_dir_after_beside",
                    {"--beside-source", "-o", OUT_DIR},
                    [](BatchOptions& o) { o.output_dir = OUT_DIR; }},
        OptionsCase{"beside_source",
                    {"--beside-source"},
                    [](BatchOptions& o) { o.output_to_source = true; }},
        OptionsCase{"desktop", {"-o", OUT_DIR, "--desktop"}, [](BatchOptions&) {}},
        OptionsCase{"flat", {"--flat"}, [](BatchOptions& o) { o.keep_structure = false; }},
        OptionsCase{"keep_source_if_larger",
                    {"--keep-source-if-larger"},
                    [](BatchOptions& o) { o.keep_source_if_larger = true; }},
        OptionsCase{"include_compressed",
                    {"--include-compressed"},
                    [](BatchOptions& o) { o.skip_compressed = false; }}),
    [](const ::testing::TestParamInfo<OptionsCase>& info) { return std::string(info.param.name); });

// The window's switches turned off again by their flags, from a settings file that has them on.
TEST(CliSettings, FlagsChangeWhatTheSettingsFileGivesAndLeaveTheRest) {
    QTemporaryDir dir;
    BatchOptions stored;
    stored.encode.preset = "balanced";
    stored.encode.crf_override = true;
    stored.encode.crf = 21;
    stored.encode.mute = true;
    stored.encode.gpu = true;
    stored.encode.keep_sound = true;
    stored.encode.format = "mov";
    stored.keep_structure = false;
    stored.keep_source_if_larger = true;
    stored.skip_compressed = false;
    stored.encode.smart_mode = SmartMode::TargetSize;
    stored.encode.target_unit = TargetUnit::Percent;
    stored.encode.target_percent = 40;
    Settings doc = default_settings();
    BatchOptions with_shutdown = stored;
    with_shutdown.shutdown = true;
    write_options(doc, with_shutdown);
    const QString path = dir.filePath(QStringLiteral("mine.json"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray::fromStdString(doc.dump(2)));
    f.close();

    const auto read = [&](const QStringList& flags) {
        const Outcome o = run_cli(
            QStringList{QStringLiteral("--settings"), path, QStringLiteral("--print-options")} +
            flags);
        EXPECT_EQ(o.status, 0) << o.err.toStdString();
        const Json printed = Json::parse(o.out.constData(), nullptr, false);
        EXPECT_EQ(printed.value("settings_source", ""), path.toStdString());
        return printed.is_discarded() ? Json() : printed["options"];
    };
    // Everything as stored but the shutdown: a command line never powers the machine off.
    EXPECT_EQ(read({}), expected_options(stored));

    BatchOptions changed = stored;
    changed.encode.mute = false;
    changed.encode.gpu = false;
    changed.encode.keep_sound = false;
    changed.keep_structure = true;
    changed.keep_source_if_larger = false;
    changed.skip_compressed = true;
    changed.encode.smart_mode = SmartMode::Off;
    // The override stays on: a later preset keeps the stored CRF.
    changed.encode.preset = "hevc";
    EXPECT_EQ(read({"--no-mute", "--no-gpu", "--no-keep-sound", "--keep-structure",
                    "--keep-larger-output", "--skip-compressed", "--no-smart", "--preset", "hevc"}),
              expected_options(changed));
}

// Installed beside the window, the program reads the window's settings.json in the contents
// folder; --no-settings ignores it.
TEST(CliSettings, TheUsersSettingsAreTheDefaultsOfAnInstalledProgram) {
    QTemporaryDir root;
    const QString exe = root.filePath(QLatin1String(CLI_EXE));
    ASSERT_TRUE(QFile::copy(cli_program(), exe));
    ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("torvix")));
    BatchOptions stored;
    stored.encode.format = "mkv";
    stored.encode.mute = true;
    stored.encode.resize = true;
    stored.encode.resolution = ResolutionChoice::R480;
    Settings doc = default_settings();
    write_options(doc, stored);
    QFile f(root.filePath(QStringLiteral("torvix/settings.json")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray::fromStdString(doc.dump(2)));
    f.close();

    const Outcome users = run_cli({QStringLiteral("--print-options")}, exe);
    ASSERT_EQ(users.status, 0) << users.err.toStdString();
    EXPECT_EQ(Json::parse(users.out.constData())["options"], expected_options(stored));
    const Outcome clean =
        run_cli({QStringLiteral("--print-options"), QStringLiteral("--no-settings")}, exe);
    ASSERT_EQ(clean.status, 0);
    EXPECT_EQ(Json::parse(clean.out.constData())["options"], expected_options(BatchOptions{}));
}

// ---- bad arguments ----------------------------------------------------------------------

struct BadCase {
    const char* name;
    QStringList args;
    const char* says;  // a piece of the message on the standard error
};

void PrintTo(const BadCase& c, std::ostream* os) {
    *os << c.name;
}

class BadArguments : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadArguments, EndWithStatusTwoAndSayWhatIsWrongWithoutWritingAnything) {
    const BadCase& c = GetParam();
    QTemporaryDir out;
    // A clean start, unless the case is about the settings file.
    const QStringList defaults = c.args.contains(QStringLiteral("--settings"))
                                     ? QStringList{}
                                     : QStringList{QStringLiteral("--no-settings")};
    const Outcome o = run_cli(defaults + QStringList{QStringLiteral("-o"), out.path()} + c.args +
                              QStringList{test::clips().clip});
    EXPECT_EQ(o.status, 2) << o.out.toStdString();
    EXPECT_TRUE(QString::fromUtf8(o.err).contains(QString::fromUtf8(c.says)))
        << "stderr: " << o.err.toStdString();
    EXPECT_TRUE(o.out.isEmpty()) << o.out.toStdString();
    EXPECT_EQ(files_under(out.path()), QStringList());
}

INSTANTIATE_TEST_SUITE_P(
    Table, BadArguments,
    ::testing::Values(
        BadCase{"crf_low", {"--crf", "17"}, "18"}, BadCase{"crf_high", {"--crf", "35"}, "34"},
        BadCase{"crf_word", {"--crf", "best"}, "--crf"},
        BadCase{"preset", {"--preset", "tiny"}, "compact"},
        BadCase{"resolution", {"--resolution", "999"}, "--resolution"},
        BadCase{"custom_small", {"--resolution", "width:8"}, "16"},
        BadCase{"custom_large", {"--resolution", "height:9000"}, "8192"},
        BadCase{"container", {"--container", "flv"}, "webm"},
        BadCase{"trim", {"--trim-head", "soon"}, "--trim-head"},
        BadCase{"target_zero", {"--target-size", "0"}, "--target-size"},
        BadCase{"target_percent", {"--target-size", "150%"}, "100"},
        BadCase{"target_word", {"--target-size", "big"}, "MB"},
        BadCase{"quality", {"--quality", "best"}, "standard"},
        BadCase{"two_smart_modes", {"--quality", "high", "--target-size", "5"}, "--target-size"},
        BadCase{"jobs_zero", {"--jobs", "0"}, "--jobs"}, BadCase{"jobs_many", {"-j", "99"}, "32"},
        BadCase{"unknown_flag", {"--fast"}, "--fast"}, BadCase{"missing_value", {"--crf"}, "crf"},
        BadCase{"missing_input", {"/no/such/video.mp4"}, "/no/such/video.mp4"},
        BadCase{
            "settings_file", {"--settings", "/no/such/settings.json"}, "/no/such/settings.json"},
        BadCase{"settings_twice",
                {"--settings", "/no/such/settings.json", "--no-settings"},
                "--no-settings"},
        BadCase{"measure_alone", {"--measure"}, "--dry-run"},
        // Compression off with nothing to cut: the window's start refuses it too.
        BadCase{"nothing_to_run", {"--no-compress"}, "--no-compress"}),
    [](const ::testing::TestParamInfo<BadCase>& info) { return std::string(info.param.name); });

TEST(CliArguments, NoInputIsABadArgumentAndHelpIsNot) {
    const Outcome none = run_cli({QStringLiteral("--no-settings")});
    EXPECT_EQ(none.status, 2);
    EXPECT_FALSE(none.err.isEmpty());

    const Outcome help = run_cli({QStringLiteral("--help")});
    EXPECT_EQ(help.status, 0);
    const QString text = QString::fromUtf8(help.out);
    // Every flag with its line in Chinese and its line in English.
    for (const char* line : {"--crf N|preset", "画质 CRF 18–34", "quality CRF 18 to 34",
                             "--target-size SIZE", "目标体积", "target size", "--detect-segments",
                             "片头片尾", "--jobs", "--dry-run", "nothing is written"}) {
        EXPECT_TRUE(text.contains(QString::fromUtf8(line))) << line;
    }
    EXPECT_TRUE(help.err.isEmpty());
}

// ---- runs ----------------------------------------------------------------------------------

class CliRuns : public ::testing::Test {
protected:
    QTemporaryDir in_;
    QTemporaryDir out_;
    QString place(const QString& clip, const QString& name) {
        const QString to = in_.filePath(name);
        EXPECT_TRUE(QFile::copy(clip, to));
        return to;
    }
    QStringList base() const {
        return {QStringLiteral("--no-settings"), QStringLiteral("-o"), out_.path()};
    }
};

// The events of one file come in their order: added, probed, estimate, started, progress,
// finished; the finished record tells the output as it lies on disk.
TEST_F(CliRuns, JsonEventsFollowEachFileAndTheFailureKindNamesWhatWentWrong) {
    const QString a = place(test::clips().clip, QStringLiteral("a.mp4"));
    const QString b = place(test::clips().corrupt, QStringLiteral("b.mp4"));
    const Outcome o = run_cli(base() + QStringList{in_.path()});
    EXPECT_EQ(o.status, 1) << o.err.toStdString();
    const std::vector<Json> events = events_of(o.out);
    ASSERT_FALSE(events.empty());

    const auto order_of = [&](const QString& input) {
        std::vector<std::string> order;
        for (const Json& e : events) {
            if (e.value("input", "") == input.toStdString() &&
                (order.empty() || order.back() != e["event"])) {
                order.push_back(e["event"]);
            }
        }
        return order;
    };
    const std::vector<std::string> a_order = order_of(a);
    EXPECT_EQ(a_order.front(), "added");
    EXPECT_EQ(a_order.back(), "finished");
    std::vector<std::string> a_kinds = a_order;
    a_kinds.erase(std::remove(a_kinds.begin(), a_kinds.end(), "progress"), a_kinds.end());
    EXPECT_EQ(a_kinds,
              (std::vector<std::string>{"added", "probed", "estimate", "started", "finished"}));
    EXPECT_EQ(order_of(b),
              (std::vector<std::string>{"added", "probed", "estimate", "started", "finished"}));

    double last = -1.0;
    for (const Json& p : of_kind(events, "progress")) {
        if (p["input"] == a.toStdString()) {
            EXPECT_GE(p["fraction"].get<double>(), last);
            last = p["fraction"].get<double>();
        }
    }

    // The folder's two files, and a corrupt one is still a video by its name.
    const std::vector<Json> intake = of_kind(events, "intake");
    ASSERT_EQ(intake.size(), 1U);
    EXPECT_EQ(intake[0]["added"], 2);
    EXPECT_EQ(intake[0]["duplicates"], 0);

    const std::vector<Json> finished = of_kind(events, "finished");
    ASSERT_EQ(finished.size(), 2U);
    const Json& done = finished[0]["input"] == a.toStdString() ? finished[0] : finished[1];
    const Json& failed = finished[0]["input"] == a.toStdString() ? finished[1] : finished[0];
    EXPECT_EQ(done["status"], "done");
    const QString output = QString::fromStdString(done["output"].get<std::string>());
    EXPECT_TRUE(output.startsWith(out_.path())) << output.toStdString();
    EXPECT_EQ(done["size"].get<long long>(), QFileInfo(output).size());
    EXPECT_EQ(done["source_size"].get<long long>(), QFileInfo(a).size());
    EXPECT_DOUBLE_EQ(done["ratio"].get<double>(), static_cast<double>(QFileInfo(output).size()) /
                                                      static_cast<double>(QFileInfo(a).size()));
    EXPECT_EQ(done["crf"], 28);  // the default preset's
    EXPECT_TRUE(done["failure_kind"].is_null());
    EXPECT_EQ(test::ffprobe(output).duration > 1.5, true);

    EXPECT_EQ(failed["status"], "failed");
    EXPECT_TRUE(failed["output"].is_null());
    EXPECT_EQ(failed["failure_kind"], "no_duration");
    EXPECT_FALSE(failed["reason"].get<std::string>().empty());

    const std::vector<Json> summary = of_kind(events, "summary");
    ASSERT_EQ(summary.size(), 1U);
    EXPECT_EQ(events.back(), summary[0]);
    EXPECT_EQ(summary[0]["status"], 1);
    EXPECT_EQ(summary[0]["done"], 1);
    EXPECT_EQ(summary[0]["failed"], 1);
    ASSERT_EQ(summary[0]["failed_files"].size(), 1U);
    EXPECT_EQ(summary[0]["failed_files"][0]["input"], b.toStdString());
    EXPECT_EQ(summary[0]["failed_files"][0]["failure_kind"], "no_duration");
    // Only the finished output is left: no temporary file, nothing for the failed one.
    EXPECT_EQ(files_under(out_.path()), QStringList{QDir(out_.path()).relativeFilePath(output)});
}

// The flags reach the encode: a fixed width, the sound taken away, another container.
TEST_F(CliRuns, AllDoneIsStatusZeroAndTheOutputsFollowTheFlags) {
    const QString a = place(test::clips().clip, QStringLiteral("a.mp4"));
    const QString b = place(test::clips().mpeg4_mkv, QStringLiteral("b.mkv"));
    const Outcome o =
        run_cli(base() + QStringList{QStringLiteral("--flat"), QStringLiteral("--resolution"),
                                     QStringLiteral("width:160"), QStringLiteral("--mute"),
                                     QStringLiteral("--container"), QStringLiteral("mkv"),
                                     QStringLiteral("--crf"), QStringLiteral("30"),
                                     QStringLiteral("-j"), QStringLiteral("2"), a, b});
    EXPECT_EQ(o.status, 0) << o.err.toStdString();
    const std::vector<Json> finished = of_kind(events_of(o.out), "finished");
    ASSERT_EQ(finished.size(), 2U);
    for (const Json& f : finished) {
        EXPECT_EQ(f["status"], "done");
        EXPECT_EQ(f["crf"], 30);
        const QString output = QString::fromStdString(f["output"].get<std::string>());
        EXPECT_EQ(QFileInfo(output).absolutePath(), QDir(out_.path()).absolutePath());
        EXPECT_TRUE(output.endsWith(QStringLiteral(".mkv")));
        const test::FileInfo info = test::ffprobe(output);
        ASSERT_TRUE(info.first(QStringLiteral("video")));
        EXPECT_EQ(info.first(QStringLiteral("video"))->width, 160);
        EXPECT_EQ(info.first(QStringLiteral("video"))->height, 120);
        EXPECT_FALSE(info.first(QStringLiteral("audio")));
    }
}

// An output larger than its source is deleted when asked, and the run still counts as done;
// a folder without a video is a failed request.
TEST_F(CliRuns, ALargerOutputIsDroppedWhenAskedAndAFolderWithoutVideosFails) {
    const QString starved = place(test::starved_clip(), QStringLiteral("starved.mp4"));
    const Outcome dropped =
        run_cli(base() + QStringList{QStringLiteral("--keep-source-if-larger"), starved});
    EXPECT_EQ(dropped.status, 0) << dropped.err.toStdString();
    const std::vector<Json> events = events_of(dropped.out);
    const std::vector<Json> finished = of_kind(events, "finished");
    ASSERT_EQ(finished.size(), 1U);
    EXPECT_EQ(finished[0]["status"], "skipped_larger");
    EXPECT_TRUE(finished[0]["output"].is_null());
    EXPECT_GT(finished[0]["size"].get<long long>(), QFileInfo(starved).size());
    EXPECT_EQ(of_kind(events, "summary").at(0)["skipped_larger"], 1);
    EXPECT_EQ(files_under(out_.path()), QStringList());

    const QString empty = in_.filePath(QStringLiteral("nothing here"));
    ASSERT_TRUE(QDir().mkpath(empty));
    QFile note(QDir(empty).filePath(QStringLiteral("notes.txt")));
    ASSERT_TRUE(note.open(QIODevice::WriteOnly));
    note.close();
    const Outcome none = run_cli(base() + QStringList{empty});
    EXPECT_EQ(none.status, 1);
    const std::vector<Json> errors = of_kind(events_of(none.out), "error");
    ASSERT_EQ(errors.size(), 1U);
    EXPECT_EQ(errors[0]["kind"], "no_videos");
}

// A run over a list (--files-from, with or without --shard): what the list names that is gone
// or that the intake refuses is this run's failure, not a reason to stop the rest; only files of
// other shards (or done before) leave a run with nothing to do and status 0.
struct ListCase {
    const char* name;
    // The list's entries, under the input folder: "clip" a real clip, "text" a text file,
    // "gone" a name with no file.
    std::vector<std::pair<const char*, const char*>> entries;
    // The shard asked for: -1 none; otherwise the run takes the shard the "gone" entry is
    // not in, of two.
    int other_shard_of_gone = -1;
    int status;
    QStringList missing;  // names the summary lists as missing
    int done;             // files encoded
    const char* ending;   // "nothing_to_do", "error" (no video) or "summary"
};

void PrintTo(const ListCase& c, std::ostream* os) {
    *os << c.name;
}

class CliLists : public CliRuns, public ::testing::WithParamInterface<ListCase> {};

TEST_P(CliLists, ReportWhatIsGoneOrRefusedAndDoTheRest) {
    const ListCase& c = GetParam();
    QByteArray list;
    QString gone;
    for (const auto& [name, kind] : c.entries) {
        const QString path = in_.filePath(QString::fromUtf8(name));
        if (std::string_view(kind) == "clip") {
            place(test::clips().clip, QString::fromUtf8(name));
        } else if (std::string_view(kind) == "text") {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("not a video\n");
        } else {
            gone = path;
        }
        list += path.toUtf8() + '\n';
    }
    QTemporaryDir aside;
    const QString list_file = QDir(aside.path()).filePath(QStringLiteral("list.txt"));
    {
        QFile f(list_file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(list);
    }
    QStringList args = base() + QStringList{QStringLiteral("--files-from"), list_file,
                                            QStringLiteral("--ledger"), aside.filePath("ledger")};
    if (c.other_shard_of_gone >= 0) {
        ASSERT_FALSE(gone.isEmpty());
        args << QStringLiteral("--shard")
             << (in_shard(gone, Shard{0, 2}) ? QStringLiteral("1/2") : QStringLiteral("0/2"));
    }
    const Outcome o = run_cli(args);
    EXPECT_EQ(o.status, c.status) << o.out.toStdString() << o.err.toStdString();
    const std::vector<Json> events = events_of(o.out);
    QStringList said_missing;
    for (const Json& e : of_kind(events, "missing")) {
        said_missing << QFileInfo(QString::fromStdString(e["input"].get<std::string>())).fileName();
    }
    EXPECT_EQ(said_missing, c.missing);
    const std::vector<Json> summary = of_kind(events, "summary");
    if (std::string_view(c.ending) == "summary") {
        ASSERT_EQ(summary.size(), 1U) << o.out.toStdString();
        QStringList listed;
        for (const Json& m : summary[0]["missing"]) {
            listed << QFileInfo(QString::fromStdString(m.get<std::string>())).fileName();
        }
        EXPECT_EQ(listed, c.missing);
        EXPECT_EQ(summary[0]["status"], c.status);
        EXPECT_EQ(summary[0]["done"], c.done);
    } else {
        EXPECT_TRUE(summary.empty()) << o.out.toStdString();
    }
    EXPECT_EQ(of_kind(events, "nothing_to_do").size(),
              std::string_view(c.ending) == "nothing_to_do" ? 1U : 0U)
        << o.out.toStdString();
    const std::vector<Json> errors = of_kind(events, "error");
    if (std::string_view(c.ending) == "error") {
        ASSERT_EQ(errors.size(), 1U) << o.out.toStdString();
        EXPECT_EQ(errors[0]["kind"], "no_videos");
    } else {
        EXPECT_TRUE(errors.empty()) << o.out.toStdString();
    }
    EXPECT_EQ(of_kind(events, "finished").size(), static_cast<size_t>(c.done));
    EXPECT_EQ(files_under(out_.path()).size(), c.done);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CliLists,
    ::testing::Values(
        ListCase{"a_gone_file_fails_the_run_and_the_rest_is_done",
                 {{"a.mp4", "clip"}, {"gone.mp4", "gone"}},
                 -1,
                 1,
                 {QStringLiteral("gone.mp4")},
                 1,
                 "summary"},
        ListCase{"only_gone_files",
                 {{"gone.mp4", "gone"}},
                 -1,
                 1,
                 {QStringLiteral("gone.mp4")},
                 0,
                 "summary"},
        ListCase{"a_gone_file_of_the_other_shard_is_not_this_ones",
                 {{"gone.mp4", "gone"}},
                 0,
                 0,
                 {},
                 0,
                 "nothing_to_do"},
        ListCase{"only_files_that_are_not_video", {{"notes.txt", "text"}}, -1, 1, {}, 0, "error"},
        ListCase{"an_empty_list_is_a_share_of_nothing", {}, -1, 0, {}, 0, "nothing_to_do"}),
    [](const ::testing::TestParamInfo<ListCase>& info) { return std::string(info.param.name); });

// The plan: each file's output path and estimate, nothing written; --measure measures.
TEST_F(CliRuns, ADryRunPrintsThePlanAndWritesNothing) {
    // Given in another order than the names': the plan lists them as the window would.
    const QString a = place(test::clips().clip, QStringLiteral("ep10.mp4"));
    const QString b = place(test::clips().clip, QStringLiteral("ep2.mp4"));
    const QString out = out_.filePath(QStringLiteral("not yet"));
    for (const bool measure : {false, true}) {
        QStringList args = {QStringLiteral("--no-settings"),
                            QStringLiteral("-o"),
                            out,
                            QStringLiteral("--dry-run"),
                            a,
                            b};
        if (measure) {
            args << QStringLiteral("--measure");
        }
        const Outcome o = run_cli(args);
        EXPECT_EQ(o.status, 0) << o.err.toStdString();
        const std::vector<Json> events = events_of(o.out);
        EXPECT_TRUE(of_kind(events, "started").empty());
        const std::vector<Json> estimates = of_kind(events, "estimate");
        ASSERT_EQ(estimates.size(), 2U);
        QStringList outputs;
        for (const Json& e : estimates) {
            outputs << QString::fromStdString(e["output"].get<std::string>());
            EXPECT_GT(e["estimate"].get<long long>(), 0);
            EXPECT_EQ(e["measured"].get<bool>(), measure);
            EXPECT_EQ(e["samples"].get<int>() > 0, measure);
        }
        // Two names of their own in the folder the run would write to, in name order.
        EXPECT_EQ(outputs, (QStringList{QDir(out).filePath(QStringLiteral("ep2_1.mp4")),
                                        QDir(out).filePath(QStringLiteral("ep10_1.mp4"))}))
            << outputs.join(u' ').toStdString();
        EXPECT_FALSE(QFileInfo::exists(out));
        EXPECT_EQ(files_under(out_.path()), QStringList());
    }
}

// A copy of the program in a folder of its own marked as a development run, so the files it
// keeps (the fingerprints of the detection) stay in that folder.
class OwnFolderProgram {
public:
    OwnFolderProgram() {
        EXPECT_TRUE(QFile::copy(cli_program(), path()));
        QFile marker(root_.filePath(QStringLiteral("torvix-dev-run")));
        EXPECT_TRUE(marker.open(QIODevice::WriteOnly));
    }
    QString path() const { return root_.filePath(QLatin1String(CLI_EXE)); }

private:
    QTemporaryDir root_;
};

// --detect-segments cuts exactly what the detection's result list would have checked for the
// user (the sure openings and endings), and the cuts reach the encodes.
TEST_F(CliRuns, DetectedOpeningsAndEndingsAreCutAsTheResultListPreselectsThem) {
    const test::DetectClips& clips = test::detect_clips();
    const QString series = in_.filePath(QStringLiteral("series"));
    ASSERT_TRUE(QDir().mkpath(series));
    std::vector<DetectInput> inputs;
    for (const QString& ep : {clips.ep1, clips.ep2, clips.ep3, clips.ep4}) {
        const QString to = QDir(series).filePath(QFileInfo(ep).fileName());
        ASSERT_TRUE(QFile::copy(ep, to));
        inputs.push_back({to, test::ffprobe(to).duration});
    }
    std::atomic<bool> cancel{false};
    QHash<QString, FileCuts> expected;
    for (const SegmentFinding& f : detect_segments(test::real_ffmpeg(), inputs, cancel)) {
        expected.insert(f.path, sure_cuts(f));
    }

    const OwnFolderProgram program;
    const Outcome o =
        run_cli(base() + QStringList{QStringLiteral("--detect-segments"), series}, program.path());
    EXPECT_EQ(o.status, 0) << o.err.toStdString();
    const std::vector<Json> events = events_of(o.out);
    const std::vector<Json> segments = of_kind(events, "segments");
    ASSERT_EQ(segments.size(), inputs.size());
    // The same detection on the same files; the lengths it starts from are read by two probes,
    // which may round them differently by a millisecond.
    constexpr double SAME = 0.02;
    int cut = 0;
    for (const Json& e : segments) {
        const QString input = QString::fromStdString(e["input"].get<std::string>());
        ASSERT_TRUE(expected.contains(input)) << input.toStdString();
        const FileCuts want = expected.value(input);
        SCOPED_TRACE(input.toStdString());
        ASSERT_EQ(e["opening"].is_null(), !want.opening);
        if (want.opening) {
            EXPECT_NEAR(e["opening"][0].get<double>(), want.opening->start, SAME);
            EXPECT_NEAR(e["opening"][1].get<double>(), want.opening->end, SAME);
        }
        ASSERT_EQ(e["ending"].is_null(), !want.ending);
        if (want.ending) {
            EXPECT_NEAR(e["ending"].get<double>(), *want.ending, SAME);
        }
        cut += want.empty() ? 0 : 1;
    }
    // The shared opening and ending of this series are found with confidence.
    EXPECT_GE(cut, 2);

    // Each output is as long as what its cuts keep.
    for (const Json& f : of_kind(events, "finished")) {
        const QString input = QString::fromStdString(f["input"].get<std::string>());
        SCOPED_TRACE(input.toStdString());
        ASSERT_EQ(f["status"], "done");
        BatchOptions with_cuts;
        if (!expected.value(input).empty()) {
            with_cuts.encode.own_cuts = expected.value(input);
        }
        const double kept = kept_total(kept_spans(with_cuts, test::ffprobe(input).duration));
        EXPECT_NEAR(test::ffprobe(QString::fromStdString(f["output"].get<std::string>())).duration,
                    kept, 0.3);
    }
}

#ifdef Q_OS_LINUX
// Runs the program to its end with a terminal as its standard output: `out` is what the
// terminal was sent.
Outcome run_on_terminal(const QStringList& args) {
    int master = -1;
    int slave = -1;
    EXPECT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    QProcess p;
    p.setChildProcessModifier([slave] { ::dup2(slave, STDOUT_FILENO); });
    p.start(cli_program(), args);
    EXPECT_TRUE(p.waitForStarted(30000));
    ::close(slave);
    // Until the program has ended and closed its side of the terminal.
    QByteArray shown;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(master, buf, sizeof buf);
        if (n <= 0) {
            break;
        }
        shown.append(buf, n);
    }
    ::close(master);
    EXPECT_TRUE(p.waitForFinished(60000));
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, shown,
            p.readAllStandardError()};
}

// On a terminal the run is shown for a person: the live lines are redrawn in place and each
// finished file gets its line; no JSON.
TEST_F(CliRuns, OnATerminalTheProgressIsRedrawnInPlaceAndNoJsonIsPrinted) {
    const QString a = place(test::clips().clip, QStringLiteral("a.mp4"));
    const Outcome o = run_on_terminal(base() + QStringList{a});
    const QByteArray& shown = o.out;
    EXPECT_EQ(o.status, 0) << o.err.toStdString();
    const QString text = QString::fromUtf8(shown);
    EXPECT_FALSE(text.contains(QStringLiteral("{\"event\""))) << shown.toStdString();
    // The total line, erased and drawn again (cursor up, clear below).
    EXPECT_TRUE(text.contains(QStringLiteral("总计 / total"))) << shown.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("\x1b[J"))) << shown.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("✓ a.mp4 → "))) << shown.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("完成 / done 1"))) << shown.toStdString();
}

// A file name is not the terminal's to obey: escape sequences, a bell and a carriage return in
// it are shown as text, in the finished line and the live lines alike, whether the file was
// given or read from a list.
TEST_F(CliRuns, OnATerminalControlCharactersInNamesAreShownNotObeyed) {
    const QString name = QStringLiteral("red\x1b[31m \x1b]0;title\x07 back\r.mp4");
    const QString a = place(test::clips().clip, name);
    QTemporaryDir aside;
    const QString list = QDir(aside.path()).filePath(QStringLiteral("list.txt"));
    {
        QFile f(list);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(a.toUtf8() + '\n' + in_.filePath(QStringLiteral("gone\x1b[2J.mp4")).toUtf8() +
                '\n');
    }
    const Outcome o = run_on_terminal(base() + QStringList{QStringLiteral("--files-from"), list,
                                                           QStringLiteral("--ledger"),
                                                           aside.filePath(QStringLiteral("led"))});
    EXPECT_EQ(o.status, 1) << o.err.toStdString();  // the gone entry
    const QByteArray& shown = o.out;
    for (const char* obeyed : {"\x1b[31m", "\x1b]0;", "\x07", "\r.mp4", "\x1b[2J"}) {
        EXPECT_FALSE(shown.contains(obeyed)) << obeyed << " in:\n" << shown.toStdString();
    }
    EXPECT_TRUE(QString::fromUtf8(shown).contains(
        QStringLiteral("✓ red\\x1b[31m \\x1b]0;title\\x07 back\\x0d.mp4 → ")))
        << shown.toStdString();
    EXPECT_TRUE(shown.contains("gone\\x1b[2J.mp4")) << shown.toStdString();
    // The program's own redrawing still reaches the terminal.
    EXPECT_TRUE(shown.contains("\x1b[J")) << shown.toStdString();
}

// The ffmpeg children of a process, by their process ids.
QList<qint64> ffmpeg_children(qint64 parent) {
    QList<qint64> out;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool ok = false;
        const qint64 pid = entry.toLongLong(&ok);
        if (!ok) {
            continue;
        }
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly)) {
            continue;
        }
        const QByteArray text = stat.readAll();
        // "pid (comm) state ppid ...": the name may hold blanks, the fields after it do not.
        const qsizetype close = text.lastIndexOf(')');
        const QList<QByteArray> fields = text.mid(close + 2).split(' ');
        const QByteArray comm = text.mid(text.indexOf('(') + 1, close - text.indexOf('(') - 1);
        if (fields.size() > 1 && fields[1].toLongLong() == parent && comm == "ffmpeg") {
            out << pid;
        }
    }
    return out;
}

// The sockets among a process's open files ("socket:[inode]").
QStringList sockets_of(qint64 pid) {
    QStringList out;
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    for (const QString& fd :
         fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        const QByteArray link = QFile::encodeName(fds.filePath(fd));
        char target[256];
        const ssize_t n = ::readlink(link.constData(), target, sizeof target);
        if (n > 0 && QByteArray(target, n).startsWith("socket:")) {
            out << fd + u'=' + QString::fromUtf8(target, n);
        }
    }
    return out;
}

// The ways a run is ended from outside: Ctrl+C once (the run stops cleanly) or twice (at once),
// a request to terminate, and the reader of its output going away (`torvix-cli … | head`).
struct Ending {
    const char* name;
    std::vector<int> sent;  // signals sent one after the other
    bool close_output = false;
    bool watch = false;  // the clip is found by watching its folder, not given
};

void PrintTo(const Ending& e, std::ostream* os) {
    *os << e.name;
}

class CliEndings : public CliRuns, public ::testing::WithParamInterface<Ending> {};

// However the run is ended in the middle of an encode, the status is 130, the ffmpeg that
// encoded is gone and so is its temporary file; what was not done is listed.
TEST_P(CliEndings, MidEncodeLeavesNoTemporaryFileAndNoFfmpeg) {
    const Ending& ending = GetParam();
    const QString long_clip = place(test::clips().long_clip, QStringLiteral("long.mp4"));
    // The output goes into a pipe of the test's own, so the test can also close it.
    int pipe_fds[2] = {-1, -1};
    // Neither end is inherited as it is: the program gets the write end as its output only.
    ASSERT_EQ(::pipe2(pipe_fds, O_CLOEXEC), 0);
    const int write_end = pipe_fds[1];
    QProcess p;
    p.setChildProcessModifier([write_end] { ::dup2(write_end, STDOUT_FILENO); });
    QTemporaryDir ledger;
    const QStringList what = ending.watch
                                 ? QStringList{QStringLiteral("--watch"),  in_.path(),
                                               QStringLiteral("--settle"), QStringLiteral("0.1"),
                                               QStringLiteral("--ledger"), ledger.path()}
                                 : QStringList{long_clip};
    p.start(cli_program(),
            base() + QStringList{QStringLiteral("--preset"), QStringLiteral("extreme")} + what);
    ASSERT_TRUE(p.waitForStarted(30000));
    ::close(write_end);
    const int read_end = pipe_fds[0];
    QByteArray out;
    const auto read_some = [&] {
        char buf[4096];
        const ssize_t n = ::read(read_end, buf, sizeof buf);
        if (n > 0) {
            out.append(buf, n);
        }
        return n > 0;
    };
    // Until the encode has made progress: its ffmpeg runs and its temporary file exists.
    while (!out.contains("\"progress\"") && read_some()) {
    }
    ASSERT_TRUE(out.contains("\"progress\"")) << out.toStdString();
    const QList<qint64> encoders = ffmpeg_children(p.processId());
    ASSERT_EQ(encoders.size(), 1);
    const QStringList during = files_under(out_.path());
    ASSERT_EQ(during.size(), 1) << during.join(u' ').toStdString();
    EXPECT_TRUE(is_partial_output_name(QFileInfo(during[0]).fileName())) << during[0].toStdString();
    // The encoder holds nothing of the program's own: no end of its signal socket, which a
    // child that outlived it would keep open.
    EXPECT_EQ(sockets_of(encoders[0]), QStringList());

    for (const int sig : ending.sent) {
        ::kill(static_cast<pid_t>(p.processId()), sig);
    }
    if (!ending.close_output) {
        while (read_some()) {
        }
    }
    ::close(read_end);
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 130);
    EXPECT_FALSE(test::process_exists(encoders[0]));
    EXPECT_EQ(files_under(out_.path()), QStringList());

    if (ending.close_output) {
        return;  // nobody read the rest
    }
    const std::vector<Json> events = events_of(out);
    EXPECT_TRUE(of_kind(events, "finished").empty());
    const std::vector<Json> summary = of_kind(events, "summary");
    ASSERT_EQ(summary.size(), 1U);
    EXPECT_EQ(summary[0]["interrupted"], true);
    EXPECT_EQ(summary[0]["status"], 130);
    EXPECT_EQ(summary[0]["not_done"], Json::array({long_clip.toStdString()}));
}

INSTANTIATE_TEST_SUITE_P(
    Table, CliEndings,
    ::testing::Values(Ending{"ctrl_c", {SIGINT}}, Ending{"ctrl_c_twice", {SIGINT, SIGINT}},
                      Ending{"terminate", {SIGTERM}}, Ending{"terminal_closed", {SIGHUP}},
                      Ending{"reader_gone", {}, true}, Ending{"watch_reader_gone", {}, true, true},
                      Ending{"watch_terminal_closed", {SIGHUP}, false, true}),
    [](const ::testing::TestParamInfo<Ending>& info) { return std::string(info.param.name); });
#endif

}  // namespace
}  // namespace torvix
