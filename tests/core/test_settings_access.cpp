/*
 * Checks the low-level readers and the writer for a settings document whose content may be
 * anything a hand edit left behind. settings_find() walks a dotted key, to_number() and
 * to_integer() convert one value, and the settings_* readers combine a lookup with a fallback. Bad
 * input must give null, no value or the fallback.
 */
#include "core/settings.h"

#include "support/qt_print.h"

#include <gtest/gtest.h>

#include <limits>

using namespace torvix;

TEST(SettingsAccess, FindWalksDottedKeysAndStopsAtNonRecords) {
    const Settings s = Settings::parse(R"({"a": {"b": {"c": 1}}, "x": 5, "n": null})");
    // An ASSERT, because the next line dereferences the pointer.
    ASSERT_NE(settings_find(s, "a.b.c"), nullptr);
    EXPECT_EQ(*settings_find(s, "a.b.c"), 1);
    EXPECT_EQ(settings_find(s, "a.b.d"), nullptr);
    // A number, a null, an array or an empty document on the way ends the walk with a null
    // pointer.
    EXPECT_EQ(settings_find(s, "x.y"), nullptr);
    EXPECT_EQ(settings_find(s, "n.y"), nullptr);
    EXPECT_EQ(settings_find(Settings::parse("[1]"), "a"), nullptr);
    EXPECT_EQ(settings_find(Settings(), "a"), nullptr);
}

TEST(SettingsAccess, NumbersFromWhateverTheFileHolds) {
    // Booleans count as 1 and 0, and text is trimmed before it is read. Text that is not a finite
    // number is refused, including "nan", "inf" and "1e999", which exceeds a double.
    const std::pair<const char*, std::optional<double>> cases[] = {
        {"1.5", 1.5},     {"-2", -2.0},       {"true", 1.0},
        {"false", 0.0},   {"\" 2.5 \"", 2.5}, {"\"abc\"", {}},
        {"\"\"", {}},     {"null", {}},       {"[1]", {}},
        {"{}", {}},       {"\"nan\"", {}},    {"\"inf\"", {}},
        {"1e308", 1e308}, {"\"1e999\"", {}},  {"18446744073709551615", 18446744073709551615.0}};
    for (const auto& [json, expected] : cases) {
        EXPECT_EQ(to_number(Settings::parse(json)), expected) << json;
    }
}

TEST(SettingsAccess, IntegersTruncateAndRefuseWhatDoesNotFit) {
    // A JSON number is truncated towards zero, but text must be a whole number: 31.7 gives 31
    // while "24.5" gives nothing. The largest signed 64-bit value still fits; 18446744073709551615
    // does not and is refused instead of wrapping round.
    const std::pair<const char*, std::optional<long long>> cases[] = {
        {"31.7", 31},
        {"-31.7", -31},
        {"\"24\"", 24},
        {"\"24.5\"", {}},
        {"\"abc\"", {}},
        {"true", 1},
        {"null", {}},
        {"1e300", {}},
        {"9223372036854775807", std::numeric_limits<long long>::max()},
        {"18446744073709551615", {}},
        {"[3]", {}}};
    for (const auto& [json, expected] : cases) {
        EXPECT_EQ(to_integer(Settings::parse(json)), expected) << json;
    }
}

TEST(SettingsAccess, BooleansTextsAndFallbacks) {
    const Settings s =
        Settings::parse(R"({"t": true, "f": false, "one": 1, "zero": 0, "str": "yes", "n": null})");
    EXPECT_TRUE(settings_bool(s, "t", false));
    EXPECT_FALSE(settings_bool(s, "f", true));
    EXPECT_TRUE(settings_bool(s, "one", false));
    EXPECT_FALSE(settings_bool(s, "zero", true));
    // Asking with both fallbacks shows that "yes" is not interpreted at all; the fallback comes
    // back each time.
    EXPECT_TRUE(settings_bool(s, "str", true));
    EXPECT_FALSE(settings_bool(s, "str", false));
    EXPECT_TRUE(settings_bool(s, "n", true));
    EXPECT_TRUE(settings_bool(s, "missing", true));
    EXPECT_EQ(settings_text(s, "str", "fb"), "yes");
    // A number is not turned into text, so the fallback is used.
    EXPECT_EQ(settings_text(s, "one", "fb"), "fb");
    EXPECT_EQ(settings_text(s, "n", "fb"), "fb");
    EXPECT_DOUBLE_EQ(settings_number(s, "one", 7), 1.0);
    EXPECT_DOUBLE_EQ(settings_number(s, "n", 7), 7.0);
}

TEST(SettingsAccess, SetCreatesAndReplacesIntermediateRecords) {
    Settings s = Settings::parse(R"({"update_check": 5, "keep": 1})");
    // update_check holds 5, which cannot contain a key, so it is replaced by a record; its
    // neighbour "keep" must survive.
    settings_set(s, "update_check.last", 12.5);
    settings_set(s, "window.w", 900);
    EXPECT_EQ(s, Settings::parse(R"({"update_check": {"last": 12.5}, "keep": 1,
                                     "window": {"w": 900}})"));
    Settings not_a_record = Settings::parse("[1, 2]");
    // Even the top level is replaced when it is not a record, and the array's content is lost.
    settings_set(not_a_record, "a", true);
    EXPECT_EQ(not_a_record, Settings::parse(R"({"a": true})"));
}
