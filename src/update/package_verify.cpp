#include "update/http_get.h"
#include "update/log_category.h"
#include "update/update_client.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <QFile>
#include <exception>
#include <memory>

namespace torvix {

namespace {

struct BioFree {
    void operator()(BIO* p) const { BIO_free(p); }
};
struct PkeyFree {
    void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
struct MdCtxFree {
    void operator()(EVP_MD_CTX* p) const { EVP_MD_CTX_free(p); }
};

UpdateResult rejected(FailureKind kind) {
    return {false, false, failure_of(kind)};
}

// A sidecar that did not come: the transfer's failure, at the signature step. A cancel cannot
// happen here (the sidecars are small and have no cancel), so it counts as a network failure.
UpdateResult sidecar_failed(const HttpResult& reply) {
    Failure why = reply.failure.value_or(failure_of(FailureKind::NetworkError));
    why.step = UpdateStep::FetchSignature;
    return {false, false, why};
}

// The BIO reads straight from pem's memory without copying it, so pem must outlive the BIO, which
// ends with this call. The returned key does not depend on the BIO; text that cannot be parsed
// gives null.
std::unique_ptr<EVP_PKEY, PkeyFree> load_public_key(const QByteArray& pem) {
    std::unique_ptr<BIO, BioFree> bio(BIO_new_mem_buf(pem.constData(), int(pem.size())));
    if (!bio) {
        return nullptr;
    }
    return std::unique_ptr<EVP_PKEY, PkeyFree>(
        PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr));
}

// Lower-case hex SHA-256, or nothing when the digest cannot be made.
std::optional<QByteArray> sha256_hex(const QByteArray& data) {
    // SHA-256 fills 32 of these bytes, and toHex() turns them into the 64 characters that the
    // manifest is compared with.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(data.constData(), size_t(data.size()), digest, &length, EVP_sha256(), nullptr) !=
        1) {
        return std::nullopt;
    }
    return QByteArray(reinterpret_cast<const char*>(digest), int(length)).toHex();
}

// RSA PKCS#1 v1.5 with SHA-256 over the whole package. Any answer but 1 is a rejection.
bool signature_valid(EVP_PKEY* key, const QByteArray& data, const QByteArray& signature) {
    std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
    EVP_PKEY_CTX* pctx = nullptr;  // owned by ctx
    // The order matters: the init call sets pctx, so the padding can be chosen only after it, and
    // || stops before a null context is used.
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), &pctx, EVP_sha256(), nullptr, key) != 1 ||
        EVP_PKEY_CTX_set_rsa_padding(pctx, RSA_PKCS1_PADDING) != 1) {
        return false;
    }
    return EVP_DigestVerify(
               ctx.get(), reinterpret_cast<const unsigned char*>(signature.constData()),
               size_t(signature.size()), reinterpret_cast<const unsigned char*>(data.constData()),
               size_t(data.size())) == 1;
}

}  // namespace

UpdateResult verify_update_package(const QString& zip_path, const QString& package_url,
                                   std::chrono::milliseconds timeout, const QByteArray& user_agent,
                                   const QByteArray& public_pem) {
    try {
        if (public_pem.trimmed().isEmpty()) {
            return rejected(FailureKind::NoPublicKey);
        }

        // The sidecars always come from the package's own address, whatever the version answer
        // named, so a package and its proof cannot be taken from different places.
        const auto sidecar = [&](const char* suffix, qint64 limit) {
            HttpRequest request{QUrl(package_url + QString::fromLatin1(suffix)), user_agent,
                                timeout};
            request.deadline = SIDECAR_DEADLINE;
            request.max_body = limit;
            return http_get(request);
        };
        const HttpResult sig = sidecar(".sig", MAX_SIGNATURE);
        if (!sig.ok) {
            return sidecar_failed(sig);
        }
        const HttpResult manifest_reply = sidecar(".manifest.json", MAX_MANIFEST);
        if (!manifest_reply.ok) {
            return sidecar_failed(manifest_reply);
        }
        const QByteArray& m = manifest_reply.body;
        const Json manifest = Json::parse(m.constData(), m.constData() + m.size(), nullptr, false);
        if (manifest.is_discarded() || !manifest.is_object()) {
            return rejected(FailureKind::BadManifest);
        }

        const auto key = load_public_key(public_pem);
        if (!key) {
            return rejected(FailureKind::BadPublicKey);
        }
        if (!EVP_PKEY_is_a(key.get(), "RSA")) {
            return rejected(FailureKind::NotRsaKey);
        }

        QFile file(zip_path);
        if (!file.open(QIODevice::ReadOnly)) {
            return rejected(FailureKind::PackageNotRead);
        }
        const QByteArray data = file.readAll();
        if (file.error() != QFileDevice::NoError) {
            return rejected(FailureKind::PackageNotRead);
        }

        const std::optional<QByteArray> digest = sha256_hex(data);
        if (!digest) {
            return rejected(FailureKind::NoDigest);
        }
        const auto expected = manifest.find("sha256");
        if (expected == manifest.end() || !expected->is_string() ||
            QByteArray::fromStdString(expected->get<std::string>()) != *digest) {
            return rejected(FailureKind::HashMismatch);
        }

        if (!signature_valid(key.get(), data, sig.body)) {
            return rejected(FailureKind::BadSignature);
        }
        return {true, false, std::nullopt};
    } catch (const std::exception& e) {
        // Out of memory for a large package and the like: never accept what was not checked.
        qCWarning(log_update) << "package check failed:" << e.what();
        return rejected(FailureKind::CheckFailed);
    } catch (...) {
        // OpenSSL throws nothing and the JSON parser std::exception (above); the check fails closed
        // on anything else all the same.
        qCWarning(log_update) << "package check failed: unknown exception";
        return rejected(FailureKind::CheckFailed);
    }
}

}  // namespace torvix
