// GoogleTest main for the application shell: the program's own application class, so errors
// escaping event handlers take the same road as in the real program.
#include "app/guarded_application.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/thread_exit.h"
#include "support/offscreen_platform.h"
#include "support/platform_guard.h"

int main(int argc, char** argv) {
    // As in the program: its threads (and the test program) must be able to end.
    torvix::platform::avoid_thread_local_regex_stacks();
    torvix::test::keep_off_desktop_buses();
    torvix::test::use_offscreen_platform();
    torvix::GuardedApplication app(argc, argv);
    ::testing::InitGoogleMock(&argc, argv);
    torvix::test::install_platform_guards();
    return RUN_ALL_TESTS();
}
