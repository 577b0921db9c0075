// The queue's journal: every line carries its own checksum, what loads after a crash is always a
// prefix of what was written (never garbage, never less than what was on disk), a journal left
// from before a fresh snapshot is not applied twice, the journal is folded into snapshots as it
// grows, a queue file written before the journal existed still loads, and a program killed at
// any point while it writes leaves a list that loads.
#include "core/settings_store.h"
#include "journal_script.h"
#include "queue/queue_file.h"
#include "queue/queue_journal.h"
#include "queue/queue_saver.h"
#include "support/task_status_print.h"
#include "support/temp_app.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <cstdio>
#include <map>

namespace torvix {
namespace {

using test::read_file;
using test::row_views;
using test::RowView;
using test::state_after;
using test::TempApp;

Task row(const QString& id, TaskStatus status = TaskStatus::Queued) {
    Task t;
    t.id = id;
    t.seq = id.mid(1).toLongLong();
    t.input_path = QStringLiteral("/no such folder/") + id + QStringLiteral(".mp4");
    t.input_name = id + QStringLiteral(".mp4");
    t.status = status;
    t.source_size = 4321;
    return t;
}

void write_bytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

TEST(JournalLine, ALineReadsBackOnlyWhenWholeAndUnchanged) {
    const std::string json = R"({"put":{"id":"t1","input_name":"第1课.mp4"}})";
    const std::string line = journal_line(json);
    ASSERT_EQ(line.back(), '\n');
    const std::string_view body(line.data(), line.size() - 1);
    ASSERT_TRUE(journal_line_text(body).has_value());
    EXPECT_EQ(*journal_line_text(body), json);
    // The standard check value of CRC-32.
    EXPECT_EQ(crc32_of("123456789"), 0xCBF43926U);
    // Every cut of the line and every changed byte is refused.
    for (size_t cut = 0; cut < body.size(); ++cut) {
        EXPECT_FALSE(journal_line_text(body.substr(0, cut)).has_value()) << "cut at " << cut;
    }
    for (size_t at = 0; at < body.size(); ++at) {
        std::string damaged(body);
        damaged[at] = static_cast<char>(damaged[at] ^ 0x20);
        EXPECT_FALSE(journal_line_text(damaged).has_value()) << "byte " << at << " changed";
    }
}

// A store that has written a snapshot and then, one save after another, the changes below.
struct Written {
    std::vector<std::vector<RowView>> states;  // the rows after each save, the snapshot's first
    std::vector<qint64> ends;                  // the journal's size after each save
};

Written write_changes_of_every_kind(const QString& path) {
    Written out;
    QueueStore store(path, 1 << 30);
    std::vector<Task> rows{row("t1"), row("t2"), row("t3")};
    EXPECT_TRUE(store.write_all(rows, 3));
    out.states.push_back(row_views(rows));
    out.ends.push_back(QFileInfo(queue_journal_path(path)).size());
    const auto save = [&](const std::vector<QString>& removed, const std::vector<Task>& put,
                          long long seq) {
        EXPECT_TRUE(store.write_changes(removed, put, seq));
        out.states.push_back(row_views(rows));
        out.ends.push_back(QFileInfo(queue_journal_path(path)).size());
    };
    rows[1].status = TaskStatus::Completed;
    rows[1].output_size = 999;
    save({}, {rows[1]}, 3);
    rows.push_back(row("t4"));
    rows.push_back(row("t5", TaskStatus::Failed));
    save({}, {rows[3], rows[4]}, 5);
    rows.erase(rows.begin());
    save({"t1"}, {}, 5);
    rows[0].status = TaskStatus::Cancelled;
    rows.erase(rows.begin() + 2);
    rows.push_back(row("t6"));
    save({"t4"}, {rows[0], rows.back()}, 6);
    EXPECT_EQ(store.snapshots_written(), 1) << "changes go to the journal";
    return out;
}

TEST(QueueJournal, EveryCutOfTheJournalLoadsAsThePrefixOfSavesWhoseLinesAreWhole) {
    TempApp app;
    const QString path = app.path("queue.json");
    const Written w = write_changes_of_every_kind(path);
    const QString journal = queue_journal_path(path);
    const QByteArray whole = read_file(journal);
    ASSERT_EQ(whole.size(), w.ends.back());
    {
        const RestoredQueue back = restore_queue(path);
        EXPECT_EQ(row_views(back.tasks), w.states.back());
        EXPECT_EQ(back.seq, 6);
        EXPECT_FALSE(back.journal_torn);
        EXPECT_GT(back.journal_changes, 4);
    }
    // A crash leaves the journal cut anywhere: what loads is what the whole lines before the
    // cut say (a cut line counts for nothing), so at the end of a save, that save's list.
    std::map<qint64, std::vector<RowView>> at_line_end;
    for (qint64 cut = 0; cut <= whole.size(); ++cut) {
        write_bytes(journal, whole.left(cut));
        const RestoredQueue back = restore_queue(path);
        const std::vector<RowView> got = row_views(back.tasks);
        const qint64 line_end = cut == 0 ? 0 : whole.lastIndexOf('\n', cut - 1) + 1;
        if (line_end == cut) {
            at_line_end[cut] = got;
            EXPECT_FALSE(back.journal_torn) << "cut at byte " << cut;
        } else {
            EXPECT_EQ(got, at_line_end.at(line_end)) << "cut inside a line at byte " << cut;
            EXPECT_TRUE(back.journal_torn) << "cut at byte " << cut;
        }
        if (const auto save = std::find(w.ends.begin(), w.ends.end(), cut); save != w.ends.end()) {
            EXPECT_EQ(got, w.states[static_cast<size_t>(save - w.ends.begin())])
                << "cut after a save, at byte " << cut;
        }
        if (cut < w.ends[0]) {
            EXPECT_EQ(got, w.states[0]) << "a journal without its whole header applies nothing";
        }
        // Within a save of several lines: only rows that some save wrote.
        for (const RowView& r : got) {
            const bool known =
                std::any_of(w.states.begin(), w.states.end(), [&r](const std::vector<RowView>& s) {
                    return std::find(s.begin(), s.end(), r) != s.end();
                });
            EXPECT_TRUE(known) << "a row never written, cut at byte " << cut;
        }
    }
    EXPECT_EQ(at_line_end.size(), static_cast<size_t>(whole.count('\n')) + 1);
}

TEST(QueueJournal, AJournalOfAnEarlierSnapshotIsNotAppliedAgain) {
    TempApp app;
    const QString path = app.path("queue.json");
    const Written w = write_changes_of_every_kind(path);
    const QByteArray old_journal = read_file(queue_journal_path(path));
    // A fresh snapshot of a different list, and the crash before its journal replaced the old
    // one: the old journal's removals and additions must not be applied to it.
    {
        QueueStore store(path);
        ASSERT_TRUE(store.write_all({row("t7"), row("t2")}, 7));
    }
    write_bytes(queue_journal_path(path), old_journal);
    const RestoredQueue back = restore_queue(path);
    EXPECT_EQ(row_views(back.tasks), row_views({row("t7"), row("t2")}));
    EXPECT_EQ(back.journal_changes, 0);
    EXPECT_EQ(back.seq, 7);
    // A journal with no snapshot of its own generation, next to a file of before the journal.
    ASSERT_TRUE(write_queue_file(path, queue_document({row("t8")}, 8)));
    EXPECT_EQ(row_views(restore_queue(path).tasks), row_views({row("t8")}));
    EXPECT_NE(w.states.back(), row_views({row("t8")}));
}

TEST(QueueJournal, TheJournalIsFoldedIntoSnapshotsAndStaysNearTheListsSize) {
    TempApp app;
    const QString path = app.path("queue.json");
    constexpr qint64 MIN_BYTES = 2048;
    QueueStore store(path, MIN_BYTES);
    std::vector<Task> rows;
    for (int i = 1; i <= 20; ++i) {
        rows.push_back(row(QStringLiteral("t%1").arg(i)));
    }
    ASSERT_TRUE(store.write_all(rows, 20));
    qint64 largest = 0;
    for (int k = 0; k < 400; ++k) {
        Task& t = rows[static_cast<size_t>(k % 20)];
        t.output_size = k;
        t.status = k % 2 == 0 ? TaskStatus::Completed : TaskStatus::Failed;
        ASSERT_TRUE(store.write_changes({}, {t}, 20));
        largest = std::max(largest, QFileInfo(queue_journal_path(path)).size());
        ASSERT_EQ(row_views(restore_queue(path).tasks), row_views(rows)) << "after change " << k;
    }
    EXPECT_GT(store.snapshots_written(), 5);
    const qint64 snapshot = QFileInfo(path).size();
    EXPECT_LE(largest, std::max(MIN_BYTES, snapshot) + 1024)
        << "the journal never grows far past the snapshot";
    // A row that did not change writes nothing.
    const qint64 before = store.journal_bytes();
    ASSERT_TRUE(store.write_changes({}, {rows[3]}, 20));
    EXPECT_EQ(store.journal_bytes(), before);
}

TEST(QueueJournal, AQueueFileOfBeforeTheJournalLoadsAndTakesNewChanges) {
    TempApp app;
    const QString path = app.path("queue.json");
    ASSERT_TRUE(QFile::copy(QStringLiteral(TORVIX_TEST_DATA "/queue_before_journal.json"), path));
    const RestoredQueue old = restore_queue(path);
    EXPECT_FALSE(old.damaged);
    EXPECT_EQ(old.rows_dropped, 0);
    EXPECT_EQ(old.seq, 11);
    ASSERT_EQ(old.tasks.size(), 7u);
    EXPECT_EQ(old.tasks[0].input_name, QStringLiteral("第2课.mp4"));
    EXPECT_EQ(old.tasks[0].status, TaskStatus::Completed);
    EXPECT_EQ(old.tasks[0].output_size, 734003);
    ASSERT_TRUE(old.tasks[0].quality.has_value());
    EXPECT_EQ(old.tasks[0].quality->crf, 26);
    EXPECT_EQ(old.tasks[1].status, TaskStatus::Failed);
    EXPECT_EQ(old.tasks[1].log.size(), 8);
    EXPECT_EQ(old.tasks[2].run_index, 2);
    EXPECT_TRUE(old.tasks[5].larger_dropped);
    EXPECT_EQ(old.tasks[6].status, TaskStatus::Queued) << "an interrupted encode waits again";

    // The saver takes the list on: its first save is a snapshot, later ones journal lines.
    TaskList list;
    list.restore(old.tasks, old.seq);
    QueueSaver saver(list, path);
    list.at(3).status = TaskStatus::Completed;
    saver.mark_rows(3, 3);
    saver.flush();
    list.at(4).status = TaskStatus::Failed;
    saver.mark_task(list.at(4).id);
    saver.flush();
    EXPECT_EQ(saver.snapshots_done(), 1);
    EXPECT_EQ(saver.writes_done(), 2);
    const RestoredQueue back = restore_queue(path);
    EXPECT_EQ(row_views(back.tasks), row_views(list.tasks()));
    EXPECT_EQ(back.journal_changes, 1);
}

TEST(QueueSaverJournal, AChangeCopiesItsOwnRowsWhateverTheListsLength) {
    for (const int length : {10, 5000}) {
        SCOPED_TRACE(length);
        TempApp app;
        const QString path = app.path("queue.json");
        TaskList list;
        for (int i = 1; i <= length; ++i) {
            list.append(row(QStringLiteral("t%1").arg(i)));
        }
        list.seq = length;
        QueueSaver saver(list, path);
        saver.mark_membership();
        saver.flush();
        EXPECT_EQ(saver.last_rows_copied(), length) << "the first save writes the whole list";

        list.at(length / 2).status = TaskStatus::Completed;
        saver.mark_rows(length / 2, length / 2);
        saver.flush();
        EXPECT_EQ(saver.last_rows_copied(), 1);

        list.append(row(QStringLiteral("t%1").arg(length + 1)));
        list.append(row(QStringLiteral("t%1").arg(length + 2)));
        list.seq = length + 2;
        list.remove_if([](const Task& t) { return t.id == QStringLiteral("t1"); });
        saver.mark_membership();
        saver.flush();
        EXPECT_EQ(saver.last_rows_copied(), 2) << "the appended rows, and the removal";
        EXPECT_EQ(saver.snapshots_done(), 1);
        EXPECT_EQ(row_views(restore_queue(path).tasks), row_views(list.tasks()));

        // Rows moved: the new order goes as ids, with the one row that changed meanwhile, and
        // the writer makes a fresh snapshot from the rows it holds.
        std::vector<int> reversed(static_cast<size_t>(list.size()));
        for (int i = 0; i < list.size(); ++i) {
            reversed[static_cast<size_t>(i)] = list.size() - 1 - i;
        }
        list.reorder_by_indices(reversed);
        list.at(0).status = TaskStatus::Failed;
        saver.mark_membership();
        saver.mark_rows(0, 0);
        saver.flush();
        EXPECT_EQ(saver.last_rows_copied(), 1);
        EXPECT_EQ(saver.snapshots_done(), 2);
        const RestoredQueue back = restore_queue(path);
        EXPECT_EQ(row_views(back.tasks), row_views(list.tasks()));
        EXPECT_EQ(back.seq, length + 2);
    }
}

TEST(QueueJournalKill, AWriterKilledAtAnyPointLeavesWhatItHadSavedAndNothingElse) {
    const QString writer = QStringLiteral(TORVIX_JOURNAL_WRITER);
    ASSERT_TRUE(QFileInfo(writer).isExecutable()) << writer.toStdString();
    const quint32 seed = QRandomGenerator::global()->generate();
    SCOPED_TRACE(::testing::Message() << "seed " << seed);
    QRandomGenerator random(seed);
    constexpr int ROUNDS = 40;
    std::vector<std::vector<RowView>> states{state_after(0)};
    int torn = 0;
    int unconfirmed = 0;
    int mid_snapshot = 0;
    for (int round = 0; round < ROUNDS; ++round) {
        SCOPED_TRACE(::testing::Message() << "round " << round);
        TempApp app;
        const QString path = app.path("contents/queue.json");
        // Killed once it has said it saved this many changes (sometimes before any).
        const int kill_after = static_cast<int>(random.bounded(round % 8 == 0 ? 3U : 600U));
        QProcess p;
        p.start(writer, {path});
        ASSERT_TRUE(p.waitForStarted(10000));
        int synced = 0;
        QByteArray out;
        while (synced < kill_after) {
            if (!p.canReadLine() && !p.waitForReadyRead(30000)) {
                break;
            }
            while (p.canReadLine()) {
                const QByteArray line = p.readLine().trimmed();
                if (line.startsWith("synced ")) {
                    synced = line.mid(7).toInt();
                }
            }
        }
        p.kill();  // SIGKILL here, TerminateProcess on Windows: no chance to finish a write
        ASSERT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(p.exitStatus(), QProcess::CrashExit) << "it was killed, it did not stop";
        // What it printed before it died: every change it said it saved.
        while (p.canReadLine()) {
            const QByteArray line = p.readLine().trimmed();
            if (line.startsWith("synced ")) {
                synced = line.mid(7).toInt();
            }
        }
        while (static_cast<int>(states.size()) <= synced + 1) {
            states.push_back(state_after(static_cast<int>(states.size())));
        }
        const RestoredQueue back = restore_queue(path);
        EXPECT_FALSE(back.damaged);
        const std::vector<RowView> got = row_views(back.tasks);
        // Every change it confirmed, and at most the one it was writing.
        const bool confirmed = got == states[static_cast<size_t>(synced)];
        const bool next = got == states[static_cast<size_t>(synced) + 1];
        EXPECT_TRUE(confirmed || next)
            << "killed after change " << synced << ": " << got.size() << " rows loaded";
        torn += back.journal_torn ? 1 : 0;
        unconfirmed += !confirmed && next ? 1 : 0;
        // Killed between a fresh snapshot and its journal: the journal beside it is the old one.
        const QByteArray journal = read_file(queue_journal_path(path));
        const std::optional<Json> snapshot = parse_json_file(path);
        const bool journal_of_it =
            snapshot && journal.contains(QByteArray::number(
                            static_cast<qlonglong>(snapshot->value("generation", 0LL))));
        mid_snapshot += snapshot && !journal_of_it ? 1 : 0;
        // The next start takes the list on and saves on top of it.
        TaskList list;
        list.restore(back.tasks, back.seq);
        {
            QueueSaver saver(list, path);
            list.append(row(QStringLiteral("t999999")));
            saver.mark_membership();
            saver.flush();
        }
        EXPECT_EQ(row_views(restore_queue(path).tasks), row_views(list.tasks()));
    }
    // Where the kills landed, for whoever reads the test's output.
    std::printf(
        "%d rounds: %d with a cut journal line, %d with the change being written on "
        "disk, %d between a fresh snapshot and its journal\n",
        ROUNDS, torn, unconfirmed, mid_snapshot);
    RecordProperty("torn_journals", torn);
}

}  // namespace
}  // namespace torvix
