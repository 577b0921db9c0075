/*
 * Tests verify_update_package, which checks a package already on disk against two sidecars, a
 * signature and a JSON manifest, fetched from beside the package's address. The fixture's publish
 * writes the local file and loads the sidecars into a loopback server, so it has to run before
 * verify, which makes the call with a key the test chooses. One test walks the accepted path, a
 * table then spoils one piece of a good release at a time, and further tests cover size limits, a
 * refused connection and the built-in key. Outcomes are compared as the reason text that reason_of
 * gives, empty on success. The last test needs no fixture and parses the embedded PEM directly.
 */
#include "support/temp_app.h"
#include "update/loopback_http_server.h"
#include "update/test_keys.h"
#include "update/update_client.h"
#include "update/update_reason.h"

#include <gtest/gtest.h>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <QFile>
#include <QTemporaryDir>

namespace torvix {
namespace {

using test::CannedReply;
using test::LoopbackHttpServer;
using test::TestSigningKey;

constexpr auto SHORT_TIMEOUT = std::chrono::milliseconds(3000);

// Keys are slow to make: one pair (and a stranger's) for the whole suite.
class PackageVerify : public ::testing::Test {
protected:
    // GoogleTest runs this once per suite, and the derived PackageVerifyRejects counts as a suite
    // of its own. The static pointers are therefore filled again for it, after the teardown of the
    // earlier suite has freed its pair.
    static void SetUpTestSuite() {
        key_ = new TestSigningKey();
        other_key_ = new TestSigningKey();
    }
    static void TearDownTestSuite() {
        delete key_;
        delete other_key_;
        key_ = other_key_ = nullptr;
    }

    static TestSigningKey* key_;
    static TestSigningKey* other_key_;

    // Both are built anew for each test, so sidecars and recorded requests never leak from one
    // case into the next. The NoKey case relies on that when it expects an empty request list.
    LoopbackHttpServer server;
    QTemporaryDir dir;
    // Only the two sidecar names derived from this path are ever given to the server. The package
    // itself is read from disk.
    const QByteArray package_path = "/pkg/torvix-2.11.zip";

    // Gives the same bytes on each call, so a hash and a signature made from separate copies still
    // agree. The result is 34 bytes of text followed by 5000 patterned bytes, 5034 in all.
    static QByteArray package_bytes() {
        QByteArray data("PK\x03\x04 a package of the new version ");
        for (int i = 0; i < 5000; ++i) {
            data.append(char(i * 13));
        }
        return data;
    }

    static CannedReply body(const QByteArray& bytes) {
        CannedReply r;
        r.body = bytes;
        return r;
    }

    // The digest is pasted in without JSON escaping, which is enough for hex digits, and its
    // letter case is kept as given.
    static QByteArray manifest_for(const QByteArray& sha) {
        return R"({"version": "2.11", "sha256": ")" + sha + R"("})";
    }

    // The local package file and the sidecars the server hands out.
    QString publish(const QByteArray& local, const std::optional<QByteArray>& signature,
                    const std::optional<QByteArray>& manifest) {
        // An absent value leaves the path unknown to the server, which then answers 404, while a
        // present but empty array is served as an empty body. The NoSignatureFile and
        // EmptySignature cases differ in just this.
        if (signature) {
            server.set(package_path + ".sig", body(*signature));
        }
        if (manifest) {
            server.set(package_path + ".manifest.json", body(*manifest));
        }
        const QString path = dir.filePath(QStringLiteral("update.zip"));
        // WriteOnly truncates, so a second publish in the same test replaces the file. The
        // destructor flushes and closes it on return, before verify opens it.
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(local);
        return path;
    }

