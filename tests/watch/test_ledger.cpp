// The ledger of done files on real files: what a restart reads back, a changed file, failures,
// the outputs it names, several writers, and what a writer killed mid-write leaves.
#include "watch/ledger.h"

#include "support/temp_app.h"

#include "support/qt_print.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <cstdio>

namespace torvix {
namespace {

// A Done record with an empty reason. Size and time say which version of the file was done.
LedgerRecord done(const QString& path, qint64 size, qint64 mtime, const QString& output) {
    return LedgerRecord{path, size, mtime, output, LedgerResult::Done, {}};
}

class LedgerTest : public ::testing::Test {
protected:
    // This folder is not made here, so the first Ledger of a test starts without one. GoogleTest
    // builds a new fixture for each test, so no records pass from one test to the next.
    QString dir() const { return QDir(tmp_.path()).filePath(QStringLiteral("ledger")); }
    QTemporaryDir tmp_;
};

TEST_F(LedgerTest, ARestartKnowsWhatWasDoneAndAChangedFileIsDoneAgain) {
    {
        Ledger first(dir(), QStringLiteral("watch"));
        EXPECT_FALSE(first.is_done(QStringLiteral("/v/a.mp4"), 100, 5000));
        // record() gives back something that tests false when it succeeds, hence ASSERT_FALSE
        // around the calls in these tests.
        ASSERT_FALSE(first.record(
            done(QStringLiteral("/v/a.mp4"), 100, 5000, QStringLiteral("/out/a_1.mp4"))));
        ASSERT_FALSE(first.record(LedgerRecord{QStringLiteral("/v/bad.mp4"),
                                               7,
                                               9000,
                                               {},
                                               LedgerResult::Failed,
                                               QStringLiteral("decode")}));
        EXPECT_TRUE(first.is_done(QStringLiteral("/v/a.mp4"), 100, 5000));
    }
    // The first ledger is gone by now, so what this one knows can only have come from disk.
    const Ledger again(dir(), QStringLiteral("watch"));
    EXPECT_TRUE(again.is_done(QStringLiteral("/v/a.mp4"), 100, 5000));
    EXPECT_TRUE(again.is_done(QStringLiteral("/v/../v/a.mp4"), 100, 5000)) << "by its key";
    EXPECT_FALSE(again.is_done(QStringLiteral("/v/a.mp4"), 101, 5000)) << "grown";
    EXPECT_FALSE(again.is_done(QStringLiteral("/v/a.mp4"), 100, 6000)) << "rewritten";
    EXPECT_FALSE(again.is_done(QStringLiteral("/v/bad.mp4"), 7, 9000))
        << "a failure is tried again by a later run";
    EXPECT_TRUE(again.is_output(QStringLiteral("/out/a_1.mp4")));
    EXPECT_FALSE(again.is_output(QStringLiteral("/v/a.mp4")));
    // The failure is kept as a record with its reason, although is_done does not count it.
    ASSERT_EQ(again.records().size(), 2U);
    EXPECT_EQ(again.records()[1].result, LedgerResult::Failed);
    EXPECT_EQ(again.records()[1].reason, QStringLiteral("decode"));
    EXPECT_EQ(again.done_count(QStringLiteral("/v/a.mp4")), 1);
}

TEST_F(LedgerTest, EveryWritersFileIsReadAndNoneIsShared) {
    Ledger a(dir(), QStringLiteral("shard-0-of-2"));
    Ledger b(dir(), QStringLiteral("shard-1-of-2"));
    EXPECT_NE(a.file_path(), b.file_path());
    ASSERT_FALSE(a.record(done(QStringLiteral("/v/a.mp4"), 1, 1, QStringLiteral("/o/a_1.mp4"))));
    ASSERT_FALSE(b.record(done(QStringLiteral("/v/b.mp4"), 2, 2, QStringLiteral("/o/b_1.mp4"))));
    // A ledger knows what was on disk when it was opened and what it has recorded itself. Another
    // writer's later records show up only after reload().
    EXPECT_FALSE(a.is_done(QStringLiteral("/v/b.mp4"), 2, 2)) << "not read yet";
    a.reload();
    EXPECT_TRUE(a.is_done(QStringLiteral("/v/b.mp4"), 2, 2));
    EXPECT_TRUE(a.is_done(QStringLiteral("/v/a.mp4"), 1, 1));
    const Ledger all(dir(), QStringLiteral("watch"));
    EXPECT_EQ(all.records().size(), 2U);
}

TEST_F(LedgerTest, TwoWritersOfOneRoleNeverShareAFileAndAFreedNameIsTakenAgain) {
    QString first_file;
    {
        // Two watches (or two runs of one list) on one host at once.
        Ledger a(dir(), QStringLiteral("watch"));
        // Opened while a is still alive, so the name a holds is taken and b must get another.
        Ledger b(dir(), QStringLiteral("watch"));
        first_file = a.file_path();
        EXPECT_NE(a.file_path(), b.file_path());
        ASSERT_FALSE(a.record(done(QStringLiteral("/v/a.mp4"), 1, 1, QStringLiteral("/o/a.mp4"))));
        ASSERT_FALSE(b.record(done(QStringLiteral("/v/b.mp4"), 2, 2, QStringLiteral("/o/b.mp4"))));
        ASSERT_FALSE(a.record(done(QStringLiteral("/v/c.mp4"), 3, 3, QStringLiteral("/o/c.mp4"))));
        // A record is one line, so counting newlines counts records. The writes went a, b, a,
        // which would show up here if both used one file.
        EXPECT_EQ(test::read_file(a.file_path()).count('\n'), 2) << "only a's records in a's file";
        EXPECT_EQ(test::read_file(b.file_path()).count('\n'), 1) << "only b's records in b's file";
        const Ledger all(dir(), QStringLiteral("read"));
        EXPECT_EQ(all.records().size(), 3U);
    }
    // Both gone: the next writer appends to the first name again, as a restart always did.
    Ledger again(dir(), QStringLiteral("watch"));
    // The name was freed when both ledgers went out of scope. The three records come from two
    // files, so the reader still takes in the file that b left.
    EXPECT_EQ(again.file_path(), first_file);
    EXPECT_EQ(again.records().size(), 3U);
}

TEST_F(LedgerTest, NamesWithAnyCharactersComeBackWhole) {
    // The ledger keeps one record on a line, so a raw line break inside a name would cut its
    // record in two, and a raw quote would end the JSON string early.
    const QString odd = QStringLiteral("/视频/line\nbreak \"quoted\" \\ tab\t.mp4");
    {
        Ledger l(dir(), QStringLiteral("watch"));
        ASSERT_FALSE(l.record(done(odd, 3, 4, QStringLiteral("/输出/a_1.mp4"))));
    }
    const Ledger l(dir(), QStringLiteral("watch"));
    ASSERT_EQ(l.records().size(), 1U);
    EXPECT_EQ(l.records()[0].path, odd);
    EXPECT_TRUE(l.is_output(QStringLiteral("/输出/a_1.mp4")));
}

// A run killed between keeping an output and writing it down: what the next start finds.
struct RecoverCase {
    const char* name;
    bool output_there;
    qint64 output_time_off_ms;  // the output's modification time against the source's
    qint64 source_size_now;     // the source as it is at the next start (100: unchanged)
    bool expected;
};
void PrintTo(const RecoverCase& c, std::ostream* os) {
    *os << c.name;
}

class LedgerRecoverTest : public ::testing::TestWithParam<RecoverCase> {};

// Plays a kill by hand: a Started record names the planned output, and the case decides whether a
// file is there, with what time, and whether the source has changed. recover() may turn this into
// a Done record only when the output exists, its time is close to the source's, and the source
// still has its recorded size.
TEST_P(LedgerRecoverTest, AnOutputKeptBeforeAKillIsWrittenDownAsDone) {
    QTemporaryDir tmp;
    const QString dir = QDir(tmp.path()).filePath(QStringLiteral("ledger"));
    const QString source = QStringLiteral("/v/a.mp4");
    const QString output = QDir(tmp.path()).filePath(QStringLiteral("a_1.mp4"));
    // An hour back, so a file that merely got the time of its writing cannot pass for one that was
    // given the source's time.
    const qint64 source_time = QDateTime::currentMSecsSinceEpoch() - 3'600'000;
    {
        Ledger l(dir, QStringLiteral("watch"));
        ASSERT_FALSE(
            l.record(LedgerRecord{source, 100, source_time, output, LedgerResult::Started, {}}));
    }
    if (GetParam().output_there) {
        QFile f(output);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("an encoded file");
        ASSERT_TRUE(f.flush());  // the time is set after the last write, as the program does
        ASSERT_TRUE(f.setFileTime(
            QDateTime::fromMSecsSinceEpoch(source_time + GetParam().output_time_off_ms),
            QFileDevice::FileModificationTime));
    }
    Ledger l(dir, QStringLiteral("watch"));
    // A Started record does not count as done, whatever the case, until recover() has accepted the
    // output.
    EXPECT_FALSE(l.is_done(source, GetParam().source_size_now, source_time));
    EXPECT_TRUE(l.is_output(output)) << "a planned output is never a source";
    EXPECT_EQ(l.recover(source, GetParam().source_size_now, source_time), GetParam().expected);
    // A fresh ledger reads the folder again, which shows that recover() wrote its result to disk
    // and did not just keep it in memory.
    const Ledger after(dir, QStringLiteral("watch"));
    EXPECT_EQ(after.is_done(source, GetParam().source_size_now, source_time), GetParam().expected);
    EXPECT_EQ(after.done_count(source), GetParam().expected ? 1 : 0);
    // False in all the cases: either the Done record is already there, or the output is still not
    // acceptable.
    Ledger again(dir, QStringLiteral("watch"));
    EXPECT_FALSE(again.recover(source, GetParam().source_size_now, source_time))
        << "written down once";
}

// An output 1.5 seconds off its source is accepted and one a minute off is not, so the tolerance
// lies between the two. In the last case the source has grown from 100 to 120 bytes, and the
// output in place no longer belongs to it.
INSTANTIATE_TEST_SUITE_P(
    Kills, LedgerRecoverTest,
    ::testing::Values(RecoverCase{"the_output_in_place", true, 0, 100, true},
                      RecoverCase{"on_a_share_that_rounds_times", true, -1500, 100, true},
                      RecoverCase{"killed_before_the_output_was_kept", false, 0, 100, false},
                      RecoverCase{"another_file_under_the_planned_name", true, 60'000, 100, false},
                      RecoverCase{"the_source_changed_since", true, 0, 120, false}),
    [](const auto& info) { return std::string(info.param.name); });

// What a writer killed in the middle of a record can leave at the end of its file.
struct TornCase {
    const char* name;
    QByteArray tail;
    bool whole;  // a whole record that lost only its newline: it counts
};
void PrintTo(const TornCase& c, std::ostream* os) {
    *os << c.name;
}

class TornLedgerTest : public ::testing::TestWithParam<TornCase> {};

// Writes one good record, closes the ledger and then appends the tail directly to its file. The
// next ledger must read past the tail and also write after it.
TEST_P(TornLedgerTest, ATornLastLineIsIgnoredAndTheNextRecordStandsOnItsOwnLine) {
    QTemporaryDir tmp;
    const QString dir = QDir(tmp.path()).filePath(QStringLiteral("ledger"));
    QString file;
    {
        Ledger l(dir, QStringLiteral("watch"));
        ASSERT_FALSE(l.record(done(QStringLiteral("/v/a.mp4"), 1, 1, QStringLiteral("/o/a.mp4"))));
        file = l.file_path();
    }
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write(GetParam().tail);
    }
    const bool whole = GetParam().whole;
    Ledger l(dir, QStringLiteral("watch"));
    ASSERT_EQ(l.records().size(), whole ? 2U : 1U);
    EXPECT_EQ(l.is_done(QStringLiteral("/v/b.mp4"), 2, 2), whole);
    // Appended straight after an unfinished tail, this record would share its line and be
    // unreadable with it. After the whole object it would spoil that record too.
    ASSERT_FALSE(l.record(done(QStringLiteral("/v/c.mp4"), 3, 3, QStringLiteral("/o/c.mp4"))));
    const Ledger after(dir, QStringLiteral("watch"));
    ASSERT_EQ(after.records().size(), whole ? 3U : 2U) << "the same before and after the next";
    EXPECT_TRUE(after.is_done(QStringLiteral("/v/a.mp4"), 1, 1));
    EXPECT_EQ(after.is_done(QStringLiteral("/v/b.mp4"), 2, 2), whole);
    EXPECT_TRUE(after.is_done(QStringLiteral("/v/c.mp4"), 3, 3));
}

// The first tail breaks off inside a key, so it is no complete object; the second lacks only the
// newline and counts as b.mp4 done. The zero bytes are given by count, since a C string would end
// at the first one.
INSTANTIATE_TEST_SUITE_P(
    Tails, TornLedgerTest,
    ::testing::Values(
        TornCase{"half_an_object", R"({"path":"/v/b.mp4","size":2,"mti)", false},
        TornCase{"a_whole_object_without_its_newline",
                 R"({"path":"/v/b.mp4","size":2,"mtime":2,"output":"","result":"done"})", true},
        TornCase{"zero_bytes_of_a_preallocated_block", QByteArray(37, '\0'), false}),
    [](const auto& info) { return std::string(info.param.name); });

// The writer run by the test below in a child process: records until it is killed, and says
// each record it has finished on its output.
constexpr const char* WRITER_ENV = "TORVIX_TEST_LEDGER_WRITER";
// Gives the child its round number, which goes into its paths, because all the rounds write to one
// ledger folder.
constexpr const char* ROUND_ENV = "TORVIX_TEST_LEDGER_ROUND";

// The 200 letters at the end make each record long, which gives a kill more room to fall inside
// one.
QString killed_path(const QByteArray& round, qint64 n) {
    return QStringLiteral("/v/%1/%2-%3.mp4")
        .arg(QString::fromUtf8(round))
        .arg(n)
        .arg(QString(200, u'x'));
}

// One test body plays both sides. With WRITER_ENV set it is the child, which records without end;
// otherwise it is the parent, which starts this same program with only this test selected, kills
// it and reads the ledger.
TEST(LedgerKillTest, AWriterKilledAtAnyMomentLosesNoFinishedRecordAndMixesNone) {
    const QByteArray writer_dir = qgetenv(WRITER_ENV);
    if (!writer_dir.isEmpty()) {
        const QByteArray round = qgetenv(ROUND_ENV);
        Ledger l(QString::fromUtf8(writer_dir), QStringLiteral("killed"));
        for (qint64 n = 0;; ++n) {
            if (l.record(done(killed_path(round, n), n, n, QStringLiteral("/o/%1.mp4").arg(n)))) {
                return;
            }
            // Said only after record() has returned, so a number the parent reads stands for a
            // finished record.
            std::printf("%lld\n", static_cast<long long>(n));
            // Output to a pipe is held in a buffer; without the flush the parent would wait for it
            // to fill, and a kill would lose the numbers still in it.
            std::fflush(stdout);
        }
    }
    QTemporaryDir tmp;
    const QString dir = QDir(tmp.path()).filePath(QStringLiteral("ledger"));
    // The ledger folder is shared by the rounds, so a later child starts with the records that
    // earlier ones left.
    for (int round = 0; round < 3; ++round) {
        const QByteArray tag = QByteArray::number(round);
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromUtf8(WRITER_ENV), dir);
        env.insert(QString::fromUtf8(ROUND_ENV), QString::fromUtf8(tag));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=LedgerKillTest.*")});
        ASSERT_TRUE(child.waitForStarted());
        // Killed once it has said a few hundred records are written, at whatever it is doing.
        QByteArray said;
        // Thirty seconds without any output end the loop too, and the check for 300 lines below
        // then fails.
        while (said.count('\n') < 300 && child.waitForReadyRead(30000)) {
            said += child.readAllStandardOutput();
        }
        child.kill();
        ASSERT_TRUE(child.waitForFinished(30000));
        // Picks up what the child said between the last read and the kill; otherwise `last` would
        // be too low and finished records would go unchecked.
        said += child.readAllStandardOutput();
        const QList<QByteArray> lines = said.trimmed().split('\n');
        ASSERT_GE(lines.size(), 300);
        // The child counts from 0, so 300 lines mean that `last` is at least 299.
        const qint64 last = lines.back().toLongLong();

        const Ledger after(dir, QStringLiteral("killed"));
        for (qint64 n = 0; n <= last; ++n) {
            ASSERT_EQ(after.done_count(killed_path(tag, n)), 1)
                << "record " << n << ", round " << round;
        }
        EXPECT_LE(after.done_count(killed_path(tag, last + 1)), 1)
            << "the record being written when it was killed is there once or not at all";
        // Every whole line of the file is one record: none was mixed into another.
        const QByteArray text = test::read_file(after.file_path());
        qsizetype whole_lines = 0;
        // split() also gives the piece after the last newline, which mid() leaves out: "a\nb" has
        // one newline, so only "a" is kept.
        for (const QByteArray& line : text.split('\n').mid(0, text.count('\n'))) {
            whole_lines += line.isEmpty() ? 0 : 1;
        }
        EXPECT_EQ(static_cast<qsizetype>(after.records().size()), whole_lines);
        for (const LedgerRecord& r : after.records()) {
            // The writer puts the same n into the size, the time and the output name, so a record
            // pieced together from two would contradict itself here.
            EXPECT_EQ(r.output, QStringLiteral("/o/%1.mp4").arg(r.size));
            EXPECT_EQ(r.size, r.mtime_ms);
        }
    }
}

}  // namespace
}  // namespace torvix
