#include "platform/machine_id.h"

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <QFile>
#endif

namespace torvix::platform {

#ifdef Q_OS_WIN

std::optional<QString> machine_guid() {
    wchar_t buffer[256] = {};
    DWORD size = sizeof(buffer);
    const LSTATUS rc =
        RegGetValueW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Cryptography", L"MachineGuid",
                     RRF_RT_REG_SZ | RRF_SUBKEY_WOW6464KEY, nullptr, buffer, &size);
    if (rc != ERROR_SUCCESS) {
        return std::nullopt;
    }
    const QString value = QString::fromWCharArray(buffer).trimmed();
    if (value.isEmpty()) {
        return std::nullopt;
    }
    return value;
}

#else

namespace {

std::optional<QString> read_id_file(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    const QString value = QString::fromLatin1(file.read(256)).trimmed();
    // systemd writes "uninitialized" during the first boot before the id is committed.
    if (value.isEmpty() || value == QLatin1String("uninitialized")) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

std::optional<QString> machine_guid() {
    if (auto id = read_id_file(QStringLiteral("/etc/machine-id"))) {
        return id;
    }
    return read_id_file(QStringLiteral("/var/lib/dbus/machine-id"));
}

#endif

}  // namespace torvix::platform
