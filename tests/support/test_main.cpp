// GoogleTest main that owns the application object, so tests can use timers, signals across
// threads and (in the GUI flavour) real widgets on the offscreen platform.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/thread_exit.h"
#include "support/offscreen_platform.h"
#include "support/platform_guard.h"

#ifdef TORVIX_TEST_GUI
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

int main(int argc, char** argv) {
    // As in the program: its threads (and the test program) must be able to end.
    torvix::platform::avoid_thread_local_regex_stacks();
    torvix::test::keep_off_desktop_buses();
    torvix::test::use_offscreen_platform();
    TestApplication app(argc, argv);
    ::testing::InitGoogleMock(&argc, argv);
    torvix::test::install_platform_guards();
    return RUN_ALL_TESTS();
}