    UpdateResult verify(const QString& zip, const QByteArray& pem) {
        return verify_update_package(zip, server.url(package_path), SHORT_TIMEOUT, USER_AGENT, pem);
    }
};

TestSigningKey* PackageVerify::key_ = nullptr;
TestSigningKey* PackageVerify::other_key_ = nullptr;

TEST_F(PackageVerify, AcceptsAPackageWithMatchingHashAndSignature) {
    const QByteArray data = package_bytes();
    const QString zip = publish(data, key_->sign(data), manifest_for(test::sha256_hex(data)));
    const UpdateResult r = verify(zip, key_->public_pem());
    EXPECT_TRUE(r.ok) << test::reason_of(r).toStdString();
    EXPECT_EQ(test::reason_of(r), QString());

    // Both sidecars come from the package's own address, with the user agent.
    const auto seen = server.requests();
    // Stops here on a wrong count, because the lines below index both entries. The signature is
    // requested before the manifest.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].target, package_path + ".sig");
    EXPECT_EQ(seen[1].target, package_path + ".manifest.json");
    for (const auto& s : seen) {
        EXPECT_EQ(s.user_agent, "Torvix/upd");
    }
}

struct RejectCase {
    const char* name;
    // How the published pieces differ from a good release.
    enum Fault {
        FlippedByte,
        UpperCaseHash,
        SignedOtherFile,
        SignedByOtherKey,
        EmptySignature,
        TruncatedSignature,
        ManifestWithoutHash,
        ManifestNotJson,
        NoSignatureFile,
        NoManifestFile,
        NoKey,
        GarbageKey,
        EcKey,
        PackageMissing,
    } fault;
    const char* reason;
};

class PackageVerifyRejects : public PackageVerify,
                             public ::testing::WithParamInterface<RejectCase> {};

// Starts from a release that would pass and changes one piece, so the expected reason can be put
// down to that fault alone.
TEST_P(PackageVerifyRejects, FailsClosed) {
    const RejectCase& c = GetParam();
    const QByteArray data = package_bytes();
    QByteArray local = data;
    std::optional<QByteArray> signature = key_->sign(data);
    std::optional<QByteArray> manifest = manifest_for(test::sha256_hex(data));
    QByteArray pem = key_->public_pem();

    switch (c.fault) {
        case RejectCase::FlippedByte:
            // Index 100 lies in the patterned part, at i = 66: 66 * 13 = 858, whose low byte 0x5A
            // becomes 0x5B. The sidecars still describe the unchanged data.
            local[100] = char(local[100] ^ 0x01);
            break;
        case RejectCase::UpperCaseHash:
            // The digest is right but for its letter case, and the expected hash_mismatch shows
            // that the comparison is case-sensitive.
            manifest = manifest_for(test::sha256_hex(data).toUpper());
            break;
        case RejectCase::SignedOtherFile: {
            // The manifest matches the package; only the signature is over something else.
            signature = key_->sign(data + "another file");
            break;
        }
        case RejectCase::SignedByOtherKey:
            signature = other_key_->sign(data);
            break;
        case RejectCase::EmptySignature:
            signature = QByteArray();
            break;
        case RejectCase::TruncatedSignature:
            // A 2048-bit RSA signature is 256 bytes long, so this one has 255.
            signature = signature->left(signature->size() - 1);
            break;
        case RejectCase::ManifestWithoutHash:
            // This is valid JSON, so the fetch step accepts it and the failure only comes when the
            // hashes are compared. The next case is not JSON at all and already fails in the fetch
            // step.
            manifest = R"({"version": "2.11"})";
            break;
        case RejectCase::ManifestNotJson:
            manifest = "sha256=" + test::sha256_hex(data);
            break;
        case RejectCase::NoSignatureFile:
            signature.reset();
            break;
        case RejectCase::NoManifestFile:
            manifest.reset();
            break;
        case RejectCase::NoKey:
            pem.clear();
            break;
        case RejectCase::GarbageKey:
            // The PEM markers are well formed but no key can be read between them, which has its
            // own reason, apart from that for an empty key.
            pem = "-----BEGIN PUBLIC KEY-----\nAAAA\n-----END PUBLIC KEY-----\n";
            break;
        case RejectCase::EcKey:
            // This key parses, so it gets past the bad_public_key check and is turned down for its
            // algorithm.
            pem = test::ec_public_pem();
            break;
        case RejectCase::PackageMissing:
            break;
    }
    QString zip = publish(local, signature, manifest);
    // The file can only be removed once publish has written it. Both sidecars stay in place,
    // leaving the unreadable package as the single fault.
    if (c.fault == RejectCase::PackageMissing) {
        QFile::remove(zip);
    }

    const UpdateResult r = verify(zip, pem);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(test::reason_of(r), QString::fromUtf8(c.reason));
    if (c.fault == RejectCase::NoKey) {
        EXPECT_TRUE(server.requests().empty()) << "nothing is fetched without a key";
    }
}

// The part before the colon names the step that failed: fetch_sig for getting either sidecar,
// verify for the key, the signature or reading the package. A wrong hash is reported without a
// step. The row names become test names, so they must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Faults, PackageVerifyRejects,
    ::testing::Values(
        RejectCase{"FlippedByte", RejectCase::FlippedByte, "hash_mismatch"},
        RejectCase{"UpperCaseHash", RejectCase::UpperCaseHash, "hash_mismatch"},
        RejectCase{"SignedOtherFile", RejectCase::SignedOtherFile, "verify:bad_signature"},
        RejectCase{"SignedByOtherKey", RejectCase::SignedByOtherKey, "verify:bad_signature"},
        RejectCase{"EmptySignature", RejectCase::EmptySignature, "verify:bad_signature"},
        RejectCase{"TruncatedSignature", RejectCase::TruncatedSignature, "verify:bad_signature"},
        RejectCase{"ManifestWithoutHash", RejectCase::ManifestWithoutHash, "hash_mismatch"},
        RejectCase{"ManifestNotJson", RejectCase::ManifestNotJson, "fetch_sig:bad_manifest"},
        RejectCase{"NoSignatureFile", RejectCase::NoSignatureFile, "fetch_sig:http_404"},
        RejectCase{"NoManifestFile", RejectCase::NoManifestFile, "fetch_sig:http_404"},
        RejectCase{"NoKey", RejectCase::NoKey, "verify:no_public_key"},
        RejectCase{"GarbageKey", RejectCase::GarbageKey, "verify:bad_public_key"},
        RejectCase{"EcKey", RejectCase::EcKey, "verify:not_rsa_key"},
        RejectCase{"PackageMissing", RejectCase::PackageMissing, "verify:read_package"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PackageVerify, OversizedSidecarsAreRefused) {
    const QByteArray data = package_bytes();
    const QByteArray good_sig = key_->sign(data);
    const QByteArray good_manifest = manifest_for(test::sha256_hex(data));
    struct Case {
        const char* name;
        QByteArray signature;
        QByteArray manifest;
    };
    // Each row is too large by construction whatever the limits are. The signature is a good one
    // followed by MAX_SIGNATURE zero bytes. The manifest loses its closing brace, gains a long
    // "pad" member and is closed again, so it stays valid JSON with the right hash and only its
    // size can be refused.
    const QList<Case> cases{
        {"signature", good_sig + QByteArray(MAX_SIGNATURE, '\0'), good_manifest},
        {"manifest", good_sig,
         good_manifest.left(good_manifest.size() - 1) + R"(, "pad": ")" +
             QByteArray(MAX_MANIFEST, 'a') + R"("})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString zip = publish(data, c.signature, c.manifest);
        const UpdateResult r = verify(zip, key_->public_pem());
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(test::reason_of(r), QStringLiteral("fetch_sig:too_large"));
    }
}

TEST_F(PackageVerify, SidecarServerUnreachable) {
    const QByteArray data = package_bytes();
    const QString zip = publish(data, std::nullopt, std::nullopt);
    const QString refused =
        QStringLiteral("http://127.0.0.1:%1/pkg/u.zip").arg(test::closed_loopback_port());
    const UpdateResult r =
        verify_update_package(zip, refused, SHORT_TIMEOUT, USER_AGENT, key_->public_pem());
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(test::reason_of(r), QStringLiteral("fetch_sig:connection"));
}

TEST_F(PackageVerify, DefaultKeyIsTheEmbeddedOneAndRejectsForeignSignatures) {
    const QByteArray data = package_bytes();
    const QString zip = publish(data, key_->sign(data), manifest_for(test::sha256_hex(data)));
    // Leaves out the user agent and the key, so the defaults apply. The hash matches and the
    // reason is bad_signature, not a key error, so the built-in key was loaded and did not fit the
    // test signature.
    const UpdateResult r = verify_update_package(zip, server.url(package_path), SHORT_TIMEOUT);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(test::reason_of(r), QStringLiteral("verify:bad_signature"));
}

TEST(UpdatePublicKey, IsOneRsa2048SubjectPublicKeyInfoPemOf450Characters) {
    const QByteArray pem(PUB_PEM);
    // 450 leaves out a final newline: 294 bytes of DER give 392 base64 characters on 7 lines,
    // which makes 399 with their newlines, plus 27 for the header line and 24 for the footer.
    EXPECT_EQ(pem.size(), 450);
    EXPECT_TRUE(pem.startsWith("-----BEGIN PUBLIC KEY-----\n"));
    EXPECT_TRUE(pem.endsWith("-----END PUBLIC KEY-----"));
    EXPECT_FALSE(pem.contains("PRIVATE"));
    // The BIO reads straight from pem's buffer without copying, so pem has to outlive it. The
    // parsed key is independent of the BIO, which can be freed before the key is used.
    BIO* bio = BIO_new_mem_buf(pem.constData(), int(pem.size()));
    EVP_PKEY* key = PEM_read_bio_PUBKEY(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    // Has to stop the test on null, since the calls below need a real key.
    ASSERT_NE(key, nullptr);
    EXPECT_TRUE(EVP_PKEY_is_a(key, "RSA"));
    EXPECT_EQ(EVP_PKEY_get_bits(key), 2048);
    EVP_PKEY_free(key);
}

}  // namespace
}  // namespace torvix
