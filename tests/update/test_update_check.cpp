/*
 * Tests the update check from the building of its request to the record it returns. The first
 * tests are pure: they cover the machine identifier and the request address, including the
 * environment override of the base. The UpdateCheck fixture then loads one canned answer into a
 * loopback server and runs check_for_update against it, with tables for version comparison and for
 * unusable answers. Failures are expected to come back as a record with update false and the code
 * fetch_version_failed, whether the cause is the body, the status, a time limit, the size or the
 * address. The last test makes the same check from several plain threads at once.
 */
#include "core/app_info.h"
#include "platform/machine_id.h"
#include "support/temp_app.h"
#include "update/loopback_http_server.h"
#include "update/update_client.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QUrlQuery>
#include <thread>

namespace torvix {
namespace {

// Gives an empty string when there is no error, so a test can compare the code without first
// looking into the optional.
QString reason_of_check(const UpdateInfo& info) {
    return info.error ? update_failure_code(*info.error) : QString();
}

using test::CannedReply;
using test::LoopbackHttpServer;
using test::ScopedEnv;

constexpr auto SHORT_TIMEOUT = std::chrono::milliseconds(2000);

// The status can be set apart from the body, which lets a test send a perfectly good record with
// an error status.
CannedReply json_reply(const QByteArray& body, int status = 200) {
    CannedReply r;
    r.status = status;
    r.body = body;
    r.content_type = "application/json";
    return r;
}

// ---- the machine identifier and the request address ----------------------------------------

TEST(Fingerprint, IsFpAndTheFirst32UpperHexDigitsOfSha256) {
    // SHA-256("abc") = ba7816bf8f01cfea414140de5dae2223b00361a3...
    EXPECT_EQ(fingerprint_from_text(QStringLiteral("abc")),
              QStringLiteral("FP-BA7816BF8F01CFEA414140DE5DAE2223"));
    // The text is hashed as UTF-8.
    EXPECT_EQ(
        fingerprint_from_text(QStringLiteral("é")),
        QStringLiteral("FP-") +
            QString::fromLatin1(QCryptographicHash::hash("\xc3\xa9", QCryptographicHash::Sha256)
                                    .toHex()
                                    .toUpper()
                                    .left(32)));
}

TEST(Fingerprint, ComesFromTheSystemMachineIdWhenThereIsOne) {
    // May be empty on a machine that has no such identifier. A fingerprint is required either way,
    // and it is compared with the identifier's hash only when there is one.
    const std::optional<QString> guid = platform::machine_guid();
    const std::optional<QString> fp = get_fingerprint();
    ASSERT_TRUE(fp.has_value());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^FP-[0-9A-F]{32}$")).match(*fp).hasMatch())
        << fp->toStdString();
    EXPECT_EQ(get_fingerprint(), fp) << "stable between calls";
    if (guid) {
        EXPECT_EQ(*fp, fingerprint_from_text(*guid));
    }
}

TEST(VersionRequestUrl, CarriesVersionChannelAndMachineId) {
    EXPECT_EQ(version_request_url(QStringLiteral("https://svc.example"), QStringLiteral("2.10"),
                                  QStringLiteral("FP-0123")),
              QStringLiteral("https://svc.example/tvx/api/version.php?current_version=2.10"
                             "&channel=stable&machine_id=FP-0123"));
    // Without a machine identifier the parameter is left out altogether, not sent empty. The
    // space, "&" and "=" in the version are percent-encoded, so "x=1" stays part of the version
    // and does not become a parameter of its own.
    EXPECT_EQ(version_request_url(QStringLiteral("https://svc.example"),
                                  QStringLiteral("2.10 beta&x=1"), std::nullopt),
              QStringLiteral("https://svc.example/tvx/api/version.php?current_version=2.10%20beta"
                             "%26x%3D1&channel=stable"));
}

TEST(VersionRequestUrl, BaseComesFromTheEnvironmentWithoutTrailingSlashes) {
    {
        // The inner block ends the life of this override before the default base is tested below.
        ScopedEnv env(API_BASE_ENV, "http://127.0.0.1:9/base///");
        // All three trailing slashes go and the "/base" path stays. The request path starts with
        // its own slash, so a slash left here would be doubled.
        EXPECT_EQ(update_api_base(), QStringLiteral("http://127.0.0.1:9/base"));
        // Compares only the start, because the machine identifier that may follow depends on the
        // computer running the test.
        EXPECT_TRUE(version_request_url().startsWith(
            QStringLiteral("http://127.0.0.1:9/base/tvx/api/version.php?current_version=2.10"
                           "&channel=stable")));
    }
    // Clears whatever the surrounding environment may have set, so that the built-in base is what
    // gets returned.
    qunsetenv(API_BASE_ENV);
    EXPECT_EQ(update_api_base(), QString::fromLatin1(DEFAULT_API_BASE));
}

// ---- the request against a real server -------------------------------------------------------

class UpdateCheck : public ::testing::Test {
protected:
    LoopbackHttpServer server;
    const QByteArray path = "/tvx/api/version.php";

