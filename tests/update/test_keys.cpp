/*
 * Makes throwaway keys with OpenSSL and signs data with them, so a test can act as the publisher
 * of a package. The RSA pair sits behind a private struct, which keeps OpenSSL types out of the
 * header; the constructor fills it and the destructor frees it. Both kinds of key go through one
 * helper that writes the public half as PEM.
 */
#include "update/test_keys.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <QCryptographicHash>
#include <stdexcept>

namespace torvix::test {

struct TestSigningKey::Key {
    EVP_PKEY* pkey = nullptr;
};

namespace {

QByteArray public_pem_of(EVP_PKEY* pkey) {
    BIO* bio = BIO_new(BIO_s_mem());
    if (!bio || PEM_write_bio_PUBKEY(bio, pkey) != 1) {
        // BIO_free accepts null, so this one branch serves both a failed allocation and a failed
        // write.
        BIO_free(bio);
        throw std::runtime_error("cannot write the public key");
    }
    char* data = nullptr;
    const long length = BIO_get_mem_data(bio, &data);
    // Copies the bytes out first: data points into the BIO's own buffer, which is gone after
    // BIO_free.
    QByteArray pem(data, int(length));
    BIO_free(bio);
    return pem;
}

}  // namespace

TestSigningKey::TestSigningKey(int bits) : key_(std::make_unique<Key>()) {
    key_->pkey = EVP_RSA_gen(static_cast<unsigned int>(bits));
    if (!key_->pkey) {
        throw std::runtime_error("RSA key generation failed");
    }
}

TestSigningKey::~TestSigningKey() {
    EVP_PKEY_free(key_->pkey);
}

QByteArray TestSigningKey::public_pem() const {
    return public_pem_of(key_->pkey);
}

QByteArray TestSigningKey::sign(const QByteArray& data) const {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    EVP_PKEY_CTX* pctx = nullptr;
    size_t length = 0;
    QByteArray signature;
    // pctx belongs to ctx and is released with it, so it must not be freed separately.
    if (ctx && EVP_DigestSignInit(ctx, &pctx, EVP_sha256(), nullptr, key_->pkey) == 1 &&
        EVP_PKEY_CTX_set_rsa_padding(pctx, RSA_PKCS1_PADDING) == 1 &&
        EVP_DigestSign(ctx, nullptr, &length,
                       reinterpret_cast<const unsigned char*>(data.constData()),
                       size_t(data.size())) == 1) {
        // The call with a null buffer only reported the size needed: 256 bytes for a 2048-bit key.
        signature.resize(qsizetype(length));
        if (EVP_DigestSign(ctx, reinterpret_cast<unsigned char*>(signature.data()), &length,
                           reinterpret_cast<const unsigned char*>(data.constData()),
                           size_t(data.size())) != 1) {
            signature.clear();
        }
        signature.resize(qsizetype(length));
    }
    EVP_MD_CTX_free(ctx);
    if (signature.isEmpty()) {
        throw std::runtime_error("signing failed");
    }
    return signature;
}

QByteArray ec_public_pem() {
    EVP_PKEY* pkey = EVP_EC_gen("P-256");
    if (!pkey) {
        throw std::runtime_error("EC key generation failed");
    }
    QByteArray pem = public_pem_of(pkey);
    EVP_PKEY_free(pkey);
    return pem;
}

QByteArray sha256_hex(const QByteArray& data) {
    return QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex();
}

}  // namespace torvix::test
