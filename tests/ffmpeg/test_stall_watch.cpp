// What counts as progress for noticing a hung encode, on a clock the test moves.
#include "ffmpeg/stall_watch.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace torvix {
namespace {

using State = StallWatch::State;
constexpr StallLimits LIMITS{1000, 5000};

// Feeds `lines` one per 400 ms from t = 0, then reads the state at `at_ms`.
struct Case {
    const char* name;
    QStringList lines;
    qint64 at_ms;
    State expected;
};

class StallWatchCases : public ::testing::TestWithParam<Case> {};

TEST_P(StallWatchCases, ReadsProgressFromTheOutput) {
    const Case& c = GetParam();
    StallWatch w(LIMITS, 0);
    qint64 t = 0;
    for (const QString& line : c.lines) {
        t += 400;
        w.feed(line, t);
    }
    EXPECT_EQ(w.state(c.at_ms), c.expected);
}

const QStringList REPORT_1{"frame=10", "out_time_us=400000", "total_size=1000", "speed=1x",
                           "progress=continue"};

INSTANTIATE_TEST_SUITE_P(
    Lines, StallWatchCases,
    ::testing::Values(
        Case{"silent_from_the_start_warns", {}, 1000, State::Silent},
        Case{"silent_from_the_start_ends", {}, 5000, State::Ended},
        Case{"just_short_of_the_warning", {}, 999, State::Progressing},
        // Before the first report ffmpeg may read a huge source for long: its talk counts.
        Case{"talk_before_the_first_report_counts",
             {"Input #0, mov", "  Duration: 01:00:00.00", "Stream #0:0: Video: h264"},
             1200 + 999,
             State::Progressing},
        // Once it reports, only moving figures count: the same report again is no progress,
        // and neither is an error line.
        Case{"repeated_reports_are_no_progress",
             REPORT_1 + REPORT_1 + QStringList{"[aac @ 0x1] Queue input is backward in time"},
             4000 + 1000, State::Silent},
        Case{"repeated_reports_end_it", REPORT_1 + REPORT_1 + REPORT_1, 2000 + 5000, State::Ended},
        // A lookahead encoder: frames move while the output time stands still.
        Case{"a_moving_frame_count_is_progress",
             {"frame=1", "out_time_us=0", "frame=2", "out_time_us=0", "frame=3"},
             2000 + 999,
             State::Progressing},
        Case{"a_moving_output_time_is_progress",
             {"out_time_us=0", "out_time_us=0", "out_time_us=0", "out_time_us=40000"},
             1600 + 999,
             State::Progressing},
        Case{"blank_lines_are_nothing", {"", "  ", ""}, 1000, State::Silent}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StallWatch, AGrowingOutputFileIsProgress) {
    StallWatch w(LIMITS, 0);
    w.feed("frame=1", 0);
    w.output_size(0, 100);  // the first look only sets the baseline
    w.output_size(0, 900);  // unchanged
    EXPECT_EQ(w.state(1000), State::Silent);
    w.output_size(4096, 1500);  // grew
    EXPECT_EQ(w.state(2499), State::Progressing);
    w.output_size(1024, 2000);  // a rewrite that shrank it is no progress
    EXPECT_EQ(w.state(2500), State::Silent);
}

TEST(StallWatch, ARestartedQuietTimeLeavesOutAPause) {
    StallWatch w(LIMITS, 0);
    w.feed("frame=1", 0);
    EXPECT_EQ(w.state(4000), State::Silent);
    w.restart(60000);  // a minute held still does not count
    EXPECT_EQ(w.state(60999), State::Progressing);
    EXPECT_EQ(w.quiet_ms(60999), 999);
    EXPECT_EQ(w.state(65000), State::Ended);
}

}  // namespace
}  // namespace torvix
