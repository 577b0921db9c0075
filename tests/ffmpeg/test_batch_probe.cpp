// Many files described by one ffmpeg: the output cut into each file's text, failing and stalled
// files in the middle of a batch, a cancel, and the command-line bound. The reference is always
// a probe of the file alone.
#include "ffmpeg/batch_output.h"
#include "ffmpeg/batch_probe.h"
#include "ffmpeg/media_fixture.h"
#include "ffmpeg/media_info_parser.h"
#include "ffmpeg/output_lines.h"
#include "ffmpeg/probe.h"
#include "ffmpeg/runner_helpers.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <future>
#include <thread>

namespace torvix {
namespace {

// ffmpeg's error stream for "-hide_banner -i p0 -i p1 ...", read to the end.
QString batch_text(const QStringList& paths) {
    QStringList args{"-hide_banner"};
    for (const QString& p : paths) {
        args << "-i" << p;
    }
    QProcess p;
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(test::real_ffmpeg(), args);
    EXPECT_TRUE(p.waitForFinished(60000));
    return decode_utf8_lossy(p.readAllStandardError());
}

// ffmpeg's log lines name the reader's address, which differs from run to run.
// Object addresses as ffmpeg prints them: "0x55d4..." with glibc, sixteen bare hex digits with
// the Windows C runtime.
QString unaddressed(QString text) {
    return text.replace(QRegularExpression(" @ (?:0x)?[0-9a-fA-F]+\\]"), " @ 0x]");
}

// ffmpeg writes its messages in text mode: on Windows each line ends in CR LF.
#ifdef Q_OS_WIN
const char* const EOL = "\r\n";
#else
const char* const EOL = "\n";
#endif

QString single_text(const QString& path) {
    return unaddressed(probe_text(path, test::real_ffmpeg()));
}

// The record of a probe of the file alone, probed once per test program.
MediaInfo alone(const QString& path) {
    static QMap<QString, MediaInfo> known;
    if (!known.contains(path)) {
        known.insert(path, probe_media(path, test::real_ffmpeg()));
    }
    return known.value(path);
}

// Every record probe_media_batch delivered, by index, and the order they came in.
struct Delivered {
    QMap<qsizetype, MediaInfo> records;
    QList<qsizetype> order;
    int calls = 0;
};

Delivered run(const QStringList& paths, const std::atomic<bool>* cancel = nullptr,
              int deadline_ms = PROBE_DEADLINE_MS, bool* finished = nullptr) {
    Delivered d;
    const bool done = probe_media_batch(
        paths, test::real_ffmpeg(),
        [&](BatchRecords&& records) {
            ++d.calls;
            for (auto& [i, m] : records) {
                EXPECT_FALSE(d.records.contains(i)) << "file " << i << " reported twice";
                d.records[i] = m;
                d.order << i;
            }
        },
        cancel, deadline_ms);
    if (finished != nullptr) {
        *finished = done;
    }
    return d;
}

QList<qsizetype> indexes(qsizetype n) {
    QList<qsizetype> out;
    for (qsizetype i = 0; i < n; ++i) {
        out << i;
    }
    return out;
}

// Clips whose descriptions differ in every way the parser reads: containers, tags that look like
// description lines, a subtitle track, a display rotation, a cut file, a Chinese name.
QStringList varied_clips() {
    const auto& c = test::clips();
    return {c.clip,     c.mpeg4_mkv, c.tagged,   c.subtitled,
            c.odd_size, c.truncated, c.odd_name, test::size_clips().portrait};
}

TEST(BatchOutput, EachBlockIsTheTextOfAProbeOfThatFileAlone) {
    const QStringList paths = varied_clips();
    const BatchOutput out = split_batch_output(batch_text(paths), paths, true);
    ASSERT_EQ(out.texts.size(), paths.size());
    EXPECT_EQ(out.rest.toStdString(),
              std::string("At least one output file must be specified") + EOL);
    for (qsizetype k = 0; k < paths.size(); ++k) {
        SCOPED_TRACE(paths[k].toStdString());
        // A probe of the file alone prints the same lines and then ffmpeg's closing line.
        EXPECT_EQ(unaddressed(out.texts[k] + out.rest).toStdString(),
                  single_text(paths[k]).toStdString());
        EXPECT_EQ(parse_media_info(out.texts[k]), alone(paths[k]));
    }
}

TEST(BatchOutput, WhileFfmpegRunsTheLastDescriptionWaitsForTheNextInput) {
    const auto& c = test::clips();
    const QStringList paths{c.clip, c.mpeg4_mkv, c.corrupt, c.clip};
    const QString text = batch_text(paths);

    // Cut anywhere, an unfinished description is never handed out as a whole one.
    const BatchOutput whole = split_batch_output(text, paths, true);
    ASSERT_EQ(whole.texts.size(), 2);
    for (qsizetype cut = 0; cut <= text.size(); cut += 7) {
        const BatchOutput part = split_batch_output(text.left(cut), paths, false);
        for (qsizetype k = 0; k < part.texts.size(); ++k) {
            ASSERT_EQ(part.texts[k].toStdString(), whole.texts[k].toStdString())
                << "cut at " << cut;
        }
        ASSERT_LE(part.texts.size(), whole.texts.size()) << "cut at " << cut;
    }
    // The third input never opens, so until ffmpeg has ended nothing shows the second
    // description is whole.
    EXPECT_EQ(split_batch_output(text, paths, false).texts.size(), 1);
    // The file ffmpeg could not open keeps its own lines: its name and the error.
    EXPECT_EQ(unaddressed(whole.rest).toStdString(), single_text(c.corrupt).toStdString());
}

TEST(BatchOutput, ANameThatReadsLikeAnotherInputsLineIsNotOne) {
    // Input #0's name holds a line break and what looks like input #1's first line.
    const QStringList paths{"/v/a.mp4\nInput #1, mov, from '/v/b.mp4':", "/v/b.mp4"};
    const QString text =
        "Input #0, mov, from '/v/a.mp4\nInput #1, mov, from '/v/b.mp4':':\n"
        "  Duration: 00:00:01.00, start: 0.000000, bitrate: 1 kb/s\n"
        "[mov @ 0x1] a warning while opening b\n"
        "Input #1, mov, from '/v/b.mp4':\n"
        "  Duration: 00:00:02.00, start: 0.000000, bitrate: 1 kb/s\n"
        "  Stream #1:0: Video: h264, yuv420p, 64x36, 25 fps\n"
        "At least one output file must be specified\n";
    const BatchOutput out = split_batch_output(text, paths, true);
    ASSERT_EQ(out.texts.size(), 2);
    EXPECT_EQ(parse_media_info(out.texts[0]).duration, 1.0);
    EXPECT_EQ(out.texts[1].toStdString(),
              "[mov @ 0x1] a warning while opening b\n"
              "Input #0, mov, from '/v/b.mp4':\n"
              "  Duration: 00:00:02.00, start: 0.000000, bitrate: 1 kb/s\n"
              "  Stream #0:0: Video: h264, yuv420p, 64x36, 25 fps\n");
    EXPECT_EQ(parse_media_info(out.texts[1]).container, "mov");
}

// Where broken files sit in a batch, and how many ffmpeg runs that takes: each one that cannot
// be opened ends a run, and the next run starts right after it.
struct BrokenCase {
    const char* name;
    QList<int> layout;  // 0: a good clip, 1: bytes that are no media, 2: a missing file
    int runs;
};

void PrintTo(const BrokenCase& c, std::ostream* os) {
    *os << c.name;
}

class BatchBrokenTest : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(BatchBrokenTest, EveryFileGetsTheRecordOfItsOwnProbe) {
    const BrokenCase& c = GetParam();
    forget_known_kinds();
    QTemporaryDir dir;
    const QStringList good = varied_clips();
    QStringList paths;
    for (int kind : c.layout) {
        if (kind == 0) {
            paths << good[paths.size() % good.size()];
        } else if (kind == 1) {
            paths << test::clips().corrupt;
        } else {
            paths << dir.filePath(QStringLiteral("gone%1.mp4").arg(paths.size()));
        }
    }
    test::ChildPids children;
    const Delivered d = run(paths);
    const auto runs = children.pids().size();
    EXPECT_EQ(d.order, indexes(paths.size())) << "every file once, in order";
    for (qsizetype i = 0; i < paths.size(); ++i) {
        SCOPED_TRACE(paths[i].toStdString());
        EXPECT_EQ(d.records.value(i), alone(paths[i]));
        EXPECT_EQ(d.records.value(i).has_video, c.layout[i] == 0);
    }
    EXPECT_EQ(runs, c.runs);
}

INSTANTIATE_TEST_SUITE_P(Layouts, BatchBrokenTest,
                         ::testing::Values(BrokenCase{"all_good", {0, 0, 0, 0, 0}, 1},
                                           BrokenCase{"corrupt_in_the_middle", {0, 0, 1, 0, 0}, 2},
                                           BrokenCase{"missing_in_the_middle", {0, 2, 0}, 2},
                                           BrokenCase{"broken_first_and_last", {1, 0, 0, 2}, 2},
                                           BrokenCase{"broken_in_a_row", {0, 1, 2, 1, 0}, 4},
                                           BrokenCase{"only_broken", {2, 1}, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

// Files with nothing for ffmpeg to read (empty, missing, not readable) each end a run: a folder
// of many of them is read as one run per kind of file, not one per file, and every file still
// gets the record of a probe of it alone (an empty ".m4v" opens as a stream without a size).
TEST(BatchProbe, FilesWithNothingToReadTakeOneRunPerKindNotPerFile) {
    QTemporaryDir dir;
    const auto make = [&dir](const QString& name, const QByteArray& bytes) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    };
    const QStringList good = varied_clips();
    QStringList paths;
    constexpr int EACH = 30;
    for (int i = 0; i < EACH; ++i) {
        paths << make(QStringLiteral("空%1.mp4").arg(i), {});
        paths << dir.filePath(QStringLiteral("gone%1.mkv").arg(i));
        if (i % 10 == 0) {
            paths << good[(i / 10) % good.size()];
            paths << make(QStringLiteral("empty%1.M4V").arg(i), {});
        }
    }
    // Not readable by its owner (root reads it all the same: then it is an empty file).
    const QString locked = make(QStringLiteral("locked.avi"), {});
    QFile::setPermissions(locked, QFileDevice::Permissions{});
    paths << locked << good.front();
    forget_known_kinds();
    test::ChildPids children;
    const Delivered d = run(paths);
    const auto runs = children.pids().size();
    ASSERT_EQ(d.order, indexes(paths.size())) << "every file once, in order";
    QSet<QString> kinds;
    for (qsizetype i = 0; i < paths.size(); ++i) {
        SCOPED_TRACE(paths[i].toStdString());
        EXPECT_EQ(d.records.value(i), alone(paths[i]));
        const QFileInfo info(paths[i]);
        if (!info.exists() || info.size() == 0) {
            kinds.insert(info.suffix().toLower() + (info.exists() ? "" : " missing"));
        }
    }
    EXPECT_TRUE(alone(paths[3]).has_video) << "an empty .m4v is described, not refused";
    EXPECT_FALSE(alone(paths[0]).has_video);
    // The good clips in one run between the refused files of each kind, at most.
    const auto most = static_cast<qsizetype>(kinds.size()) * 2 + 2;
    EXPECT_LE(runs, most) << "one run per file would be " << paths.size();
    EXPECT_GE(runs, static_cast<qsizetype>(kinds.size()) - 1);

    // A later batch of such files: what ffmpeg said of their kinds is known, no run at all.
    QStringList again;
    for (qsizetype i = 0; i < paths.size(); ++i) {
        if (!QFileInfo(paths[i]).exists() || QFileInfo(paths[i]).size() == 0) {
            again << paths[i];
        }
    }
    const auto runs_before = children.pids().size();
    const Delivered d2 = run(again);
    EXPECT_EQ(children.pids().size(), runs_before) << "no ffmpeg for kinds already read";
    ASSERT_EQ(d2.order, indexes(again.size()));
    for (qsizetype i = 0; i < again.size(); ++i) {
        EXPECT_EQ(d2.records.value(i), alone(again[i])) << again[i].toStdString();
    }
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

TEST(BatchProbe, NamesThatLookLikeOptionsOrUrlsAreReadAsTheFilesTheyName) {
    QTemporaryDir dir;
    QStringList paths;
    for (const char* name : {"-y.mp4", "concat:a.mp4", "pipe:1.mp4", "file:b.mp4", "http:c.mp4",
                             "subfile,,start,0,end,0,,:d.mp4", "-i"}) {
        const QString path = dir.filePath(QString::fromUtf8(name));
        ASSERT_TRUE(QFile::copy(test::clips().clip, path)) << name;
        paths << path;
    }
    const MediaInfo expected = alone(test::clips().clip);
    ASSERT_EQ(expected.width, 320);
    const Delivered d = run(paths);
    ASSERT_EQ(d.order, indexes(paths.size()));
    for (qsizetype i = 0; i < paths.size(); ++i) {
        EXPECT_EQ(d.records.value(i), expected) << paths[i].toStdString();
    }
}

// A pipe nobody writes, standing for a file on a stalled share.
QString make_fifo(const QTemporaryDir& dir, const QString& name) {
    const QString path = test::stalled_source(dir.path(), name);
    EXPECT_FALSE(path.isEmpty());
    return path;
}

TEST(BatchProbe, AStalledFileEndsItsRunAtTheDeadlineAndTheRestIsStillRead) {
    QTemporaryDir dir;
    const auto& c = test::clips();
    const QStringList paths{c.clip, make_fifo(dir, "stalled.mp4"), c.mpeg4_mkv, c.tagged};
    test::ChildPids children;
    QElapsedTimer clock;
    clock.start();
    bool finished = false;
    const Delivered d = run(paths, nullptr, 5000, &finished);
    const QList<qint64> runs = children.pids();
    EXPECT_TRUE(finished);
    EXPECT_GE(clock.elapsed(), 5000) << "the stalled file had its deadline";
    ASSERT_EQ(d.order, indexes(paths.size()));
    EXPECT_EQ(d.records.value(1), MediaInfo{}) << "as a probe of it alone past its deadline";
    for (qsizetype i : {0, 2, 3}) {
        EXPECT_EQ(d.records.value(i), alone(paths[i]));
    }
    ASSERT_EQ(runs.size(), 2) << "one run up to the stalled file, one after it";
    for (qint64 pid : runs) {
        EXPECT_FALSE(test::process_exists(pid)) << "ffmpeg " << pid << " is still there";
    }
}

TEST(BatchProbe, ACancelKillsTheRunAtOnceAndReportsNothingMore) {
    QTemporaryDir dir;
    const auto& c = test::clips();
    // The clip is whole once the mkv's lines start; the mkv is not known to be whole while
    // ffmpeg waits on the pipe after it.
    const QStringList paths{c.clip, c.mpeg4_mkv, make_fifo(dir, "stalled.mp4"), c.tagged};
    test::ChildPids children;
    std::atomic<bool> cancel{false};
    std::atomic<int> delivered{0};
    std::atomic<bool> first_seen{false};
    // A deadline far off: only the cancel can end the run.
    auto probe = std::async(std::launch::async, [&] {
        return probe_media_batch(
            paths, test::real_ffmpeg(),
            [&](BatchRecords&& records) {
                delivered += static_cast<int>(records.size());
                first_seen = true;
            },
            &cancel, 120000);
    });
    // The first file is reported before ffmpeg waits on the pipe.
    const QDeadlineTimer guard(30000);
    while (!first_seen && !guard.hasExpired()) {
        std::this_thread::yield();
    }
    ASSERT_TRUE(first_seen) << "the first file was never described";
    ASSERT_EQ(probe.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
    QElapsedTimer clock;
    clock.start();
    cancel = true;
    ASSERT_EQ(probe.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_LT(clock.elapsed(), 1000) << "a cancel ends the run within a second";
    EXPECT_FALSE(probe.get());
    EXPECT_EQ(delivered, 1) << "nothing is reported after the cancel";
    ASSERT_EQ(children.pids().size(), 1);
    EXPECT_FALSE(test::process_exists(children.pids().first())) << "ffmpeg is still there";
}

TEST(BatchProbe, ABatchStaysWithinTheCommandLineBound) {
    const QString ffmpeg = "C:\\Program Files\\Torvix\\ffmpeg.exe";
    // Quotes and backslashes may need an escape each; the quotes and the blank count too.
    EXPECT_EQ(quoted_length("a b"), 6);
    EXPECT_EQ(quoted_length("C:\\x\\\"y"), 7 + 3 + 3);

    const QString long_path = "D:\\" + QString(1000, QChar(u'视')) + ".mp4";
    const QStringList paths(100, long_path);
    const qsizetype n = batch_size(ffmpeg, paths, 0);
    qsizetype length = quoted_length(ffmpeg) + quoted_length("-hide_banner");
    for (qsizetype i = 0; i < n; ++i) {
        length += quoted_length("-i") + quoted_length(paths[i]);
    }
    EXPECT_LE(length, MAX_BATCH_COMMAND_CHARS);
    EXPECT_GT(length + quoted_length("-i") + quoted_length(long_path), MAX_BATCH_COMMAND_CHARS)
        << "as many as fit";

    EXPECT_EQ(batch_size(ffmpeg, QStringList(200, "C:\\v\\a.mp4"), 0), MAX_BATCH_FILES);
    EXPECT_EQ(batch_size(ffmpeg, QStringList(200, "C:\\v\\a.mp4"), 190), 10);
    EXPECT_EQ(batch_size(ffmpeg, {QString(40000, QChar(u'x'))}, 0), 1)
        << "a name too long for any batch still gets its own run";
}

}  // namespace
}  // namespace torvix
