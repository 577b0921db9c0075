/*
 * Turns Qt's regex JIT off on Windows unless the environment already holds a non-empty setting.
 */
#include "platform/thread_exit.h"

#include <QByteArray>
#include <QtGlobal>

namespace torvix::platform {

void avoid_thread_local_regex_stacks() {
#ifdef Q_OS_WIN
    if (qEnvironmentVariableIsEmpty("QT_ENABLE_REGEXP_JIT")) {
        qputenv("QT_ENABLE_REGEXP_JIT", QByteArray("0"));
    }
#endif
}

}  // namespace torvix::platform
