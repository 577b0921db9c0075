/*
 * Pins down the text form of a time, minutes:seconds:milliseconds, in both directions. Separate
 * tables cover seconds to text, the loose reading of typed text, and the strict check for a
 * finished timecode. The last test joins the first two: text from fmt_timecode must come through
 * parse_timecode and a second formatting unchanged.
 */
#include "core/timecode.h"

#include "support/qt_print.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <limits>

using namespace torvix;

TEST(Timecode, Formats) {
    // Rounding to whole milliseconds comes before the split into fields, so 59.9996 carries into
    // 01:00:000. The two halves land on the even neighbour: 0.5 ms gives 000, 1.5 ms gives 002.
    const std::pair<std::optional<double>, const char*> cases[] = {
        {90.5, "01:30:500"},         {1.5, "00:01:500"},
        {7000.0, "99:59:999"},       {-3.0, "00:00:000"},
        {std::nullopt, "00:00:000"}, {std::numeric_limits<double>::quiet_NaN(), "00:00:000"},
        {0.0005, "00:00:000"},       {0.0015, "00:00:002"},
        {5999.999, "99:59:999"},     {59.9996, "01:00:000"}};
    for (const auto& [v, text] : cases) {
        EXPECT_EQ(fmt_timecode(v), QString::fromUtf8(text)) << text;
    }
    EXPECT_EQ(fmt_timecode(90.5, "."), "01:30.500");
}

TEST(Timecode, Parses) {
    // With colons, the third field is a decimal fraction, not a count: 5 means .5, and 1234 is cut
    // to .123. Empty fields count as zero, a fourth is ignored, and a point after a colon is
    // refused.
    const std::pair<const char*, std::optional<double>> cases[] = {
        {"01:30:500", 90.5},
        {"01：30：5", 90.5},
        {"   ", 0.0},
        {"", 0.0},
        {"abc", std::nullopt},
        {"99:59:999", 5999.999},
        {"120:00:000", 5999.999},
        {"-5", 0.0},
        {"30秒", 30.0},
        {"1分30秒", 130.0},  // the units are dropped, not understood
        {"1:30", 90.0},
        {"00:75:000", 75.0},
        {"0:1:05", 1.05},
        {"0:1:1234", 1.123},
        {"1:2.5", std::nullopt},
        {"1::", 60.0},
        {"1:2:3:4", 62.3},
        {" 12.5 ", 12.5},
        {".5", 0.5},
        {"1e2", 100.0},
        {"nan", std::nullopt},
        {"inf", std::nullopt},
        {"1e999", 5999.999},
        {"-1:00:000", 0.0},
        {"１:３０", 90.0},
        {"３０", 30.0},      // full-width digits from a Chinese input method
        {"１２．５", 12.5},  // and the full-width point
        {"１２.５", 12.5},
        {"秒", 0.0}};
    for (const auto& [text, expected] : cases) {
        const auto got = parse_timecode(QString::fromUtf8(text));
        // A mismatch must end the test here, because got is dereferenced below.
        ASSERT_EQ(got.has_value(), expected.has_value()) << text;
        if (expected) {
            EXPECT_NEAR(*got, *expected, 1e-9) << text;
        }
    }
}

TEST(Timecode, RecognisesAWholeTypedTimecode) {
    // Two shapes pass: 2, 2 and 3 digits with both colons, or seven digits with none.
    const std::pair<const char*, std::optional<QString>> cases[] = {
        {"00:02:500", "00:02:500"},
        {"0002500", "00:02:500"},
        {"99:99:999", "99:99:999"},  // as typed; the field's reading carries and clamps
        {"００：００：８００", "00:00:800"},
        {"00:02:50", std::nullopt},    // not finished yet
        {"00:02:5000", std::nullopt},  // typed on past the end
        {"000250", std::nullopt},
        {"00025000", std::nullopt},
        {"00:02500", std::nullopt},  // one colon: half of each form
        {"0:02:500", std::nullopt},
        {"00:2:5000", std::nullopt},
        {"", std::nullopt},
        {"ab:cd:efg", std::nullopt},
    };
    for (const auto& [typed, expected] : cases) {
        EXPECT_EQ(whole_typed_timecode(QString::fromUtf8(typed)), expected) << typed;
    }
}

TEST(Timecode, EveryFormattedTextParsesBackToItself) {
    // Compares texts rather than doubles, so a tiny binary error in the seconds does not matter
    // unless it changes a digit.
    auto round_trips = [](long long total_ms) {
        const QString text = fmt_timecode(total_ms / 1000.0);
        const auto back = parse_timecode(text);
        return back.has_value() && fmt_timecode(*back) == text;
    };
    // Every millisecond of the first two minutes, the top end, and a wide random sample.
    for (long long ms = 0; ms < 120000; ++ms) {
        ASSERT_TRUE(round_trips(ms)) << ms;
    }
    for (long long ms = 5999999 - 5000; ms <= 5999999; ++ms) {
        ASSERT_TRUE(round_trips(ms)) << ms;
    }
    QRandomGenerator rng(20261215);
    for (int i = 0; i < 200000; ++i) {
        // The bound is exclusive, so the largest sample is 5999999 ms, which is 99:59:999.
        const long long ms = rng.bounded(6000000);
        ASSERT_TRUE(round_trips(ms)) << ms;
    }
}
