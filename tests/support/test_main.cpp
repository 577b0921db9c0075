// GoogleTest main that owns the application object, so tests can use timers, signals across
// threads and (in the GUI flavour) real widgets on the offscreen platform.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/platform_guard.h"

#ifdef TORVIX_TEST_GUI
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

int main(int argc, char** argv) {
    torvix::test::keep_off_desktop_buses();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    TestApplication app(argc, argv);
    ::testing::InitGoogleMock(&argc, argv);
    torvix::test::install_platform_guards();
    return RUN_ALL_TESTS();
}
