#pragma once

#include <gtest/gtest.h>

namespace torvix::test {

// True when the test program is a Windows build running under Wine (ntdll exports
// wine_get_version there and nowhere on a real Windows); false on Linux and on Windows.
bool under_wine();

}  // namespace torvix::test

// Skips the rest of a test under Wine only, saying what Wine cannot do; on a real Windows and on
// Linux the test runs whole.
#define TORVIX_SKIP_UNDER_WINE(what_wine_cannot_do)                \
    do {                                                           \
        if (::torvix::test::under_wine()) {                        \
            GTEST_SKIP() << "Wine cannot " << what_wine_cannot_do; \
        }                                                          \
    } while (false)
