/*
 * On Windows, lets any process take the foreground next; a refusal is only logged, and elsewhere
 * nothing happens.
 */
#include "platform/foreground.h"

#include "platform/log_category.h"

#include <QtGlobal>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace torvix::platform {

void allow_other_to_come_forward() {
#ifdef Q_OS_WIN
    if (!AllowSetForegroundWindow(ASFW_ANY)) {
        qCInfo(log_platform) << "cannot pass the foreground on:" << GetLastError();
    }
#endif
}

}  // namespace torvix::platform
