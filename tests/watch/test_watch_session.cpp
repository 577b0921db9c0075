// A watch folder with its ledger on real folders: a file is handed out once, never again after a
// restart unless it changed, and the program's own outputs are never handed out.
#include "watch/watch_session.h"

#include "support/qt_print.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <memory>

namespace torvix {
namespace {

// Makes missing parent folders and replaces what the file held before. A failed open is reported
// with EXPECT, since ASSERT cannot be used in a function that returns a value. The path comes back
// absolute, so tests can compare it directly with the path of a WatchedFile.
QString write_file(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
    return QFileInfo(path).absoluteFilePath();
}

// Time moves by 1000 with each reading, not with real time: the first call gives 1000, the second
// 2000. The counter sits behind a shared pointer, so copies of the clock advance the same time
// instead of each starting over.
WatchClock stepping_clock() {
    auto now = std::make_shared<qint64>(0);
    return [now] { return *now += 1000; };
}

// With notifications off, files are found by polling alone, and the 1 ms intervals keep the real
// waiting short.
WatchOptions quick() {
    WatchOptions o;
    o.notifications = false;
    o.poll_ms = 1;
    o.rescan_ms = 1;
    return o;
}

// The ledger folder lies beside the watched folder, not inside it, so its files never turn up as
// candidates. Sessions opened one after another in a test share both folders, which is how a
// restart is played out.
class WatchSessionTest : public ::testing::Test {
protected:
    QString root() const { return QDir(tmp_.path()).filePath(QStringLiteral("in")); }
    QString ledger_dir() const { return QDir(tmp_.path()).filePath(QStringLiteral("ledger")); }
    // Runs a session until it has handed out `count` files (failing after a generous bound),
    // finishing each as done with an output in `out`, and a few rescans more.
    QStringList run(int count, const QString& out_dir) {
        // Opened anew on each call, so an earlier call is remembered only through what reached the
        // disk.
        Ledger ledger(ledger_dir(), QStringLiteral("watch"));
        WatchSession session(root(), ledger, quick(), stepping_clock());
        QStringList handed;
        // Connected before the spy below, so a file is already finished and listed by the time the
        // spy counts it.
        QObject::connect(&session, &WatchSession::wanted, [&](const WatchedFile& f) {
            handed.append(QDir(root()).relativeFilePath(f.path));
            const QString out =
                QDir(out_dir).filePath(QFileInfo(f.path).completeBaseName() + "~1.mp4");
            // The output is announced before it exists; written first, it could be seen by a look
            // at the folder while still unknown to the session.
            session.note_output(out);
            write_file(out, "encoded");
            EXPECT_FALSE(session.finished(f, out, true));
        });
        QSignalSpy wanted(&session, &WatchSession::wanted);
        session.start();
        // With a count of 0 the loop is skipped, and only the forced checks below could hand
        // anything out.
        while (wanted.count() < count) {
            if (!wanted.wait(30000)) {
                ADD_FAILURE() << "only " << wanted.count() << " of " << count << " handed out";
                break;
            }
        }
        // A file handed out wrongly or twice would show up here as an extra entry in the list.
        for (int i = 0; i < 10; ++i) {
            session.watcher().check_now();
        }
        handed.sort();
        return handed;
    }
    QTemporaryDir tmp_;
};

TEST_F(WatchSessionTest, AFileIsDoneOnceAndNotAgainAfterARestartUnlessItChanged) {
    write_file(root() + "/a.mp4", "a");
    write_file(root() + "/sub/b.mkv", "b");
    // Outputs beside their sources, inside the watched folder: never taken as sources.
    EXPECT_EQ(run(2, root() + "/sub"), (QStringList{"a.mp4", "sub/b.mkv"}));
    EXPECT_TRUE(QFileInfo::exists(root() + "/sub/a~1.mp4"));

    // This session was told of no outputs itself, yet a~1.mp4 and b~1.mp4 from the first run still
    // lie in sub and must be passed over.
    EXPECT_EQ(run(0, root()), QStringList{}) << "a restart does nothing twice";

    // The content grows from 1 byte to 28, so the change shows in the size and does not hang on
    // the resolution of file times.
    write_file(root() + "/a.mp4", "a, recorded again and longer");
    write_file(root() + "/c.mov", "c");
    EXPECT_EQ(run(2, root() + "/done"), (QStringList{"a.mp4", "c.mov"}));

    const Ledger ledger(ledger_dir(), QStringLiteral("watch"));
    EXPECT_EQ(ledger.done_count(root() + "/a.mp4"), 2) << "once for each version";
    EXPECT_EQ(ledger.done_count(root() + "/sub/b.mkv"), 1);
    EXPECT_EQ(ledger.done_count(root() + "/c.mov"), 1);
    EXPECT_EQ(ledger.done_count(root() + "/sub/a~1.mp4"), 0);
}

TEST_F(WatchSessionTest, AFileDoneBeforeIsToldOnceForEachVersion) {
    const QString file = write_file(root() + "/a.mp4", "a");
    ASSERT_EQ(run(1, root() + "/o"), QStringList{"a.mp4"});
    Ledger ledger(ledger_dir(), QStringLiteral("watch"));
    WatchSession session(root(), ledger, quick(), stepping_clock());
    QSignalSpy told(&session, &WatchSession::done_before);
    QSignalSpy wanted(&session, &WatchSession::wanted);
    session.start();
    ASSERT_TRUE(told.wait(30000));
    for (int i = 0; i < 10; ++i) {
        session.watcher().check_now();
    }
    EXPECT_EQ(told.count(), 1);
    EXPECT_EQ(told.first().at(0).value<WatchedFile>().path, file);
    EXPECT_EQ(wanted.count(), 0);
    EXPECT_EQ(session.told_count(), 1);
    // Gone from the folder: nothing of it is kept for the rest of the watch.
    ASSERT_TRUE(QFile::remove(file));
    session.watcher().check_now();
    EXPECT_EQ(session.told_count(), 0);
}

TEST_F(WatchSessionTest, AFailureIsNotTriedAgainInTheSameRunButIsAfterARestart) {
    write_file(root() + "/broken.mp4", "not a video");
    {
        // The inner scope ends the session and its ledger before both are opened again, which
        // stands for the restart.
        Ledger ledger(ledger_dir(), QStringLiteral("watch"));
        WatchSession session(root(), ledger, quick(), stepping_clock());
        QSignalSpy wanted(&session, &WatchSession::wanted);
        session.start();
        ASSERT_TRUE(wanted.wait(30000));
        // Taking the entry out empties the spy, so the count of 0 below means no second attempt.
        const auto f = wanted.takeFirst().at(0).value<WatchedFile>();
        EXPECT_FALSE(session.finished(f, QString(), false, QStringLiteral("probe")));
        for (int i = 0; i < 10; ++i) {
            session.watcher().check_now();
        }
        EXPECT_EQ(wanted.count(), 0);
    }
    Ledger ledger(ledger_dir(), QStringLiteral("watch"));
    ASSERT_EQ(ledger.records().size(), 1U);
    EXPECT_EQ(ledger.records()[0].result, LedgerResult::Failed);
    WatchSession again(root(), ledger, quick(), stepping_clock());
    QSignalSpy wanted(&again, &WatchSession::wanted);
    again.start();
    EXPECT_TRUE(wanted.wait(30000)) << "tried again after a restart";
}

TEST_F(WatchSessionTest, AnOutputTheLedgerNamesIsNeverASourceWhateverItsName) {
    // An output folder inside the watched one, under a name no rule knows.
    const QString out = write_file(root() + "/renders/holiday.mp4", "an output of an earlier run");
    {
        Ledger ledger(ledger_dir(), QStringLiteral("watch"));
        // The source named here lies outside the watched folder, so only the output path ties this
        // record to a file in it.
        ASSERT_FALSE(ledger.record(LedgerRecord{
            QStringLiteral("/elsewhere/holiday.mov"), 1, 1, out, LedgerResult::Done, {}}));
    }
    const QString src = write_file(root() + "/new.mp4", "a source");
    Ledger ledger(ledger_dir(), QStringLiteral("watch"));
    WatchSession session(root(), ledger, quick(), stepping_clock());
    QSignalSpy wanted(&session, &WatchSession::wanted);
    session.start();
    ASSERT_TRUE(wanted.wait(30000));
    for (int i = 0; i < 10; ++i) {
        session.watcher().check_now();
    }
    ASSERT_EQ(wanted.count(), 1);
    EXPECT_EQ(wanted.takeFirst().at(0).value<WatchedFile>().path, src);
}

}  // namespace
}  // namespace torvix
