#pragma once

#include <functional>

namespace torvix::platform {

// Shuts the computer down now, without waiting for the command. Windows: "shutdown /s /t 0" as
// a hidden child. Elsewhere: "systemctl poweroff", the way a desktop session may power off.
// Returns false when the command could not be started (nothing is reported to the user).
bool power_off();

// Replaces what power_off does (tests: no test may ever power off the machine it runs on);
// an empty handler restores the real one.
using PowerOffHandler = std::function<bool()>;
void set_power_off_handler(PowerOffHandler handler);

}  // namespace torvix::platform
