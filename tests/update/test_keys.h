#pragma once

#include <QByteArray>
#include <memory>

namespace torvix::test {

// An RSA key pair made for one test run with OpenSSL, never a key from the repository.
class TestSigningKey {
public:
    explicit TestSigningKey(int bits = 2048);
    ~TestSigningKey();
    TestSigningKey(const TestSigningKey&) = delete;
    TestSigningKey& operator=(const TestSigningKey&) = delete;

    // SubjectPublicKeyInfo PEM, the form the program embeds.
    QByteArray public_pem() const;
    // RSA PKCS#1 v1.5 signature with SHA-256 over data.
    QByteArray sign(const QByteArray& data) const;

private:
    struct Key;
    std::unique_ptr<Key> key_;
};

// An EC (P-256) public key in PEM: a valid key of the wrong kind.
QByteArray ec_public_pem();

// Lower-case hex SHA-256.
QByteArray sha256_hex(const QByteArray& data);

}  // namespace torvix::test
