/*
 * Tests download_update, which streams a package from an HTTP address into a file and reports
 * progress chunk by chunk. The fixture's fetch loads a canned reply into a loopback server, wraps
 * the test's callback in one that records each call, and downloads into a temporary folder; tests
 * that need the later parameters call download_update themselves. They then look at three things:
 * the result, the recorded progress and what is left on disk. A cancel, by callback or by flag, is
 * kept apart from a failure, which carries a reason starting with "download:".
 */
#include "support/temp_app.h"
#include "update/loopback_http_server.h"
#include "update/update_client.h"
#include "update/update_reason.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTemporaryDir>
#include <atomic>
#include <stdexcept>
#include <thread>

namespace torvix {
namespace {

using test::CannedReply;
using test::LoopbackHttpServer;

constexpr auto SHORT_TIMEOUT = std::chrono::milliseconds(3000);

// Bytes that differ at every position, so a lost or repeated piece shows.
QByteArray pattern(qsizetype size) {
    // The buffer may start uninitialized because the loop below writes each byte of it.
    QByteArray data(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i) {
        // i * 7 alone would repeat every 256 bytes, and so in every chunk; the i / 251 term shifts
        // it. Byte 0 is 0, while byte 262144 is 1044 & 0xFF = 20, so swapped or repeated chunks do
        // not match.
        data[i] = char((i * 7 + i / 251) & 0xFF);
    }
    return data;
}

struct Progress {
    std::vector<std::pair<qint64, qint64>> calls;
};

class DownloadUpdate : public ::testing::Test {
protected:
    LoopbackHttpServer server;
    QTemporaryDir dir;
    QString dest() const { return dir.filePath(QStringLiteral("update.zip")); }

