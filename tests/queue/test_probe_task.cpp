// Probe jobs on a thread pool report through the shared carrier on the GUI thread.
#include "ffmpeg/media_fixture.h"
#include "queue/probe_task.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QMap>
#include <QThreadPool>
#include <QTimer>

namespace torvix {
namespace {

TEST(ProbeTask, ReportsEachFileOnce) {
    QThreadPool pool;
    pool.setMaxThreadCount(PROBE_THREADS);
    ProbeSignals carrier;
    QMap<QString, MediaInfo> got;
    QList<QString> order;
    QEventLoop loop;
    QObject::connect(&carrier, &ProbeSignals::done, &loop,
                     [&](const QString& tid, const MediaInfo& m) {
                         order << tid;
                         got[tid] = m;
                         if (order.size() == 4) {
                             loop.quit();
                         }
                     });
    const QString ff = test::real_ffmpeg();
    pool.start(new ProbeTask("clip", test::clips().clip, ff, &carrier));
    pool.start(new ProbeTask("odd", test::clips().odd_name, ff, &carrier));
    pool.start(new ProbeTask("corrupt", test::clips().corrupt, ff, &carrier));
    pool.start(new ProbeTask("no-ffmpeg", test::clips().clip, "/nonexistent/ffmpeg", &carrier));
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    loop.exec();
    ASSERT_TRUE(pool.waitForDone(10000));
    QCoreApplication::processEvents();

    EXPECT_EQ(order.size(), 4);
    EXPECT_EQ(got["clip"].width, 320);
    EXPECT_NEAR(got["clip"].duration, 2.0, 0.1);
    EXPECT_EQ(got["odd"], got["clip"]);
    EXPECT_EQ(got["corrupt"], MediaInfo{});
    EXPECT_EQ(got["no-ffmpeg"], MediaInfo{});
}

TEST(ProbeTask, GoneCarrierIsSkipped) {
    QThreadPool pool;
    auto* carrier = new ProbeSignals;
    auto* job = new ProbeTask("x", test::clips().clip, test::real_ffmpeg(), carrier);
    delete carrier;
    pool.start(job);
    EXPECT_TRUE(pool.waitForDone(60000));
}

}  // namespace
}  // namespace torvix