    // Loads the answer before asking for it. A second call in the same test replaces the first
    // answer, as the path is the same. The answer is registered without the query while the
    // request carries one, so the server matches on the path alone.
    UpdateInfo check(const QByteArray& body, int status = 200) {
        server.set(path, json_reply(body, status));
        return check_for_update(server.url(path + "?current_version=2.10&channel=stable"),
                                QStringLiteral("2.10"), QStringLiteral("stable"), SHORT_TIMEOUT);
    }
};

TEST_F(UpdateCheck, SendsTheVersionRequestWithUserAgentPathAndQuery) {
    // This base ends in a slash, which must be trimmed for the path check below to hold. The
    // override has to be in place before version_request_url is called.
    ScopedEnv env(API_BASE_ENV, server.url("/").toUtf8());
    server.set(path, json_reply(R"({"enabled": false})"));
    // The address comes from the program's own builder here, not from the fixture, and the channel
    // and time limits are left at their defaults.
    const UpdateInfo info = check_for_update(version_request_url(), QString::fromUtf8(APP_VERSION));
    EXPECT_FALSE(info.error.has_value());

    const auto seen = server.requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "GET");
    EXPECT_EQ(seen[0].user_agent, "Torvix/upd");
    // The recorded target holds only path and query. QUrl reads that as a relative address, which
    // is enough to take the two apart.
    const QUrl url(QString::fromUtf8(seen[0].target));
    EXPECT_EQ(url.path(), QStringLiteral("/tvx/api/version.php"));
    const QUrlQuery query(url);
    EXPECT_EQ(query.queryItemValue(QStringLiteral("current_version")), QStringLiteral("2.10"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("channel")), QStringLiteral("stable"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("machine_id")), get_fingerprint().value());
    EXPECT_TRUE(seen[0].target.startsWith(
        "/tvx/api/version.php?current_version=2.10&channel=stable&machine_id=FP-"));
}

struct VersionCase {
    const char* name;
    const char* body;
    bool update;
    // An empty optional means that the record must carry no latest at all, while "" means that it
    // is present but empty. NoVersionAtAll expects the second and the rows that are not enabled
    // expect the first.
    std::optional<const char*> latest;
};

class UpdateCheckVersions : public UpdateCheck,
                            public ::testing::WithParamInterface<VersionCase> {};

TEST_P(UpdateCheckVersions, OffersOnlyANewerEnabledVersion) {
    const VersionCase& c = GetParam();
    const UpdateInfo info = check(c.body);
    EXPECT_EQ(info.update, c.update);
    EXPECT_FALSE(info.error.has_value());
    if (c.latest) {
        EXPECT_EQ(info.latest, QString::fromUtf8(*c.latest));
    } else {
        EXPECT_FALSE(info.latest.has_value());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Answers, UpdateCheckVersions,
    ::testing::Values(
        VersionCase{"DisabledEvenIfNewer", R"({"enabled": false, "version": "9.0"})", false,
                    std::nullopt},
        VersionCase{"EnabledMissing", R"({"version": "9.0"})", false, std::nullopt},
        VersionCase{"EnabledNotABoolean", R"({"enabled": "yes", "version": "9.0"})", false,
                    std::nullopt},
        VersionCase{"Same", R"({"enabled": true, "version": "2.10"})", false, "2.10"},
        VersionCase{"PatchNewer", R"({"enabled": true, "version": "2.10.1"})", true, "2.10.1"},
        VersionCase{"Older", R"({"enabled": true, "version": "2.9.9"})", false, "2.9.9"},
        VersionCase{"SuffixCountsAsZero", R"({"enabled": true, "version": "2.11b"})", false,
                    "2.11b"},
        VersionCase{"LatestWhenVersionMissing", R"({"enabled": true, "latest": "3.0"})", true,
                    "3.0"},
        VersionCase{"LatestWhenVersionEmpty",
                    R"({"enabled": true, "version": "", "latest": "3.1"})", true, "3.1"},
        VersionCase{"NoVersionAtAll", R"({"enabled": true})", false, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UpdateCheck, FullRecordWithDerivedSidecarAddresses) {
    // The answer gives no sidecar addresses, so both must be formed by adding a suffix to
    // download_url. The fractional file_size is cut off, not rounded: 31457280.9 becomes 31457280.
    const UpdateInfo info = check(R"({
        "enabled": true, "version": "2.11", "download_url": "https://cdn.example/p/torvix-2.11.zip",
        "upgrade_mode": "Force", "release_notes": "修复若干问题", "file_size": 31457280.9,
        "check_interval": 3600})");
    ASSERT_TRUE(info.update);
    EXPECT_EQ(info.latest, QStringLiteral("2.11"));
    EXPECT_EQ(info.download_url, QStringLiteral("https://cdn.example/p/torvix-2.11.zip"));
    EXPECT_EQ(info.sig_url, QStringLiteral("https://cdn.example/p/torvix-2.11.zip.sig"));
    EXPECT_EQ(info.manifest_url,
              QStringLiteral("https://cdn.example/p/torvix-2.11.zip.manifest.json"));
    EXPECT_TRUE(info.is_force) << "upgrade_mode force in any letter case";
    EXPECT_EQ(info.upgrade_mode, QStringLiteral("Force"));
    EXPECT_EQ(info.release_notes, QStringLiteral("修复若干问题"));
    EXPECT_EQ(info.size, 31457280);
    EXPECT_EQ(info.check_interval, 3600);
    EXPECT_FALSE(info.error.has_value());

    // The order of the members is checked as well as their names, so a new or moved member in
    // to_json fails here. There is no "error" member on success.
    const Json j = to_json(info);
    std::vector<std::string> keys;
    for (const auto& [k, v] : j.items()) {
        keys.push_back(k);
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"update", "latest", "download_url", "manifest_url",
                                              "sig_url", "is_force", "upgrade_mode",
                                              "release_notes", "size", "check_interval"}));
}

TEST_F(UpdateCheck, DefaultsWhenOptionalMembersAreMissing) {
    // Addresses given in the answer are used as they are, even though there is no download_url to
    // derive them from. Version "3" is newer than 2.10 by its first part alone.
    const UpdateInfo info = check(
        R"({"enabled": true, "version": "3", "sig_url": "https://x/s", "manifest_url": "https://x/m"})");
    ASSERT_TRUE(info.update);
    EXPECT_EQ(info.download_url, QString());
    EXPECT_EQ(info.sig_url, QStringLiteral("https://x/s"));
    EXPECT_EQ(info.manifest_url, QStringLiteral("https://x/m"));
    EXPECT_EQ(info.upgrade_mode, QStringLiteral("notice"));
    EXPECT_FALSE(info.is_force);
    EXPECT_EQ(info.release_notes, QString());
    EXPECT_EQ(info.size, 0);
    EXPECT_FALSE(info.check_interval.has_value());

    // is_force is enough by itself even when upgrade_mode says something else, and the mode is
    // still passed on unchanged. A file size given as text is accepted when it is a whole number.
    const UpdateInfo forced = check(R"({"enabled": true, "version": "3", "is_force": true,
                                        "upgrade_mode": "auto", "file_size": "1024"})");
    EXPECT_TRUE(forced.is_force);
    EXPECT_EQ(forced.upgrade_mode, QStringLiteral("auto"));
    EXPECT_EQ(forced.size, 1024);
}

TEST_F(UpdateCheck, NoUpdateRecordKeepsOnlyUpdateAndLatest) {
    // The size in the answer must not show up in the result: a record without an update is cut
    // down to two members.
    const Json j = to_json(check(R"({"enabled": true, "version": "1.0", "file_size": 5})"));
    EXPECT_EQ(j, Json::parse(R"({"update": false, "latest": "1.0"})"));
}

struct FailureCase {
    const char* name;
    const char* body;
    int status;
};

class UpdateCheckFailures : public UpdateCheck,
                            public ::testing::WithParamInterface<FailureCase> {};

TEST_P(UpdateCheckFailures, ReportFetchVersionFailed) {
    const UpdateInfo info = check(GetParam().body, GetParam().status);
    EXPECT_FALSE(info.update);
    EXPECT_EQ(reason_of_check(info), QStringLiteral("fetch_version_failed"));
    // The failure record has no "latest" member, even for rows whose body names a version.
    EXPECT_EQ(to_json(info), Json::parse(R"({"update": false, "error": "fetch_version_failed"})"));
}

// Several rows offer version 9, which would count as an update, so a check that overlooked the
// fault would be caught. An error status outweighs a good body, and one member of the wrong kind
// spoils the whole record. The text "12.5" is refused although a fractional JSON number is merely
// cut off.
INSTANTIATE_TEST_SUITE_P(
    Answers, UpdateCheckFailures,
    ::testing::Values(FailureCase{"NotJson", "<html>maintenance</html>", 200},
                      FailureCase{"JsonButNotAnObject", R"(["enabled", true])", 200},
                      FailureCase{"EmptyBody", "", 200},
                      FailureCase{"ServerError", R"({"enabled": true, "version": "9"})", 500},
                      FailureCase{"NotFound", R"({"enabled": true, "version": "9"})", 404},
                      FailureCase{"FileSizeTextNotANumber",
                                  R"({"enabled": true, "version": "9", "file_size": "12 MB"})",
                                  200},
                      FailureCase{"FileSizeFractionText",
                                  R"({"enabled": true, "version": "9", "file_size": "12.5"})", 200},
                      FailureCase{"DownloadUrlNotText",
                                  R"({"enabled": true, "version": "9", "download_url": 7})", 200}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UpdateCheck, TimeOutIsAFailedCheck) {
    // No usable body is set, and the call is given 400 ms in place of SHORT_TIMEOUT, so the test
    // has to sit through only a short wait.
    CannedReply stall;
    stall.stall = true;
    server.set(path, stall);
    const UpdateInfo info =
        check_for_update(server.url(path), QStringLiteral("2.10"), QStringLiteral("stable"),
                         std::chrono::milliseconds(400));
    EXPECT_FALSE(info.update);
    EXPECT_EQ(reason_of_check(info), QStringLiteral("fetch_version_failed"));
}

TEST_F(UpdateCheck, ASteadyDripEndsAtTheDeadlineAndAHugeAnswerIsRefused) {
    // A byte every 20 ms never trips the idle time-out; only the whole-request deadline ends it.
    CannedReply drip;
    drip.drip_ms = 20;
    drip.endless = true;
    drip.send_content_length = false;
    drip.body = R"({"enabled": true, "version": "9", "notes": ")";
    server.set(path, drip);
    // The 3000 ms argument limits the silence between bytes and the final 500 ms the request as a
    // whole. With 20 ms between bytes the first limit is never reached, and about 25 bytes arrive
    // before the second ends the request.
    UpdateInfo info = check_for_update(server.url(path), QStringLiteral("2.10"),
                                       QStringLiteral("stable"), std::chrono::milliseconds(3000),
                                       USER_AGENT, std::chrono::milliseconds(500));
    EXPECT_FALSE(info.update);
    EXPECT_EQ(reason_of_check(info), QStringLiteral("fetch_version_failed"));

    // An answer far larger than any version record: refused, not parsed.
    for (const bool announced : {true, false}) {
        // The finished body is valid JSON offering a newer version, so a client that read it in
        // full would report an update. Its padding alone exceeds the limit by 10 bytes.
        QByteArray big = R"({"enabled": true, "version": "9", "notes": ")";
        big.append(QByteArray(MAX_VERSION_ANSWER + 10, 'a'));
        big.append(R"("})");
        CannedReply reply = json_reply(big);
        // With a Content-Length the client is told the size up front. Without one, only counting
        // the bytes that arrive can reveal it.
        reply.send_content_length = announced;
        server.set(path, reply);
        info = check_for_update(server.url(path), QStringLiteral("2.10"));
        EXPECT_FALSE(info.update) << "announced " << announced;
        EXPECT_EQ(reason_of_check(info), QStringLiteral("fetch_version_failed"));
    }
}

