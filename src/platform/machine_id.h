#pragma once

#include <QString>
#include <optional>

namespace torvix::platform {

// The identifier the operating system keeps for this installation: the registry value
// "MachineGuid" under HKLM\SOFTWARE\Microsoft\Cryptography on Windows (read from the 64-bit view,
// also from a 32-bit build), the systemd machine id (/etc/machine-id, then the D-Bus copy in
// /var/lib/dbus/machine-id) on Linux. Nothing when it cannot be read or is empty.
std::optional<QString> machine_guid();

}  // namespace torvix::platform
