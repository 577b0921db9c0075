// What a run asks of an encode while it goes on: hold still (the ffmpeg child suspended) and let
// go again, and notice an ffmpeg that stopped making progress. Real ffmpeg for the pause; for a
// hang and for a slow but working encode, scripted stand-ins, since the real one cannot be made
// to hang or crawl on demand.
#include "core/settings_store.h"
#include "ffmpeg/encode_runner.h"
#include "ffmpeg/media_fixture.h"
#include "ffmpeg/runner_helpers.h"
#include "support/failure_words.h"
#include "support/options_doc.h"
#include "support/temp_app.h"
#include "table/log_text.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <thread>

namespace torvix {
namespace {

using test::ScopedEnv;

BatchOptions settings(const char* patch = "{}") {
    return options_from(deep_merge(default_settings(), Settings::parse(patch)));
}

// Polls a condition that another thread makes true; false when `ms` passed first.
bool wait_for(const std::function<bool()>& done, int ms = 60000) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

class EncodeWatchTest : public ::testing::Test {
protected:
    // Runs one encode on its own thread with the test's pause flag, limits and records.
    std::future<EncodeResult> start(const QString& input, const BatchOptions& o, double duration,
                                    const QString& ffmpeg) {
        watch_.pause = &pause_;
        watch_.stalled = [this](bool on) {
            QMutexLocker lock(&lock_);
            stalls_ << on;
        };
        return std::async(std::launch::async, [=, this] {
            return run_encode({.input_path = input,
                               .output_path = out_,
                               .options = o,
                               .duration = duration,
                               .progress =
                                   [this](double f) {
                                       ++reports_;
                                       if (on_progress) {
                                           on_progress(f);
                                       }
                                   },
                               .log =
                                   [this](const LogEntry& line_entry) {
                                       const QString line = log_entry_text(line_entry);
                                       QMutexLocker lock(&lock_);
                                       log_ << line;
                                   },
                               .ffmpeg = ffmpeg,
                               .cancel = &cancel_,
                               .watch = watch_});
        });
    }
    QList<bool> stalls() const {
        QMutexLocker lock(&lock_);
        return stalls_;
    }
    QStringList log() const {
        QMutexLocker lock(&lock_);
        return log_;
    }
    qint64 child() const { return pids_.pids().value(0, -1); }