TEST(UpdateCheckNoServer, ConnectionRefusedAndBadAddressesAreFailedChecks) {
    const QString refused =
        QStringLiteral("http://127.0.0.1:%1/tvx/api/version.php").arg(test::closed_loopback_port());
    // The first address is well formed but nothing answers there; the others are a file address,
    // plain text and an empty string. They must end as ordinary failed checks, with no exception
    // reaching the caller.
    for (const QString& url : {refused, QStringLiteral("file:///etc/hostname"),
                               QStringLiteral("not a url"), QString()}) {
        const UpdateInfo info = check_for_update(url, QStringLiteral("2.10"));
        EXPECT_FALSE(info.update) << url.toStdString();
        EXPECT_EQ(reason_of_check(info), QStringLiteral("fetch_version_failed"))
            << url.toStdString();
    }
}

TEST_F(UpdateCheck, WorksFromPlainBackgroundThreads) {
    server.set(path, json_reply(R"({"enabled": true, "version": "2.12"})"));
    // Sized before any thread starts and never resized after that, so the references held by the
    // threads stay valid.
    std::vector<UpdateInfo> results(3);
    std::vector<std::thread> threads;
    for (auto& slot : results) {
        // Each thread writes only its own element, so no lock is needed. These threads run no Qt
        // event loop of their own, so check_for_update has to manage without one from its caller.
        threads.emplace_back([&slot, this] {
            slot = check_for_update(server.url(path), QStringLiteral("2.10"),
                                    QStringLiteral("stable"), SHORT_TIMEOUT);
        });
    }
    // Joining makes the results visible to this thread, so they may be read only after this loop.
    for (auto& t : threads) {
        t.join();
    }
    for (const UpdateInfo& info : results) {
        EXPECT_TRUE(info.update);
        EXPECT_EQ(info.latest, QStringLiteral("2.12"));
    }
}

}  // namespace
}  // namespace torvix
