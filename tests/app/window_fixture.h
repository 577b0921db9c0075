#pragma once

#include "ffmpeg/media_fixture.h"
#include "support/platform_guard.h"
#include "support/temp_app.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace torvix::test {

// A program root with ffmpeg, a home whose desktop (the output folder) and configuration are
// temporary folders, a folder for sources, and the platform's reveal, open-folder and power-off
// calls recorded instead of carried out: what every test of the whole window starts from.
struct WindowFixture : ::testing::Test {
    TempApp app;
    QTemporaryDir home;
    QTemporaryDir xdg;
    QTemporaryDir src;
    ScopedEnv home_env{"HOME", home.path().toLocal8Bit()};
    ScopedEnv xdg_env{"XDG_CONFIG_HOME", xdg.path().toLocal8Bit()};
    HomeDesktop home_desktop{home.path()};
    PlatformCalls calls;

    WindowFixture() {
        EXPECT_TRUE(place_program(real_ffmpeg(), app.path("ffmpeg")));
        EXPECT_TRUE(QDir(home.path()).mkpath("Desktop"));
    }
};

}  // namespace torvix::test
