/*
 * Probes ntdll once for a Wine-only export and caches the answer in a static; non-Windows builds
 * return false.
 */
#include "support/under_wine.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace torvix::test {

bool under_wine() {
#ifdef _WIN32
    static const bool wine = [] {
        const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
        return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
    }();
    return wine;
#else
    return false;
#endif
}

}  // namespace torvix::test
