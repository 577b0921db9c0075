// Probes of a file that never delivers its bytes (a FIFO nobody writes, standing in for a file on
// a stalled share that took the place of a file already in the list): each probe function ends
// on a cancel or at its deadline, and its ffmpeg is gone when it returns.
#include "ffmpeg/ffmpeg_error.h"
#include "ffmpeg/media_fixture.h"
#include "ffmpeg/probe.h"
#include "ffmpeg/runner_helpers.h"
#include "support/failure_words.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <future>

namespace torvix {
namespace {

enum class Probe { Text, Media, Duration };
enum class End { Cancel, Deadline };

struct StuckCase {
    const char* name;
    Probe probe;
    End end;
};

void PrintTo(const StuckCase& c, std::ostream* os) {
    *os << c.name;
}

// What a probe gave: the error it threw (empty when none) and, for a media probe, whether the
// record was empty.
struct Outcome {
    QString error;
    bool empty_media = false;
    bool cancelled = false;
};

Outcome run_probe(Probe probe, const QString& path, const std::atomic<bool>* cancel,
                  int deadline_ms) {
    Outcome out;
    try {
        switch (probe) {
            case Probe::Text:
                probe_text(path, test::real_ffmpeg(), cancel, deadline_ms);
                break;
            case Probe::Media:
                out.empty_media =
                    probe_media(path, test::real_ffmpeg(), cancel, deadline_ms) == MediaInfo{};
                break;
            case Probe::Duration:
                probe_duration(path, test::real_ffmpeg(), cancel, deadline_ms);
                break;
        }
    } catch (const Cancelled&) {
        out.cancelled = true;
    } catch (const FfmpegError& e) {
        out.error = failure_text(e.failure());
    }
    return out;
}

class StuckProbeTest : public ::testing::TestWithParam<StuckCase> {};

TEST_P(StuckProbeTest, EndsAndLeavesNoFfmpeg) {
    const StuckCase& c = GetParam();
    QTemporaryDir dir;
    // The file was in the list; now a pipe nobody writes stands under its name.
    {
        QFile f(dir.filePath("holiday.mp4"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    ASSERT_TRUE(QFile::remove(dir.filePath("holiday.mp4")));
    const QString path = test::stalled_source(dir.path(), "holiday.mp4");
    ASSERT_FALSE(path.isEmpty());

    // A cancel is tested against a deadline far off, so only the cancel can end the probe.
    const int deadline_ms = c.end == End::Cancel ? 120000 : 1000;
    test::ChildPids children;
    std::atomic<bool> cancel{false};
    QElapsedTimer clock;
    clock.start();
    auto probe = std::async(std::launch::async,
                            [&] { return run_probe(c.probe, path, &cancel, deadline_ms); });
    ASSERT_TRUE(children.wait_for(1)) << "ffmpeg never started";
    qint64 cancelled_at = 0;
    if (c.end == End::Cancel) {
        // Still waiting on the pipe: the probe has not ended by itself.
        ASSERT_EQ(probe.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
        cancelled_at = clock.elapsed();
        cancel = true;
    }
    ASSERT_EQ(probe.wait_for(std::chrono::seconds(20)), std::future_status::ready)
        << "the probe did not end";
    const qint64 took = clock.elapsed();
    const Outcome out = probe.get();

    if (c.end == End::Cancel) {
        EXPECT_LT(took - cancelled_at, 1000) << "a cancel ends the probe within a second";
    } else {
        EXPECT_GE(took, deadline_ms);
        EXPECT_LT(took, deadline_ms + 1500) << "the deadline ends the probe";
    }
    switch (c.probe) {
        case Probe::Text:
            // A cancel gives what was read; the deadline is an error with the reason.
            EXPECT_EQ(out.error.contains("超时"), c.end == End::Deadline)
                << out.error.toStdString();
            break;
        case Probe::Media:
            EXPECT_TRUE(out.error.isEmpty());
            EXPECT_TRUE(out.empty_media);
            break;
        case Probe::Duration:
            // A cancel is a state of its own, not a failure.
            EXPECT_EQ(out.cancelled, c.end == End::Cancel);
            EXPECT_EQ(out.error.contains("超时"), c.end == End::Deadline)
                << out.error.toStdString();
            break;
    }
    ASSERT_EQ(children.pids().size(), 1);
    EXPECT_FALSE(test::process_exists(children.pids().first())) << "ffmpeg is still there";
}

INSTANTIATE_TEST_SUITE_P(
    Fifo, StuckProbeTest,
    ::testing::Values(StuckCase{"text_cancelled", Probe::Text, End::Cancel},
                      StuckCase{"text_past_deadline", Probe::Text, End::Deadline},
                      StuckCase{"media_cancelled", Probe::Media, End::Cancel},
                      StuckCase{"media_past_deadline", Probe::Media, End::Deadline},
                      StuckCase{"duration_cancelled", Probe::Duration, End::Cancel},
                      StuckCase{"duration_past_deadline", Probe::Duration, End::Deadline}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Probe, AnOrdinaryFileIsDescribedWellInsideAShortDeadline) {
    // The deadline bounds a stalled file only; a real one is read as before.
    std::atomic<bool> cancel{false};
    const MediaInfo m = probe_media(test::clips().clip, test::real_ffmpeg(), &cancel, 5000);
    EXPECT_EQ(m.width, 320);
    EXPECT_NEAR(probe_duration(test::clips().clip, test::real_ffmpeg(), &cancel, 5000), 2.0, 0.1);
}

}  // namespace
}  // namespace torvix
