#pragma once

namespace torvix::platform {

// Lets another process of this user bring its window to the front, which Windows refuses to a
// process the user is not working with (the running window, when a later start hands over).
// Nothing to allow on Linux: the window manager decides.
void allow_other_to_come_forward();

}  // namespace torvix::platform
