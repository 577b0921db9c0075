// The prober over a real task list: records land in list order whatever order the probe threads
// finish in, and each is the record a probe of the file alone gives.
#include "ffmpeg/media_fixture.h"
#include "ffmpeg/probe.h"
#include "ffmpeg/runner_helpers.h"
#include "queue/prober.h"
#include "queue/task_list.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <algorithm>

namespace torvix {
namespace {

template <typename Pred>
void pump_until(Pred done) {
    QDeadlineTimer deadline(60000);
    while (!done() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    ASSERT_TRUE(done()) << "timed out";
}

struct ProberFixture : ::testing::Test {
    TaskList tasks;
    QStringList changed;
    Prober prober{tasks};
    QTemporaryDir dir;

    ProberFixture() {
        QObject::connect(&prober, &Prober::media_changed, &prober,
                         [this](const QString& id) { changed << id; });
        prober.set_finder([] { return test::real_ffmpeg(); });
    }

    std::vector<QString> add(const QStringList& paths) {
        std::vector<QString> ids;
        for (const QString& path : paths) {
            tasks.append(tasks.make_task(path, {}, 0));
            ids.push_back(tasks.at(tasks.size() - 1).id);
        }
        return ids;
    }
    QStringList list_ids() const {
        QStringList out;
        for (const Task& t : tasks) {
            out << t.id;
        }
        return out;
    }
    QString fifo(const QString& name) {
        const QString path = test::stalled_source(dir.path(), name);
        EXPECT_FALSE(path.isEmpty());
        return path;
    }
};

TEST_F(ProberFixture, RecordsLandInListOrderEvenWhenLaterBatchesFinishFirst) {
    // The first batch waits on a stalled file until its deadline while the other threads read
    // theirs: their rows still wait for the rows above them.
    const auto& c = test::clips();
    QStringList paths{fifo("stalled.mp4")};
    const QStringList good{c.clip,    c.mpeg4_mkv, c.tagged,
                           c.corrupt, c.subtitled, dir.filePath("gone.mp4")};
    for (int i = 0; i < 11; ++i) {
        paths << good[i % good.size()];
    }
    prober.set_probe_deadline(5000);
    test::ChildPids children;
    prober.queue_probes(add(paths));
    // A file added afterwards, on its own, comes after all of them.
    const std::vector<QString> later = add({c.odd_size});
    prober.queue_probes(later);

    pump_until([&] { return changed.size() == tasks.size(); });
    ASSERT_TRUE(prober.pool()->waitForDone(10000));
    EXPECT_EQ(changed, list_ids());
    EXPECT_LT(children.pids().size(), tasks.size()) << "files share their ffmpeg";
    for (const Task& t : tasks) {
        SCOPED_TRACE(t.input_path.toStdString());
        ASSERT_TRUE(t.media.has_value());
        if (t.input_path.endsWith("stalled.mp4")) {
            EXPECT_EQ(*t.media, MediaInfo{});
        } else {
            EXPECT_EQ(*t.media, probe_media(t.input_path, test::real_ffmpeg()));
        }
    }
    for (qint64 pid : children.pids()) {
        EXPECT_FALSE(test::process_exists(pid)) << "ffmpeg " << pid << " is still there";
    }
}

TEST_F(ProberFixture, ClearingKillsTheBatchAndDropsWhatItHadRead) {
    // Seven files on three threads: [clip, mkv, tagged] [clip, mkv, stalled] [tagged]. The
    // second batch describes its clip, then waits on the pipe far from its deadline; the mkv
    // before the pipe is not known to be whole yet, so it and the last batch's record wait.
    const auto& c = test::clips();
    const std::vector<QString> ids =
        add({c.clip, c.mpeg4_mkv, c.tagged, c.clip, c.mpeg4_mkv, fifo("stalled.mp4"), c.tagged});
    // A deadline far past every guard below: the batch can only have ended by the clear.
    prober.set_probe_deadline(10 * 60 * 1000);
    test::ChildPids children;
    prober.queue_probes(ids);
    pump_until([&] { return changed.size() == 4 && prober.pool()->activeThreadCount() == 1; });
    ASSERT_EQ(children.pids().size(), 3);
    // The threads start their ffmpeg in any order: whichever it is, only the pipe's is left.
    const QList<qint64> started = children.pids();
    const auto alive = std::count_if(started.begin(), started.end(),
                                     [](qint64 pid) { return test::process_exists(pid); });
    EXPECT_EQ(alive, 1) << "the second batch waits on the pipe";

    tasks.clear();
    prober.cancel_probes();
    ASSERT_TRUE(prober.pool()->waitForDone(10000))
        << "the clear ended the batch waiting on the pipe";
    for (qint64 pid : children.pids()) {
        EXPECT_FALSE(test::process_exists(pid)) << "ffmpeg " << pid << " is still there";
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(changed.size(), 4) << "nothing of the cleared list lands afterwards";

    // The list goes on: a file added afterwards is probed at once.
    const std::vector<QString> later = add({c.clip});
    prober.queue_probes(later);
    pump_until([&] { return changed.size() == 5; });
    EXPECT_EQ(changed.last(), later.front());
    EXPECT_EQ(tasks.at(0).media->width, 320);
}

TEST_F(ProberFixture, AListClearedByWhoeverHearsOfARecordGetsNothingMoreFromItsBatch) {
    // Nine files, a few to each probe thread: the first record's listener ends the probing (as
    // a command line that has read enough does) while the records read with it, and any read
    // ahead of it, still wait in the queue. They go with the list.
    const auto& c = test::clips();
    QStringList paths;
    for (int i = 0; i < 3; ++i) {
        paths << c.clip << c.mpeg4_mkv << c.tagged;
    }
    const std::vector<QString> ids = add(paths);
    QObject::connect(&prober, &Prober::media_changed, &prober, [this] {
        if (changed.size() == 1) {
            prober.shutdown();
        }
    });
    prober.queue_probes(ids);
    pump_until([&] { return !changed.isEmpty() && prober.pool()->activeThreadCount() == 0; });
    QCoreApplication::processEvents();
    EXPECT_EQ(changed, QStringList{ids.front()});
    EXPECT_TRUE(tasks.at(0).media.has_value());
    for (int row = 1; row < tasks.size(); ++row) {
        EXPECT_FALSE(tasks.at(row).media.has_value()) << row;
    }
}

}  // namespace
}  // namespace torvix
