// Probe jobs on a thread pool report through the shared carrier on the GUI thread.
#include "ffmpeg/media_fixture.h"
#include "ffmpeg/probe.h"
#include "queue/probe_task.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThreadPool>

namespace torvix {
namespace {

// Numbers start at 10 and task ids at 0, so a mix-up of the two shows: two paths give (10, "t0")
// and (11, "t1"). The size is read before the push, so it is the index of the new entry.
std::vector<ProbeRequest> requests(const QStringList& paths) {
    std::vector<ProbeRequest> out;
    for (const QString& p : paths) {
        out.push_back(
            {static_cast<quint64>(out.size()) + 10, QStringLiteral("t%1").arg(out.size()), p});
    }
    return out;
}

// Every result the carrier brought, in arrival order, until `count` arrived.
QVector<ProbeResult> collect(ProbeSignals& carrier, QThreadPool& pool, int count) {
    QVector<ProbeResult> got;
    // With the carrier as context the lambda runs on the carrier's thread, so results emitted by a
    // pool thread wait until the loop below processes events.
    QObject::connect(&carrier, &ProbeSignals::done, &carrier,
                     [&](quint64 round, const QVector<ProbeResult>& results) {
                         EXPECT_EQ(round, 7u);
                         got += results;
                     });
    // On a timeout the short list is returned, and the callers' size checks fail.
    const QDeadlineTimer guard(60000);
    while (got.size() < count && !guard.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    // Once the pool is idle, one more round of events brings in any surplus result, so a file
    // reported twice breaks the callers' size checks too.
    EXPECT_TRUE(pool.waitForDone(10000));
    QCoreApplication::processEvents();
    return got;
}

TEST(ProbeTask, ReportsEachFileOnceInOrderWithItsNumberAndTask) {
    QThreadPool pool;
    ProbeSignals carrier;
    const auto& c = test::clips();
    // The corrupt file comes before a good one, to show that a failed probe neither ends the batch
    // nor shifts the numbers after it.
    const QStringList paths{c.clip, c.odd_name, c.corrupt, c.mpeg4_mkv};
    pool.start(new BatchProbeTask(requests(paths), test::real_ffmpeg(), &carrier, 7));
    const QVector<ProbeResult> got = collect(carrier, pool, 4);
    ASSERT_EQ(got.size(), 4);
    for (qsizetype i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].seq, static_cast<quint64>(i) + 10);
        EXPECT_EQ(got[i].task_id, QStringLiteral("t%1").arg(i));
        EXPECT_EQ(got[i].info, probe_media(paths[i], test::real_ffmpeg()));
    }
    EXPECT_EQ(got[0].info.width, 320);
    EXPECT_EQ(got[1].info, got[0].info);
    EXPECT_EQ(got[2].info, MediaInfo{});
}

TEST(ProbeTask, WithoutAWorkingFfmpegEveryFileStillGetsTheEmptyRecord) {
    // The prober passes records on in queue order and waits for each one.
    QThreadPool pool;
    ProbeSignals carrier;
    const auto& c = test::clips();
    pool.start(
        new BatchProbeTask(requests({c.clip, c.mpeg4_mkv}), "/nonexistent/ffmpeg", &carrier, 7));
    const QVector<ProbeResult> got = collect(carrier, pool, 2);
    ASSERT_EQ(got.size(), 2);
    EXPECT_EQ(got[0].info, MediaInfo{});
    EXPECT_EQ(got[1].seq, 11u);
    EXPECT_EQ(got[1].info, MediaInfo{});
}

TEST(ProbeTask, GoneCarrierIsSkipped) {
    QThreadPool pool;
    auto* carrier = new ProbeSignals;
    auto* job = new BatchProbeTask(requests({test::clips().clip}), test::real_ffmpeg(), carrier, 7);
    // Deleted after the job took the pointer but before it starts, so the job meets a gone carrier
    // on every run, not by a race.
    delete carrier;
    pool.start(job);
    EXPECT_TRUE(pool.waitForDone(60000));
}

}  // namespace
}  // namespace torvix
