#pragma once

#include <QString>

namespace torvix::platform {

// Who runs the program, as the system tells it apart from other users of the machine: on Linux
// the numeric user id, on Windows the account's name in its domain. Never empty.
QString current_user_id();

}  // namespace torvix::platform
