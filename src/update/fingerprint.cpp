/*
 * Derives a repeatable machine identifier by hashing one source text. The platform's machine GUID
 * is preferred; without it, host name, computer name and a network adapter's address are joined.
 * With neither a GUID nor a usable address there is no identifier.
 */
#include "platform/machine_id.h"
#include "update/update_client.h"

#include <QCryptographicHash>
#include <QNetworkInterface>
#include <QSysInfo>

namespace torvix {

namespace {

// The first real network adapter's 48-bit hardware address as a number; nothing when the
// machine shows none (an invented number would change the identifier on every start).
std::optional<quint64> hardware_address() {
    for (const QNetworkInterface& iface : QNetworkInterface::allInterfaces()) {
        if (iface.flags().testFlag(QNetworkInterface::IsLoopBack)) {
            continue;
        }
        const QStringList bytes = iface.hardwareAddress().split(QLatin1Char(':'));
        // An interface without an address splits into one empty part and is skipped here too.
        if (bytes.size() != 6) {
            continue;
        }
        quint64 value = 0;
        bool ok = true;
        for (const QString& b : bytes) {
            // Each byte shifts the earlier ones up: 01 then 2C gives 0x012C, or 300. The loop must
            // stop at a bad byte, because the next conversion would overwrite ok.
            value = (value << 8) | b.toUInt(&ok, 16);
            if (!ok) {
                break;
            }
        }
        if (ok && value != 0) {
            return value;
        }
    }
    return std::nullopt;
}

}  // namespace

QString fingerprint_from_text(const QString& text) {
    const QByteArray digest =
        QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex().toUpper();
    // Keeps 32 of the digest's 64 hex digits; changing this cut or the upper case changes every
    // identifier.
    return QStringLiteral("FP-") + QString::fromLatin1(digest.left(32));
}

std::optional<QString> get_fingerprint() {
    if (const std::optional<QString> guid = platform::machine_guid()) {
        return fingerprint_from_text(*guid);
    }
    const std::optional<quint64> mac = hardware_address();
    if (!mac) {
        return std::nullopt;
    }
    const QString text = QSysInfo::machineHostName() + QLatin1Char('|') +
                         qEnvironmentVariable("COMPUTERNAME") + QLatin1Char('|') +
                         QString::number(*mac);
    return fingerprint_from_text(text);
}

}  // namespace torvix