    // A null progress passes an empty callback to the download. An empty decide means to carry on
    // after each chunk.
    UpdateResult fetch(const CannedReply& reply, Progress* progress,
                       const std::function<bool(qint64, qint64)>& decide = {},
                       std::chrono::milliseconds timeout = SHORT_TIMEOUT) {
        server.set("/pkg/update.zip", reply);
        DownloadProgress callback;
        if (progress) {
            callback = [progress, decide](qint64 done, qint64 total) {
                // Recorded before decide runs, so a call that cancels or throws is still counted.
                progress->calls.emplace_back(done, total);
                return decide ? decide(done, total) : true;
            };
        }
        return download_update(server.url("/pkg/update.zip"), dest(), timeout, USER_AGENT,
                               callback);
    }
};

struct BodyCase {
    const char* name;
    qsizetype size;
    bool content_length;
};

class DownloadBodies : public DownloadUpdate, public ::testing::WithParamInterface<BodyCase> {};

TEST_P(DownloadBodies, WritesTheWholeBodyIn256KiBChunks) {
    const BodyCase& c = GetParam();
    const QByteArray body = pattern(c.size);
    CannedReply reply;
    reply.body = body;
    reply.send_content_length = c.content_length;
    Progress progress;

    const UpdateResult r = fetch(reply, &progress);
    ASSERT_TRUE(r.ok) << test::reason_of(r).toStdString();
    EXPECT_EQ(test::reason_of(r), QString());
    EXPECT_EQ(test::read_file(dest()), body);

    // Without a Content-Length the total is unknown and reported as 0.
    const qint64 total = c.content_length ? c.size : 0;
    // Rounds up, so a partial last chunk counts. For 262144 * 3 + 17 = 786449 bytes there are 4
    // calls, reporting 262144, 524288, 786432 and 786449.
    const size_t chunks = size_t((c.size + DOWNLOAD_CHUNK - 1) / DOWNLOAD_CHUNK);
    ASSERT_EQ(progress.calls.size(), chunks);
    for (size_t i = 0; i < chunks; ++i) {
        EXPECT_EQ(progress.calls[i].first,
                  std::min<qint64>(qint64(i + 1) * DOWNLOAD_CHUNK, c.size));
        EXPECT_EQ(progress.calls[i].second, total);
    }
    ASSERT_FALSE(server.requests().empty());
    EXPECT_EQ(server.requests().back().user_agent, "Torvix/upd");
}

INSTANTIATE_TEST_SUITE_P(Sizes, DownloadBodies,
                         ::testing::Values(BodyCase{"Small", 1000, true},
                                           BodyCase{"ExactlyOneChunk", 262144, true},
                                           BodyCase{"SeveralChunks", 262144 * 3 + 17, true},
                                           BodyCase{"NoContentLength", 262144 * 2 + 5, false},
                                           BodyCase{"NoContentLengthSmall", 10, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DownloadUpdate, EmptyBodyIsAnEmptyFile) {
    Progress progress;
    const UpdateResult r = fetch(CannedReply{}, &progress);
    ASSERT_TRUE(r.ok) << test::reason_of(r).toStdString();
    EXPECT_TRUE(QFileInfo::exists(dest()));
    EXPECT_EQ(QFileInfo(dest()).size(), 0);
    // With no bytes there is no chunk and so no progress call, yet the file must still be created.
    EXPECT_TRUE(progress.calls.empty());
}

TEST_F(DownloadUpdate, CancelFromTheCallbackStopsAtOnce) {
    CannedReply reply;
    reply.body = pattern(262144 * 8);
    Progress progress;
    // Refuses at the first call, with seven more chunks to come. The one chunk found on disk shows
    // that data is written before the callback is asked, and that nothing is written after it says
    // no.
    const UpdateResult r = fetch(reply, &progress, [](qint64, qint64) { return false; });
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.cancelled);
    EXPECT_EQ(r.failure, std::nullopt) << "a cancel is no failure";
    ASSERT_EQ(progress.calls.size(), 1u);
    // The partial file stays for the caller's temporary folder.
    EXPECT_EQ(QFileInfo(dest()).size(), 262144);
}

TEST_F(DownloadUpdate, ACancelTakesEffectWhileTheServerDrips) {
    // Ten bytes a second: without watching the flag the first 256 KiB chunk would take hours.
    CannedReply drip;
    drip.drip_ms = 100;
    drip.endless = true;
    drip.send_content_length = false;
    server.set("/pkg/update.zip", drip);
    // Written by one thread while the download reads it in another, hence atomic. It is declared
    // before the thread and outlives the join.
    std::atomic<bool> cancel{false};
    std::thread user([&cancel] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        cancel.store(true);
    });
    // The callback is empty, which leaves the flag as the only way to cancel.
    const UpdateResult r =
        download_update(server.url("/pkg/update.zip"), dest(), std::chrono::milliseconds(5000),
                        USER_AGENT, {}, &cancel);
    // Joined before the checks, because destroying a thread that is still joinable ends the
    // program.
    user.join();
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.cancelled);
    EXPECT_EQ(r.failure, std::nullopt) << "a cancel is no failure";
    // At one byte per 100 ms only about 3 bytes arrive in 300 ms; the bound is generous to allow
    // for a slow machine.
    EXPECT_LT(QFileInfo(dest()).size(), 1000);
}

TEST_F(DownloadUpdate, ASteadyDripEndsAtTheDeadline) {
    CannedReply drip;
    drip.drip_ms = 20;
    drip.endless = true;
    drip.send_content_length = false;
    server.set("/pkg/update.zip", drip);
    // The 3000 ms limit on silence is never reached with a byte every 20 ms, so the 400 ms
    // deadline must end the download. The 0 announces no size: bytes do arrive, yet the result is
    // a time-out and not too_large.
    const UpdateResult r =
        download_update(server.url("/pkg/update.zip"), dest(), std::chrono::milliseconds(3000),
                        USER_AGENT, {}, nullptr, 0, std::chrono::milliseconds(400));
    EXPECT_EQ(test::reason_of(r), QStringLiteral("download:timeout"));
}

TEST_F(DownloadUpdate, APackageLargerThanAnnouncedIsRefused) {
    for (const bool length : {true, false}) {
        SCOPED_TRACE(length ? "with Content-Length" : "without Content-Length");
        CannedReply reply;
        reply.body = pattern(262144 * 3);
        reply.send_content_length = length;
        server.set("/pkg/update.zip", reply);
        // The limit of 300000 falls inside the second chunk: the first ends at 262144 and the next
        // would reach 524288. The size must be checked before a chunk is written, or the file
        // would grow past the limit.
        const UpdateResult r = download_update(server.url("/pkg/update.zip"), dest(), SHORT_TIMEOUT,
                                               USER_AGENT, {}, nullptr, 300000);
        EXPECT_EQ(test::reason_of(r), QStringLiteral("download:too_large"));
        EXPECT_LE(QFileInfo(dest()).size(), 300000) << "nothing past the announced size";
    }
    // Exactly the announced size is fine.
    CannedReply exact;
    // The limit is inclusive, so an off-by-one in the comparison would show here.
    exact.body = pattern(300000);
    server.set("/pkg/update.zip", exact);
    EXPECT_TRUE(download_update(server.url("/pkg/update.zip"), dest(), SHORT_TIMEOUT, USER_AGENT,
                                {}, nullptr, 300000)
                    .ok);
}

TEST_F(DownloadUpdate, AnErrorInsideTheCallbackIsIgnored) {
    CannedReply reply;
    reply.body = pattern(262144 * 2);
    Progress progress;
    // The return type has to be spelled out: a body that only throws would be deduced as void,
    // which does not convert to the bool callback. An exception counts as permission to go on, so
    // both chunks are still reported.
    const UpdateResult r = fetch(reply, &progress, [](qint64, qint64) -> bool {
        throw std::runtime_error("the progress display went away");
    });
    ASSERT_TRUE(r.ok) << test::reason_of(r).toStdString();
    EXPECT_EQ(progress.calls.size(), 2u);
    EXPECT_EQ(test::read_file(dest()), reply.body);
}

TEST_F(DownloadUpdate, WorksWithoutACallback) {
    CannedReply reply;
    reply.body = pattern(300000);
    // Calling an empty std::function throws, so the download must test for a callback first.
    const UpdateResult r = fetch(reply, nullptr);
    ASSERT_TRUE(r.ok) << test::reason_of(r).toStdString();
    EXPECT_EQ(test::read_file(dest()), reply.body);
}

struct FailCase {
    const char* name;
    CannedReply reply;
    const char* reasons;  // the accepted reasons, separated by "|"
};

class DownloadFailures : public DownloadUpdate, public ::testing::WithParamInterface<FailCase> {};

TEST_P(DownloadFailures, AreReportedWithTheirKind) {
    Progress progress;
    // The short limit keeps the stalled row quick, since that row has to wait until it runs out.
    const UpdateResult r = fetch(GetParam().reply, &progress, {}, std::chrono::milliseconds(600));
    EXPECT_FALSE(r.ok);
    const QStringList accepted = QString::fromUtf8(GetParam().reasons).split(QLatin1Char('|'));
    EXPECT_TRUE(accepted.contains(test::reason_of(r))) << test::reason_of(r).toStdString();
}

// Breaks off at 263144 of 1048576 bytes, so one whole chunk and part of a second have been sent.
CannedReply interrupted() {
    CannedReply r;
    r.body = pattern(262144 * 4);
    r.cut_after = 262144 + 1000;
    return r;
}

CannedReply server_error() {
    CannedReply r;
    r.status = 500;
    r.body = pattern(262144 * 2);  // an error page must never end up as the package
    return r;
}

CannedReply stalled() {
    CannedReply r;
    r.stall = true;
    return r;
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, DownloadFailures,
    ::testing::Values(FailCase{"InterruptedMidBody", interrupted(),
                               // Qt reports the early close itself only some of the time.
                               "download:connection|download:incomplete"},
                      FailCase{"ServerError", server_error(), "download:http_500"},
                      FailCase{"TimeOut", stalled(), "download:timeout"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DownloadUpdate, ServerErrorWritesNothing) {
    fetch(server_error(), nullptr);
    // QFileInfo gives size 0 for a missing file as well as for an empty one, so the check holds
    // whether or not the file was created. What matters is that none of the error page is in it.
    EXPECT_EQ(QFileInfo(dest()).size(), 0);
}

TEST_F(DownloadUpdate, MissingPackageIsHttp404) {
    const UpdateResult r =
        download_update(server.url("/pkg/nothing.zip"), dest(), SHORT_TIMEOUT, USER_AGENT, {});
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(test::reason_of(r), QStringLiteral("download:http_404"));
}

TEST_F(DownloadUpdate, ConnectionRefusedAndUnwritableDestination) {
    const QString refused =
        QStringLiteral("http://127.0.0.1:%1/update.zip").arg(test::closed_loopback_port());
    EXPECT_EQ(test::reason_of(download_update(refused, dest(), SHORT_TIMEOUT)),
              QStringLiteral("download:connection"));

    CannedReply reply;
    reply.body = "zip";
    server.set("/pkg/update.zip", reply);
    // The parent folders do not exist and the download must not create them. The server has a good
    // reply ready, so only opening the file can fail.
    const QString no_folder = dir.filePath(QStringLiteral("missing/folder/update.zip"));
    EXPECT_EQ(
        test::reason_of(download_update(server.url("/pkg/update.zip"), no_folder, SHORT_TIMEOUT)),
        QStringLiteral("download:open_file"));
    EXPECT_EQ(test::reason_of(
                  download_update(QStringLiteral("ftp://127.0.0.1/x.zip"), dest(), SHORT_TIMEOUT)),
              QStringLiteral("download:bad_url"));
}

TEST_F(DownloadUpdate, RunsOnAPlainBackgroundThread) {
    CannedReply reply;
    reply.body = pattern(262144 + 3);
    server.set("/pkg/update.zip", reply);
    UpdateResult r;
    // Needs no lock: it is filled on the worker thread and read here only after the join.
    std::vector<std::thread::id> callback_threads;
    std::thread worker([&] {
        r = download_update(server.url("/pkg/update.zip"), dest(), SHORT_TIMEOUT, USER_AGENT,
                            [&](qint64, qint64) {
                                callback_threads.push_back(std::this_thread::get_id());
                                return true;
                            });
    });
    // Must be taken before the join, since a joined thread returns the id that stands for no
    // thread.
    const std::thread::id worker_id = worker.get_id();
    worker.join();
    ASSERT_TRUE(r.ok) << test::reason_of(r).toStdString();
    EXPECT_EQ(test::read_file(dest()), reply.body);
    // 262147 bytes make one full chunk and one of 3 bytes, hence two calls.
    ASSERT_EQ(callback_threads.size(), 2u);
    for (const auto& id : callback_threads) {
        EXPECT_EQ(id, worker_id) << "the callback runs on the downloading thread";
    }
}

}  // namespace
}  // namespace torvix
