#include "platform/machine_id.h"

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <QFile>
#endif

namespace torvix::platform {

#ifdef Q_OS_WIN

std::optional<QString> machine_guid() {
    // The 64-bit view: a 32-bit build would otherwise read a redirected, different key.
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Cryptography", 0,
                      KEY_QUERY_VALUE | KEY_WOW64_64KEY, &key) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    wchar_t buffer[256] = {};
    DWORD type = 0;
    DWORD size = sizeof(buffer) - sizeof(wchar_t);  // room for a terminator the value may lack
    const LSTATUS rc = RegQueryValueExW(key, L"MachineGuid", nullptr, &type,
                                        reinterpret_cast<LPBYTE>(buffer), &size);
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS || type != REG_SZ) {
        return std::nullopt;
    }
    const QString value =
        QString::fromWCharArray(buffer, int(size / sizeof(wchar_t))).remove(QChar(0)).trimmed();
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
