#include "platform/free_memory.h"

#include <QtGlobal>

#include <malloc.h>

#ifdef __SANITIZE_ADDRESS__
// The address sanitizer's allocator stands in for the C library's in that build; this is its
// own way to hand back what was freed (its quarantine included).
extern "C" void __sanitizer_purge_allocator();
#endif

namespace torvix::platform {

void return_freed_memory() {
#if defined(__SANITIZE_ADDRESS__)
    __sanitizer_purge_allocator();
#elif defined(Q_OS_WIN)
    // Every thread allocates from the one process heap, so what a worker freed is already there
    // for the rest of the program; the C runtime gives back what it can of its own.
    _heapmin();
#else
    // glibc trims every arena (not only the main one) and returns free whole pages.
    malloc_trim(0);
#endif
}

}  // namespace torvix::platform
