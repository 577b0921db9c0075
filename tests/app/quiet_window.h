#pragma once

#include "app/main_window.h"

#include <atomic>

namespace torvix::test {

// A window whose update check answers at once with `info`, without a network, and which measures
// no file sizes in the background (the tests of that switch it on), so the ffmpeg children a
// test counts are its own.
inline MainWindow::Options quiet_options(UpdateInfo info = {}, std::atomic<int>* calls = nullptr) {
    MainWindow::Options o;
    o.boot_times = {60000, 60000};
    o.start_resource_sampler = false;
    o.measure_sizes = false;
    o.update_checker = [info, calls](const QString&, const QString&) {
        if (calls != nullptr) {
            ++*calls;
        }
        return info;
    };
    return o;
}

}  // namespace torvix::test
