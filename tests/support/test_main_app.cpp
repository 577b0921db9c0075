// GoogleTest main for the application shell: the program's own application class, so errors
// escaping event handlers take the same road as in the real program.
#include "app/guarded_application.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/platform_guard.h"

int main(int argc, char** argv) {
    torvix::test::keep_off_desktop_buses();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    torvix::GuardedApplication app(argc, argv);
    ::testing::InitGoogleMock(&argc, argv);
    torvix::test::install_platform_guards();
    return RUN_ALL_TESTS();
}
