#include "platform/free_memory.h"

#include <malloc.h>

#include <QtGlobal>

namespace torvix::platform {

void return_freed_memory() {
#ifdef Q_OS_WIN
    // The C runtime's heap gives its free blocks back to the process heap's pages.
    _heapmin();
#else
    // glibc trims every arena (not only the main one) and returns free whole pages.
    malloc_trim(0);
#endif
}

}  // namespace torvix::platform