    QTemporaryDir dir_;
    const QString out_ = QDir(dir_.path()).filePath("out.mp4");
    test::ChildPids pids_;
    EncodeWatch watch_;
    std::atomic_bool pause_{false};
    std::atomic_bool cancel_{false};
    std::atomic_int reports_{0};
    std::function<void(double)> on_progress;  // on the encode's thread

private:
    mutable QMutex lock_;
    QList<bool> stalls_;
    QStringList log_;
};

// A pause in the middle of a real encode stops ffmpeg (the kernel shows it stopped, no report
// comes), lasts longer than the stall limits without counting as a stall, and after it the
// encode goes on to a complete output.
TEST_F(EncodeWatchTest, PauseStopsFfmpegAndResumeFinishesTheOutput) {
    // The real ffmpeg reports twice a second, slower on a busy machine: limits it meets.
    watch_.stall = {1000, 2000};
    // 10 s of the long clip, caught at its first report.
    const BatchOptions o =
        settings(R"({"trim":{"enabled":true,"head_seconds":0,"tail_seconds":50}})");
    on_progress = [this](double f) {
        if (f > 0.0) {
            pause_ = true;  // the runner suspends ffmpeg before it reads on
        }
    };
    auto f = start(test::clips().long_clip, o, 60.0, test::real_ffmpeg());
    ASSERT_TRUE(wait_for([&] { return child() > 0 && test::process_state(child()) == 'T'; }))
        << "ffmpeg was not stopped; state " << test::process_state(child());
    on_progress = {};
    // A busy machine may have made ffmpeg's start look silent already; the pause adds nothing.
    const qsizetype stalls_before = stalls().count(true);

    // Held past the end limit: nothing ended, no report past what was already in the pipe,
    // still stopped, no stall.
    const auto ended = [&] {
        return f.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    };
    ASSERT_FALSE(wait_for(ended, watch_.stall.warn_ms));
    const int reports = reports_.load();
    ASSERT_FALSE(wait_for(ended, watch_.stall.end_ms));
    EXPECT_EQ(test::process_state(child()), 'T');
    EXPECT_EQ(reports_.load(), reports);
    EXPECT_EQ(stalls().count(true), stalls_before);
    EXPECT_FALSE(!stalls().isEmpty() && stalls().last()) << "a pause clears a silence";

    pause_ = false;
    ASSERT_TRUE(wait_for([&] { return test::process_state(child()) != 'T'; }));
    ASSERT_EQ(f.wait_for(std::chrono::seconds(120)), std::future_status::ready);
    const EncodeResult r = f.get();
    ASSERT_TRUE(r.ok) << test::error_of(r).value_or("").toStdString()
                      << log().join('\n').toStdString();
    EXPECT_NEAR(test::ffprobe(out_).duration, 10.0, 0.5);
    EXPECT_FALSE(test::process_exists(child()));
}

// A cancel during a pause ends the held ffmpeg: nothing stays behind, stopped or not.
TEST_F(EncodeWatchTest, CancelWhilePausedLeavesNoProcess) {
    pause_ = true;  // held from its very start
    auto f = start(test::clips().long_clip, settings(), 60.0, test::real_ffmpeg());
    ASSERT_TRUE(wait_for([&] { return child() > 0 && test::process_state(child()) == 'T'; }));
    cancel_ = true;
    ASSERT_EQ(f.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    const EncodeResult r = f.get();
    EXPECT_TRUE(r.cancelled);
    EXPECT_FALSE(test::process_exists(child()));
}

struct HangCase {
    const char* name;
    bool silent;  // hangs before its first word, or after a first progress report
};

class HangTest : public EncodeWatchTest, public ::testing::WithParamInterface<HangCase> {};

// A hung ffmpeg shows as not responding past the first limit, and past the second it is ended
// and the encode fails with that reason; the "not responding" is taken back at the end.
TEST_P(HangTest, IsReportedThenEndedAsFailed) {
    ScopedEnv silent("FAKE_SILENT", GetParam().silent ? "1" : "");
    watch_.stall = {300, 1200};
    auto f = start(test::clips().clip, settings(), 2.0, test::fake_hanging_ffmpeg());
    ASSERT_TRUE(wait_for([&] { return stalls() == QList<bool>{true}; }, 30000));
    EXPECT_EQ(f.wait_for(std::chrono::seconds(0)), std::future_status::timeout)
        << "it is only reported at the first limit";
    ASSERT_EQ(f.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    const EncodeResult r = f.get();
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.cancelled);
    ASSERT_TRUE(test::error_of(r).has_value());
    EXPECT_TRUE(test::error_of(r)->startsWith(QStringLiteral("无响应：ffmpeg 已 ")) &&
                test::error_of(r)->endsWith(QStringLiteral(" 秒没有任何进展，已结束")))
        << test::error_of(r)->toStdString();
    EXPECT_EQ(log().last(), *test::error_of(r));
    EXPECT_EQ(stalls(), (QList<bool>{true, false}));
    ASSERT_EQ(pids_.pids().size(), 1) << "no restart inside the runner";
    EXPECT_FALSE(test::process_exists(child()));
}

INSTANTIATE_TEST_SUITE_P(Fake, HangTest,
                         ::testing::Values(HangCase{"after_a_first_report", false},
                                           HangCase{"silent_from_the_start", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A crawling encode (a report every 250 ms, the output time moving only every third one, three
// seconds in all) is never cut nor reported, with limits well below its length.
TEST_F(EncodeWatchTest, ASlowButWorkingEncodeIsNeverCut) {
    watch_.stall = {600, 1500};
    auto f = start(test::clips().clip, settings(), 2.0, test::fake_slow_ffmpeg());
    ASSERT_EQ(f.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    const EncodeResult r = f.get();
    EXPECT_TRUE(r.ok) << test::error_of(r).value_or("").toStdString();
    EXPECT_EQ(r.output_size, 17);
    EXPECT_TRUE(stalls().isEmpty());
}

}  // namespace
}  // namespace torvix
