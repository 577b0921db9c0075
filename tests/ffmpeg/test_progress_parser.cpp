// Reading ffmpeg's merged output: line splitting, progress, speed and the error buffer.
#include "ffmpeg/output_lines.h"
#include "ffmpeg/progress_parser.h"

#include <gtest/gtest.h>

namespace torvix {
namespace {

using Kind = ProgressParser::Kind;

// One output line, the clip length it is measured against, and how the parser must classify it.
// The fraction is filled only for progress lines.
struct LineCase {
    const char* line;
    // Clip length in seconds. With 0 there is nothing to divide by, so even a valid output time
    // must be classed as a plain key and give no fraction.
    double duration;
    Kind kind;
    std::optional<double> fraction;
};

// The duration is printed too, because the same line appears with 10 and with 0 and gives
// different results.
void PrintTo(const LineCase& c, std::ostream* os) {
    *os << c.line << " @" << c.duration;
}

class LineKindTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(LineKindTest, Classifies) {
    // A new parser for each case, so the error buffer checked at the end holds at most this one
    // line.
    ProgressParser p(GetParam().duration);
    const auto got = p.feed(QString::fromUtf8(GetParam().line));
    EXPECT_EQ(got.kind, GetParam().kind);
    // Stops the test when only one side has a fraction, so the comparison below never reads an
    // empty optional.
    ASSERT_EQ(got.fraction.has_value(), GetParam().fraction.has_value());
    if (got.fraction) {
        EXPECT_DOUBLE_EQ(*got.fraction, *GetParam().fraction);
    }
    // Only error lines reach the buffer.
    EXPECT_EQ(p.error_lines().size(), GetParam().kind == Kind::Error ? 1u : 0u);
}

// 5000000 microseconds of 10 seconds is 0.5; 12000000 goes past the end and is capped at 1.0. A
// known key with an unreadable value such as N/A stays a key and does not become an error. The
// libx264 line contains "frame=" but does not start with it, so it counts as an error line.
INSTANTIATE_TEST_SUITE_P(
    Lines, LineKindTest,
    ::testing::Values(LineCase{"out_time_us=5000000", 10, Kind::Progress, 0.5},
                      LineCase{"out_time_ms=12000000", 10, Kind::Progress, 1.0},
                      LineCase{"out_time_us=0\r\n", 10, Kind::Progress, 0.0},
                      LineCase{"out_time_us=5000000", 0, Kind::KeyValue, std::nullopt},
                      LineCase{"out_time_us=N/A", 10, Kind::KeyValue, std::nullopt},
                      LineCase{"progress=continue", 10, Kind::KeyValue, std::nullopt},
                      LineCase{"bitrate=N/A", 10, Kind::KeyValue, std::nullopt},
                      LineCase{"speed=N/A", 10, Kind::KeyValue, std::nullopt},
                      LineCase{"speed= 1.87x", 10, Kind::Speed, std::nullopt},
                      LineCase{"out_time=00:00:01.000000", 10, Kind::KeyValue, std::nullopt},
                      LineCase{"", 10, Kind::Empty, std::nullopt},
                      LineCase{"\r\n", 10, Kind::Empty, std::nullopt},
                      LineCase{"Error while decoding stream #0:0: Invalid data", 10, Kind::Error,
                               std::nullopt},
                      LineCase{"[libx264 @ 0x5] frame=  1", 10, Kind::Error, std::nullopt}));

TEST(ProgressParser, KeepsTheLastReadableSpeed) {
    ProgressParser p(10);
    p.feed("speed= 1.87x");
    EXPECT_DOUBLE_EQ(p.last_speed(), 1.87);
    p.feed("speed=N/A");
    p.feed("speed=1.2.3x");  // unreadable number: the last speed stays
    EXPECT_DOUBLE_EQ(p.last_speed(), 1.87);
    p.feed("speed=2.35x");
    EXPECT_DOUBLE_EQ(p.last_speed(), 2.35);
}

TEST(ProgressParser, KeepsTheLast40ErrorLinesAndShowsTheLast8) {
    ProgressParser p(10);
    // One line more than the buffer holds: the 41st pushes out "error 1", so the oldest line left
    // is "error 2".
    for (int i = 1; i <= 41; ++i) {
        p.feed(QStringLiteral("error %1").arg(i));
    }
    ASSERT_EQ(p.error_lines().size(), 40u);
    EXPECT_EQ(p.error_lines().front(), "error 2");
    EXPECT_EQ(p.error_lines().back(), "error 41");
    QStringList last8;
    for (int i = 34; i <= 41; ++i) {
        last8 << QStringLiteral("error %1").arg(i);
    }
    EXPECT_EQ(p.tail(), last8.join('\n'));
    // With no error lines the tail is an empty string, so callers need no separate check before
    // asking for it.
    EXPECT_EQ(ProgressParser(1).tail(), QString());
}

// Chunks as they might arrive from the pipe, and the lines they must give.
struct SplitCase {
    const char* name;
    // Raw bytes and not strings, because a read may end in the middle of a UTF-8 character or
    // between the two bytes of a CRLF.
    QList<QByteArray> chunks;
    // The lines of all chunks in order, followed by what finish() gives.
    QStringList lines;
};

void PrintTo(const SplitCase& c, std::ostream* os) {
    *os << c.name;
}

class SplitTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitTest, Lines) {
    LineSplitter s;
    QStringList got;
    for (const QByteArray& c : GetParam().chunks) {
        // A chunk may complete several lines or none, so each call appends a list.
        got << s.feed(c);
    }
    // Hands out the text still waiting for a line end; without this call an unterminated last line
    // would be lost.
    got << s.finish();
    EXPECT_EQ(got, GetParam().lines);
}

// In the first overlong case MAX_LINE_BYTES - 1 bytes are already held, so one "y" still fits, the
// rest up to the newline is dropped and "…" marks the cut. In the last case one byte is free but
// the next character needs three, so the line ends before it.
INSTANTIATE_TEST_SUITE_P(
    Chunks, SplitTest,
    ::testing::Values(SplitCase{"lf", {"a=1\nb=2\n"}, {"a=1", "b=2"}},
                      SplitCase{"cr", {"frame=1\rframe=2\r"}, {"frame=1", "frame=2"}},
                      SplitCase{"crlf", {"a\r\nb\r\n"}, {"a", "b"}},
                      SplitCase{"crlf_split_between_chunks", {"a\r", "\nb\r", "\n"}, {"a", "b"}},
                      SplitCase{"partial_line_carried_over",
                                {"out_time", "_us=1", "00\nspe", "ed=1x\n"},
                                {"out_time_us=100", "speed=1x"}},
                      SplitCase{"unterminated_last_line", {"a\nlast"}, {"a", "last"}},
                      SplitCase{"utf8_split_between_chunks", {"错\xe8\xaf", "\xaf\n"}, {"错误"}},
                      SplitCase{"invalid_bytes_dropped",
                                {"ab\xff\xfe"
                                 "c\n"},
                                {"abc"}},
                      SplitCase{"blank_lines_dropped", {"\n\n\r\r\na\n"}, {"a"}},
                      // A line without end keeps its start; the next line is whole again.
                      SplitCase{"overlong_line_cut",
                                {QByteArray(MAX_LINE_BYTES - 1, 'x'), QByteArray(3000000, 'y'),
                                 QByteArray(5, 'z') + "\nnext\n"},
                                {QString(MAX_LINE_BYTES - 1, u'x') + "y…", "next"}},
                      SplitCase{"overlong_unterminated_last_line",
                                {QByteArray(MAX_LINE_BYTES + 10, 'a')},
                                {QString(MAX_LINE_BYTES, u'a') + "…"}},
                      // Cut before a character, never inside one (错 is three bytes).
                      SplitCase{"overlong_line_cut_between_characters",
                                {QByteArray(MAX_LINE_BYTES - 1, 'a') + "错错\n"},
                                {QString(MAX_LINE_BYTES - 1, u'a') + "…"}}));

// A VP9 first pass reports its frames while its output time stays at zero.
TEST(ProgressParser, CountsFramesWhenAskedTo) {
    ProgressParser p(2.0);
    p.count_frames(50);
    // In the table above a zero time is progress of 0.0. While frames are counted it is only a
    // key, so it cannot pull the reported progress back to the start.
    EXPECT_EQ(p.feed("out_time_us=0").kind, ProgressParser::Kind::KeyValue);
    const auto line = p.feed("frame=20");
    EXPECT_EQ(line.kind, ProgressParser::Kind::Progress);
    // 20 of 50 frames is 0.4. The -1 can never be a real fraction, so a missing value fails the
    // comparison.
    EXPECT_DOUBLE_EQ(line.fraction.value_or(-1), 0.4);
    // 80 of 50 would be 1.6 and is capped at 1.0, so an expected frame count that is too low does
    // not push progress past the end.
    EXPECT_DOUBLE_EQ(p.feed("frame=80").fraction.value_or(-1), 1.0);
    // Without it, frames are just a key and the time decides.
    ProgressParser by_time(2.0);
    EXPECT_EQ(by_time.feed("frame=20").kind, ProgressParser::Kind::KeyValue);
    EXPECT_DOUBLE_EQ(by_time.feed("out_time_us=1000000").fraction.value_or(-1), 0.5);
}

}  // namespace
}  // namespace torvix
