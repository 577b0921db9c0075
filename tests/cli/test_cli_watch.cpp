// The command line's watch folder, list files and shards: the flags as the parser reads them,
// and the real torvix-cli as a child process on generated clips: a file copied in slowly is
// compressed only once complete and never twice across restarts, and the shards of a list do
// every file exactly once between them.
#include "cli/cli_options.h"
#include "core/json.h"
#include "ffmpeg/media_fixture.h"
#include "platform/write_lock.h"
#include "support/temp_app.h"
#include "watch/file_list.h"
#include "watch/ledger.h"

#include "support/lease_probe.h"
#include "support/qt_print.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <functional>
#include <variant>

namespace torvix {
namespace {

// Makes the parent folders and replaces what the file held, since WriteOnly truncates. The text
// reaches the disk when `f` closes on return. A failed open is only an EXPECT, because gtest's
// ASSERT macros cannot be used in a function that returns a value.
QString write_text(const QString& path, const QByteArray& text) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
    return QFileInfo(path).absoluteFilePath();
}

// ---- the flags --------------------------------------------------------------------------------

struct FlagCase {
    const char* name;
    QStringList args;  // after the program's name; "@" stands for the case's folder
    std::function<void(const CliRequest&)> check;  // empty: the line is refused with status 2
};
// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of FlagCase.
// Without it a failing case would be shown as raw bytes.
void PrintTo(const FlagCase& c, std::ostream* os) {
    *os << c.name;
}

class ListFlagsTest : public ::testing::TestWithParam<FlagCase> {};

// Each case runs against the same small folder: "@" in its arguments becomes the real path before
// parsing, and the real path becomes "@" again before the check, so the cases can compare fixed
// strings.
TEST_P(ListFlagsTest, ReadsTheFlag) {
    QTemporaryDir tmp;
    const QString dir = tmp.path();
    // A single letter is no video, yet the cases expect these files to be taken: the parser must
    // not need to decode its inputs.
    write_text(dir + "/a.mp4", "a");
    write_text(dir + "/b b.mp4", "b");
    // A comment, a blank line and a name with a space, so one list covers what must be dropped and
    // what must be kept whole.
    write_text(dir + "/list.txt",
               QStringLiteral("# the library\n%1/a.mp4\n\n%1/b b.mp4\n").arg(dir).toUtf8());
    write_text(dir + "/missing.txt", QStringLiteral("%1/a.mp4\n%1/gone.mp4\n").arg(dir).toUtf8());
    write_text(dir + "/empty.txt", "# nothing yet\n");
    QStringList args{QStringLiteral("torvix-cli"), QStringLiteral("--no-settings")};
    for (const QString& a : GetParam().args) {
        // The parameter is const and replace() works in place, so it is a copy that changes:
        // "@/list.txt" becomes the temporary folder's path followed by "/list.txt".
        args.append(QString(a).replace(u'@', dir));
    }
    const auto parsed = parse_command_line(args);
    // An empty std::function tests as false, so a case written with {} takes this branch and must
    // get a CliExit with the bad-arguments status and some text to show.
    if (!GetParam().check) {
        const auto* exit = std::get_if<CliExit>(&parsed);
        ASSERT_NE(exit, nullptr) << "taken";
        EXPECT_EQ(exit->status, EXIT_BAD_ARGUMENTS);
        EXPECT_FALSE(exit->text.isEmpty());
        return;
    }
    const auto* request = std::get_if<CliRequest>(&parsed);
    // gtest evaluates the streamed message only when the assertion fails, so std::get is not
    // reached while the variant holds a request, where it would throw.
    ASSERT_NE(request, nullptr) << std::get<CliExit>(parsed).text.toStdString();
    // The folder stands for itself in what the check compares.
    CliRequest shown = *request;
    for (QString& i : shown.inputs) {
        i.replace(dir, QStringLiteral("@"));
    }
    for (QString& i : shown.missing) {
        i.replace(dir, QStringLiteral("@"));
    }
    // A ledger folder that was not given is empty and stays empty here, which the default watch
    // case relies on.
    shown.watch.replace(dir, QStringLiteral("@"));
    shown.ledger_dir.replace(dir, QStringLiteral("@"));
    GetParam().check(shown);
}

// The lambda at the end turns each case's name into part of the test's name, so names must be
// unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Flags, ListFlagsTest,
    ::testing::Values(
        FlagCase{"a_list_file",
                 {"--files-from", "@/list.txt"},
                 [](const CliRequest& r) {
                     // The order is the list's own, and the space in "b b.mp4" does not split the
                     // line.
                     EXPECT_EQ(r.inputs, (QStringList{"@/a.mp4", "@/b b.mp4"}));
                     EXPECT_TRUE(r.missing.isEmpty());
                     EXPECT_TRUE(r.files_from);
                     EXPECT_FALSE(r.shard);
                     EXPECT_TRUE(uses_ledger(r));
                 }},
        FlagCase{"a_list_after_the_files_given",
                 {"@/b b.mp4", "--files-from", "@/list.txt"},
                 [](const CliRequest& r) {
                     // The file named both ways appears twice: the parser keeps duplicates, and
                     // the files given directly come before those of the list.
                     EXPECT_EQ(r.inputs, (QStringList{"@/b b.mp4", "@/a.mp4", "@/b b.mp4"}));
                 }},
        FlagCase{"an_empty_list_is_a_share_of_nothing",
                 {"--files-from", "@/empty.txt"},
                 [](const CliRequest& r) { EXPECT_TRUE(r.inputs.isEmpty()); }},
        // A list is older than its run: a file gone since is the run's to report, not a refusal.
        FlagCase{"a_list_naming_a_missing_file",
                 {"--files-from", "@/missing.txt"},
                 [](const CliRequest& r) {
                     EXPECT_EQ(r.inputs, (QStringList{"@/a.mp4"}));
                     EXPECT_EQ(r.missing, (QStringList{"@/gone.mp4"}));
                 }},
        FlagCase{
            "a_missing_file_given_with_a_list", {"@/gone.mp4", "--files-from", "@/list.txt"}, {}},
        FlagCase{"a_missing_list", {"--files-from", "@/none.txt"}, {}},
        FlagCase{"a_shard",
                 {"--files-from", "@/list.txt", "--shard", "3/4"},
                 [](const CliRequest& r) {
                     // This has to be an ASSERT, as the next lines dereference the optional. It
                     // leaves only this lambda, which is enough because the check is the test's
                     // last step.
                     ASSERT_TRUE(r.shard);
                     // Indexes count from zero: 3/4 is the last of four shards, and 4/4 is refused
                     // by a case below.
                     EXPECT_EQ(r.shard->index, 3);
                     EXPECT_EQ(r.shard->count, 4);
                 }},
        FlagCase{"a_shard_of_the_files_given",
                 {"--shard", "0/2", "@/a.mp4"},
                 [](const CliRequest& r) {
                     EXPECT_TRUE(r.shard);
                     // A shard turns the ledger on even without a list, while the same kind of
                     // file given alone leaves it off.
                     EXPECT_TRUE(uses_ledger(r));
                 }},
        FlagCase{"a_shard_past_the_count", {"--shard", "4/4", "@/a.mp4"}, {}},
        FlagCase{"a_shard_without_a_count", {"--shard", "1", "@/a.mp4"}, {}},
        FlagCase{"no_ledger_for_files_given_alone",
                 {"@/a.mp4"},
                 [](const CliRequest& r) { EXPECT_FALSE(uses_ledger(r)); }},
        FlagCase{"a_watch_folder",
                 {"--watch", "@", "--settle", "0.5", "--rescan", "30", "--ledger", "@/led"},
                 [](const CliRequest& r) {
                     EXPECT_EQ(r.watch, QStringLiteral("@"));
                     EXPECT_TRUE(r.inputs.isEmpty());
                     EXPECT_DOUBLE_EQ(r.settle_seconds, 0.5);
                     EXPECT_DOUBLE_EQ(r.rescan_seconds, 30.0);
                     EXPECT_EQ(r.ledger_dir, QStringLiteral("@/led"));
                     EXPECT_TRUE(uses_ledger(r));
                 }},
        FlagCase{"a_watch_by_default_waits_three_seconds",
                 {"--watch", "@"},
                 [](const CliRequest& r) {
                     EXPECT_DOUBLE_EQ(r.settle_seconds, 3.0);
                     EXPECT_DOUBLE_EQ(r.rescan_seconds, 10.0);
                     EXPECT_TRUE(r.ledger_dir.isEmpty()) << "the contents folder's";
                 }},
        FlagCase{"a_watch_of_a_missing_folder", {"--watch", "@/none"}, {}},
        FlagCase{"a_watch_of_a_file", {"--watch", "@/a.mp4"}, {}},
        FlagCase{"a_watch_with_files", {"--watch", "@", "@/a.mp4"}, {}},
        FlagCase{"a_watch_with_a_shard", {"--watch", "@", "--shard", "0/2"}, {}},
        FlagCase{"a_watch_as_a_dry_run", {"--watch", "@", "--dry-run"}, {}},
        FlagCase{"no_settle_time", {"--watch", "@", "--settle", "0"}, {}},
        FlagCase{
            "a_ledger_that_is_a_file", {"--files-from", "@/list.txt", "--ledger", "@/a.mp4"}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the real command line --------------------------------------------------------------------

QString cli_program() {
#ifdef Q_OS_WIN
    return QStringLiteral(TORVIX_BUILD_DIR "/torvix-cli.exe");
#else
    return QStringLiteral(TORVIX_BUILD_DIR "/torvix-cli");
#endif
}

// torvix-cli running with --json: its events as they come.
class CliChild {
public:
    // Returns once the child has started, with up to 30 seconds allowed for it. The fixed flags go
    // before the caller's. A failed start is an EXPECT because ASSERT cannot be used in a
    // constructor.
    explicit CliChild(const QStringList& args) {
        proc_.setProgram(cli_program());
        proc_.setArguments(QStringList{QStringLiteral("--no-settings"), QStringLiteral("--json")} +
                           args);
        // Standard error stays out of standard output, where every line that is not empty has to
        // parse as JSON.
        proc_.setProcessChannelMode(QProcess::SeparateChannels);
        proc_.start();
        EXPECT_TRUE(proc_.waitForStarted(30000)) << proc_.errorString().toStdString();
    }
    // Covers a test that returns early on a failed ASSERT. The tests declare their temporary
    // folder before the child, so the child has been stopped by the time the folder is removed.
    ~CliChild() {
        if (proc_.state() != QProcess::NotRunning) {
            proc_.kill();
            proc_.waitForFinished(30000);
        }
    }
    CliChild(const CliChild&) = delete;
    CliChild& operator=(const CliChild&) = delete;

    // Reads events until one satisfies `want` (true), or the program ends or goes quiet for a
    // minute (false). Events already read are looked at first, from `from` on.
    bool wait_for(const std::function<bool(const Json&)>& want, size_t* at = nullptr) {
        // `next_` moves only on a match. A match at index 5 makes the next wait start at 6, so one
        // event cannot satisfy two waits, and events passed over on the way are not looked at
        // again by later waits. After a failed wait `next_` stays put. The full history remains in
        // `events_` for counting.
        for (size_t i = next_;; ++i) {
            // A loop and not a single read, because read_more() can succeed without adding an
            // event, for instance when only part of a line has arrived.
            while (i >= events_.size()) {
                if (!read_more()) {
                    return false;
                }
            }
            if (want(events_[i])) {
                next_ = i + 1;
                if (at != nullptr) {
                    *at = i;
                }
                return true;
            }
        }
    }
    // Stops it the way a service manager or Ctrl+C does and returns its exit status.
    int stop() {
#ifdef Q_OS_WIN
        // On Windows terminate() only posts a close message to windows, which a console program
        // does not get, so the child is killed and its exit status says nothing about a clean
        // stop.
        proc_.kill();
#else
        proc_.terminate();  // SIGTERM: the same clean stop as Ctrl+C
#endif
        EXPECT_TRUE(proc_.waitForFinished(60000));
        // The process can end with lines still buffered. They are read here so that counts taken
        // after stop() include the last events.
        while (read_more()) {
        }
        return proc_.exitCode();
    }
    // For runs that end by themselves, such as a list. A watch runs until stopped and needs
    // stop(). QProcess goes on collecting output while it waits, so the child is not held up by a
    // full pipe.
    int finish() {
        EXPECT_TRUE(proc_.waitForFinished(120000));
        while (read_more()) {
        }
        return proc_.exitCode();
    }
    const std::vector<Json>& events() const {
        return events_;
    }
    // Reading empties the buffer: a second call returns only what was written since the first.
    QByteArray errors() {
        return proc_.readAllStandardError();
    }

private:
    // Takes whole lines already buffered without waiting, otherwise waits up to a minute for
    // output. True means there was something to read, not that an event was added; false means
    // nothing came and nothing is buffered.
    bool read_more() {
        if (proc_.canReadLine() || proc_.waitForReadyRead(60000) || proc_.bytesAvailable() > 0) {
            while (proc_.canReadLine()) {
                // Trimming also drops the carriage return that Windows line ends leave.
                const QByteArray line = proc_.readLine().trimmed();
                if (!line.isEmpty()) {
                    // With exceptions off, a line that is not JSON becomes a discarded value
                    // instead of a throw, and the check below reports it with its text.
                    events_.push_back(Json::parse(line.toStdString(), nullptr, false));
                    EXPECT_FALSE(events_.back().is_discarded()) << line.toStdString();
                }
            }
            return true;
        }
        return false;
    }
    QProcess proc_;
    std::vector<Json> events_;
    size_t next_ = 0;
};

// The returned function keeps `kind` as a bare pointer, so pass a literal or something that
// outlives it; `input` is held by value. A key the event does not have reads as empty and so does
// not match.
std::function<bool(const Json&)> event_for(const char* kind, const QString& input) {
    return [kind, input](const Json& e) {
        return e.value("event", "") == kind && e.value("input", "") == u8(input);
    };
}

// Counts over the whole list it is given, whatever wait_for() has already passed.
int count_events(const std::vector<Json>& events, const char* kind, const QString& input) {
    const auto want = event_for(kind, input);
    return static_cast<int>(std::count_if(events.begin(), events.end(), want));
}

// Gives paths relative to `dir`, such as "sub/a.mp4". Hidden files are included, so a leftover
// temporary file shows up in an exact comparison; an empty folder leaves no entry.
QStringList files_under(const QString& dir) {
    QStringList found;
    for (const QFileInfo& fi :
         QDir(dir).entryInfoList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)) {
        if (fi.isDir()) {
            for (const QString& sub : files_under(fi.absoluteFilePath())) {
                found.append(fi.fileName() + u'/' + sub);
            }
        } else {
            found.append(fi.fileName());
        }
    }
    // The order is by character code, not by language: "clip.mp4" comes before "clip~1.mp4"
    // because "." is below "~". Expected lists have to be written in this order.
    found.sort();
    return found;
}

// Two runs share one watched folder, output folder and ledger. The first sees a file grow piece by
// piece and must not take it early; the second must know that file from the first and still take a
// new one.
TEST(CliWatchTest, AFileCopiedInSlowlyIsDoneOnceCompleteAndNeverTwiceAfterARestart) {
    QTemporaryDir tmp;
    const QString watched = QDir(tmp.path()).filePath(QStringLiteral("camera"));
    const QString out = QDir(tmp.path()).filePath(QStringLiteral("out"));
    const QString ledger = QDir(tmp.path()).filePath(QStringLiteral("ledger"));
    ASSERT_TRUE(QDir().mkpath(watched));
    // Where the system can tell a writer, that check is what holds the file back between pieces
    // (the settle time is far shorter than a look can take on a loaded machine). Where it cannot
    // (leases switched off, some overlay or network file systems), the file goes by size and
    // time alone: the settle time is then long beside the moments between pieces, which are
    // written one right after the other.
    const bool writer_seen = !test::leases_unavailable(watched).has_value();
    const QStringList args{QStringLiteral("--watch"), watched, QStringLiteral("-o"), out,
                           QStringLiteral("--flat"), QStringLiteral("--ledger"), ledger,
                           QStringLiteral("--settle"),
                           writer_seen ? QStringLiteral("0.3") : QStringLiteral("3"),
                           // Rescans every few seconds too, where change notices are lost
                           // (Wine's sometimes are).
                           QStringLiteral("--rescan"), QStringLiteral("0.5")};
    QFile source(test::clips().clip);
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QByteArray bytes = source.readAll();
    const QString copy = QDir(watched).filePath(QStringLiteral("copy in.mp4"));
    {
        CliChild cli(args);
        // The copy starts only after this event, so the file arrives during the watch and is not
        // simply found at startup.
        ASSERT_TRUE(cli.wait_for([](const Json& e) { return e.value("event", "") == "watching"; }));
        // A copy in four pieces, each seen by the watcher before the next is written, with the
        // file held open throughout as a copying program does.
        QFile dest(copy);
        ASSERT_TRUE(dest.open(QIODevice::WriteOnly));
        // Rounded up so that there are never more than four pieces: 1003 bytes give a piece of
        // 251, written as 251, 251, 251 and 250.
        const qsizetype piece = bytes.size() / 4 + 1;
        for (qsizetype at = 0; at < bytes.size(); at += piece) {
            ASSERT_EQ(dest.write(bytes.mid(at, piece)), std::min(piece, bytes.size() - at));
            // Without the flush part of a piece could stay in QFile's buffer, where the child
            // cannot see it, and the size waited for below might not be reported.
            ASSERT_TRUE(dest.flush());
            const platform::WriterState state = platform::writer_state(copy);
            ASSERT_NE(state, platform::WriterState::None) << "a copy held open is never nobody's";
            if (state == platform::WriterState::Unknown) {
                // An unknown writer is accepted only if the probe at the start said so too;
                // otherwise the short settle time chosen from that probe would be wrong for this
                // folder.
                ASSERT_FALSE(writer_seen) << "only where leases cannot be taken";
                continue;  // size and time alone: the next piece follows at once
            }
            const qint64 size = dest.size();
            // The exact size ties the event to this piece: looks that reported an earlier, smaller
            // size are passed over.
            ASSERT_TRUE(cli.wait_for([&](const Json& e) {
                return event_for("settling", copy)(e) && e.value("size", qint64{0}) == size;
            })) << "a look at "
                << size << " bytes";
            EXPECT_EQ(count_events(cli.events(), "added", copy), 0)
                << "taken at " << size << " of " << bytes.size() << " bytes";
        }
        // Up to here the open handle marked the file as being written; only now may the program
        // take it.
        dest.close();
        size_t finished_at = 0;
        ASSERT_TRUE(cli.wait_for(event_for("finished", copy), &finished_at))
            << cli.errors().toStdString();
        // The reference points into the child's vector, which can move when more events are read,
        // so it must not be used after stop().
        const Json& finished = cli.events()[finished_at];
        EXPECT_EQ(finished.value("status", ""), "done");
        const QString output = qstr(finished.value("output", ""));
        EXPECT_EQ(QFileInfo(output).path(), out);
        // A file taken too early would give a shorter output. The tenth of a second leaves room
        // for small differences from encoding.
        EXPECT_NEAR(test::ffprobe(output).duration, test::ffprobe(test::clips().clip).duration, 0.1)
            << "the whole file was compressed";
        [[maybe_unused]] const int status = cli.stop();
#ifndef Q_OS_WIN
        EXPECT_EQ(status, EXIT_INTERRUPTED);
#endif
        // Counted after stop() has read the remaining output, so it covers the first run as a
        // whole.
        EXPECT_EQ(count_events(cli.events(), "added", copy), 1);
    }
    EXPECT_EQ(files_under(out), QStringList{"copy in_1.mp4"});

    // Started again: the file is known, a new one is done, and the first is never done again.
    const QString second = QDir(watched).filePath(QStringLiteral("sub/second.mp4"));
    {
        CliChild cli(args);
        // Waiting for the skip first shows that the file was recognised from the ledger before
        // anything new is put in the folder.
        ASSERT_TRUE(cli.wait_for(event_for("skipped", copy))) << cli.errors().toStdString();
        // The subfolder is made while the watch is running, so this also covers folders that
        // appear later. With --flat its output still lands directly in the output folder.
        QDir().mkpath(QFileInfo(second).path());
        ASSERT_TRUE(QFile::copy(test::clips().clip, second));
        ASSERT_TRUE(cli.wait_for(event_for("finished", second))) << cli.errors().toStdString();
        cli.stop();
        EXPECT_EQ(count_events(cli.events(), "added", copy), 0);
        EXPECT_EQ(count_events(cli.events(), "added", second), 1);
    }
    EXPECT_EQ(files_under(out), (QStringList{"copy in_1.mp4", "second_1.mp4"}));
    // Read after both children have ended. One record per file shows that the restart added no
    // second one for the first clip.
    const Ledger book(ledger, QStringLiteral("read"));
    EXPECT_EQ(book.done_count(copy), 1);
    EXPECT_EQ(book.done_count(second), 1);
}

// Where the output rules put the outputs inside the watched folder ("@": that folder).
struct PlacementCase {
    const char* name;
    QStringList flags;
    // Compared as a list with what files_under() returns, so it must be complete and in that
    // function's order.
    QStringList files;  // what the watched folder holds at the end
};
void PrintTo(const PlacementCase& c, std::ostream* os) {
    *os << c.name;
}

class CliWatchOutputsTest : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(CliWatchOutputsTest, TheProgramsOwnOutputsAreNeverTakenAsNewVideos) {
    QTemporaryDir tmp;
    const QString watched = QDir(tmp.path()).filePath(QStringLiteral("inbox"));
    // The ledger lies beside the watched folder, so the listing at the end holds only sources and
    // outputs.
    const QString ledger = QDir(tmp.path()).filePath(QStringLiteral("ledger"));
    const QString clip = QDir(watched).filePath(QStringLiteral("clip.mp4"));
    ASSERT_TRUE(QDir().mkpath(watched));
    ASSERT_TRUE(QFile::copy(test::clips().clip, clip));
    QStringList args{QStringLiteral("--watch"),  watched,
                     QStringLiteral("--ledger"), ledger,
                     QStringLiteral("--settle"), QStringLiteral("0.2"),
                     QStringLiteral("--rescan"), QStringLiteral("0.2")};
    for (const QString& f : GetParam().flags) {
        args.append(QString(f).replace(u'@', watched));
    }
    // Unlike in the slow copy test, the first clip is already there when the watch starts; the
    // late one arrives while it runs.
    CliChild cli(args);
    ASSERT_TRUE(cli.wait_for(event_for("finished", clip))) << cli.errors().toStdString();
    const QString late = QDir(watched).filePath(QStringLiteral("late.mp4"));
    ASSERT_TRUE(QFile::copy(test::clips().clip, late));
    // By the time a file copied in later is done, the first output has been through many
    // rescans.
    ASSERT_TRUE(cli.wait_for(event_for("finished", late))) << cli.errors().toStdString();
    cli.stop();
    // An output that was compressed again into this folder would add a file and break the exact
    // match.
    EXPECT_EQ(files_under(watched), GetParam().files);
    // The listing misses an output that was queued but not finished before the stop, so the events
    // are checked as well: only the two sources may have been added.
    for (const Json& e : cli.events()) {
        if (e.value("event", "") == "added") {
            const QString input = qstr(e.value("input", ""));
            EXPECT_TRUE(input == clip || input == late) << input.toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Placements, CliWatchOutputsTest,
    ::testing::Values(
        PlacementCase{"beside_the_sources",
                      {"--beside-source"},
                      {"clip.mp4", "clip~1.mp4", "late.mp4", "late~1.mp4"}},
        PlacementCase{
            "an_output_folder_inside",
            {"-o", "@/small", "--flat"},
            // An output folder inside the sources' folder gets the sibling tree of its own.
            {"clip.mp4", "late.mp4", "small/inbox_输出/clip_1.mp4", "small/inbox_输出/late_1.mp4"}},
        PlacementCase{"the_watched_folder_itself_with_its_structure",
                      {"-o", "@", "--keep-structure"},
                      {"clip.mp4", "inbox_输出/clip_1.mp4", "inbox_输出/late_1.mp4", "late.mp4"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The shards run one after another with a common ledger and output folder. The first round must
// split the six files without gap or overlap, and the second must find everything done.
TEST(CliShardTest, TheShardsOfAListDoEveryFileExactlyOnceAndASecondRunNothing) {
    QTemporaryDir tmp;
    const QString lib = QDir(tmp.path()).filePath(QStringLiteral("library"));
    const QString out = QDir(tmp.path()).filePath(QStringLiteral("out"));
    const QString ledger = QDir(tmp.path()).filePath(QStringLiteral("ledger"));
    QStringList sources;
    QByteArray list = "# every clip\n";
    for (int i = 0; i < 6; ++i) {
        const QString path = QDir(lib).filePath(QStringLiteral("片 %1.mp4").arg(i));
        QDir().mkpath(lib);
        ASSERT_TRUE(QFile::copy(test::clips().clip, path));
        sources.append(path);
        list += path.toUtf8() + "\n";
    }
    const QString list_file =
        write_text(QDir(tmp.path()).filePath(QStringLiteral("list.txt")), list);
    constexpr int SHARDS = 3;
    for (int round = 0; round < 2; ++round) {
        // Fresh for each round but shared by its shards, so a file done by two of them would count
        // 2.
        QMap<QString, int> done;
        for (int k = 0; k < SHARDS; ++k) {
            CliChild cli({QStringLiteral("--files-from"), list_file, QStringLiteral("--shard"),
                          QStringLiteral("%1/%2").arg(k).arg(SHARDS), QStringLiteral("-o"), out,
                          QStringLiteral("--flat"), QStringLiteral("--ledger"), ledger});
            // A shard with nothing to do also has to end with this status, as each one does in the
            // second round.
            EXPECT_EQ(cli.finish(), EXIT_ALL_DONE) << cli.errors().toStdString();
            for (const Json& e : cli.events()) {
                if (e.value("event", "") == "finished") {
                    EXPECT_EQ(e.value("status", ""), "done");
                    ++done[qstr(e.value("input", ""))];
                }
                if (e.value("event", "") == "added") {
                    // The expected shard comes from the program's own function, so the test does
                    // not fix how the files are spread, which may be uneven.
                    EXPECT_EQ(shard_of(qstr(e.value("input", "")), SHARDS), k)
                        << "only its own shard's files";
                }
            }
        }
        if (round == 0) {
            // Together with the loop this rules out extra inputs as well: six keys, each of the
            // six sources counted once. A source that is absent reads as 0 and fails by name.
            EXPECT_EQ(done.size(), sources.size());
            for (const QString& s : sources) {
                EXPECT_EQ(done.value(s), 1) << s.toStdString();
            }
        } else {
            EXPECT_TRUE(done.isEmpty()) << "the second run of every shard does nothing";
        }
    }
    EXPECT_EQ(files_under(out).size(), sources.size());
    const Ledger book(ledger, QStringLiteral("read"));
    for (const QString& s : sources) {
        EXPECT_EQ(book.done_count(s), 1);
    }
}

// A full run comes first, then its ledger is cut back to the state a kill would leave, while the
// output stays in place. The rerun must recognise that output and not encode again.
TEST(CliShardTest, ARunKilledAfterKeepingAnOutputDoesNotDoTheFileAgain) {
    QTemporaryDir tmp;
    const QString clip = QDir(tmp.path()).filePath(QStringLiteral("lib/clip.mp4"));
    const QString out = QDir(tmp.path()).filePath(QStringLiteral("out"));
    const QString ledger = QDir(tmp.path()).filePath(QStringLiteral("ledger"));
    QDir().mkpath(QFileInfo(clip).path());
    ASSERT_TRUE(QFile::copy(test::clips().clip, clip));
    const QString list =
        write_text(QDir(tmp.path()).filePath(QStringLiteral("list.txt")), clip.toUtf8() + "\n");
    const QStringList args{
        QStringLiteral("--files-from"), list,  QStringLiteral("-o"), out, QStringLiteral("--flat"),
        QStringLiteral("--ledger"),     ledger};
    {
        CliChild cli(args);
        ASSERT_EQ(cli.finish(), EXIT_ALL_DONE) << cli.errors().toStdString();
    }
    // The ledger as a kill leaves it between the output's move into place and its record: the
    // start of the encode is written down, its end is not.
    const QString file = Ledger(ledger, QStringLiteral("list")).file_path();
    QByteArray kept;
    // The piece after the last line end is empty and falls out here along with the other records.
    for (const QByteArray& line : test::read_file(file).split('\n')) {
        if (line.contains("\"started\"")) {
            kept += line + '\n';
        }
    }
    ASSERT_FALSE(kept.isEmpty());
    // write_text() truncates, so the record of the finished encode is gone and only the started
    // lines remain.
    write_text(file, kept);
    // Makes sure the ledger alone no longer calls the clip done; otherwise the skip below would
    // prove nothing about the interrupted case.
    ASSERT_FALSE(Ledger(ledger, QStringLiteral("read"))
                     .is_done(clip, QFileInfo(clip).size(),
                              QFileInfo(clip).lastModified().toMSecsSinceEpoch()));

    CliChild again(args);
    EXPECT_EQ(again.finish(), EXIT_ALL_DONE) << again.errors().toStdString();
    EXPECT_EQ(count_events(again.events(), "skipped", clip), 1);
    EXPECT_EQ(count_events(again.events(), "added", clip), 0);
    EXPECT_EQ(files_under(out), QStringList{"clip_1.mp4"}) << "no second output";
    // The cut had removed this record, so finding one again shows that the rerun wrote it while
    // skipping the clip.
    EXPECT_EQ(Ledger(ledger, QStringLiteral("read")).done_count(clip), 1);
}

}  // namespace
}  // namespace torvix
