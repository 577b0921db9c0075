/*
 * Pins the exact text the table's formatters give for percentages, durations, bit rates and sizes,
 * then the order in which file names sort. The formatter tests are mostly tables of an input and
 * its expected string, with the edges of each unit and the missing, NaN, zero and negative inputs
 * among them. The sorting tests run small lists through two helpers, one comparing natural keys
 * and one comparing plain collated names, so the two orders can be set side by side. Nothing is
 * shared between tests but two constants.
 */
#include "core/natural_sort.h"
#include "table/formatting.h"

#include "support/qt_print.h"
#include "support/under_wine.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <algorithm>
#include <limits>

using namespace torvix;

namespace {
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
// What most formatters show when there is no usable value.
const QString DASH = QStringLiteral("—");
}  // namespace

TEST(Formatting, Percent) {
    // A missing ratio reads as 0.00%, not as a dash. Values above 1 are capped, so 1.2 gives
    // 100.00%, but negative ones pass through: -0.01 gives -1.00%. Two decimals are rounded, so
    // 0.99994 stays at 99.99% while 0.99995 reaches 100.00%.
    const std::pair<std::optional<double>, const char*> cases[] = {
        {std::nullopt, "0.00%"}, {0.5, "50.00%"},   {0.99994, "99.99%"}, {0.99995, "100.00%"},
        {1.2, "100.00%"},        {-0.01, "-1.00%"}, {0.0, "0.00%"},      {0.123456, "12.35%"}};
    for (const auto& [v, text] : cases) {
        EXPECT_EQ(fmt_pct(v), QString::fromUtf8(text)) << text;
    }
}

TEST(Formatting, Duration) {
    // 3725.5 s is 1 h, 2 min and 5.5 s. Hours neither wrap at a day nor stop at two digits: 360000
    // s is 100 hours. The minute is split off before the seconds are rounded, so 59.996 stays in
    // the seconds field. Zero counts as unknown here and gives the dash.
    const std::pair<std::optional<double>, QString> cases[] = {{279.28, "00:04:39.28"},
                                                               {3725.5, "01:02:05.50"},
                                                               {59.996, "00:00:60.00"},
                                                               {0.5, "00:00:00.50"},
                                                               {360000.0, "100:00:00.00"},
                                                               {0.0, DASH},
                                                               {-1.0, DASH},
                                                               {std::nullopt, DASH},
                                                               {NaN, DASH}};
    for (const auto& [v, text] : cases) {
        EXPECT_EQ(fmt_duration(v), text) << text.toStdString();
    }
}

TEST(Formatting, BitRate) {
    // Units are decimal, and the unit is chosen from the unrounded rate: 999999 is below one
    // million, so it stays in kbps and rounds to 1000. A small positive rate such as 400 still
    // gets a figure, 0 kbps; only zero, negative, missing and NaN give the dash.
    const std::pair<std::optional<double>, QString> cases[] = {{1500000.0, "1.50 Mbps"},
                                                               {317000.0, "317 kbps"},
                                                               {999999.0, "1000 kbps"},
                                                               {1000000.0, "1.00 Mbps"},
                                                               {400.0, "0 kbps"},
                                                               {0.0, DASH},
                                                               {-5.0, DASH},
                                                               {std::nullopt, DASH},
                                                               {NaN, DASH}};
    for (const auto& [v, text] : cases) {
        EXPECT_EQ(fmt_bps(v), text) << text.toStdString();
    }
}

TEST(Formatting, ExactBytes) {
    // Fractions are cut toward zero, not rounded: 999.9 gives 999 and -1234.5 gives -1,234. -0.5
    // becomes a plain 0 with no minus sign. Zero and negative counts are real values here, unlike
    // in fmt_size.
    const std::pair<std::optional<double>, QString> cases[] = {{732954624.0, "732,954,624 字节"},
                                                               {0.0, "0 字节"},
                                                               {999.9, "999 字节"},
                                                               {1000.0, "1,000 字节"},
                                                               {-1234.5, "-1,234 字节"},
                                                               {-0.5, "0 字节"},
                                                               {std::nullopt, DASH},
                                                               {NaN, DASH}};
    for (const auto& [v, text] : cases) {
        EXPECT_EQ(fmt_bytes_exact(v), text) << text.toStdString();
    }
}

TEST(Formatting, Size) {
    // Units are binary: 16777216 / 1048576 is 16. One decimal is the default.
    EXPECT_EQ(fmt_size(16777216.0), "16.0 MB");
    EXPECT_EQ(fmt_size(16777216.0, 2), "16.00 MB");
    EXPECT_EQ(fmt_size(2147483648.0), "2.0 GB");
    EXPECT_EQ(fmt_size(1024.0 * 1024 * 1024), "1.0 GB");
    // The unit follows the exact byte count, so one byte short of a gigabyte is still shown in
    // megabytes, rounded up to 1024.0.
    EXPECT_EQ(fmt_size(1024.0 * 1024 * 1024 - 1), "1024.0 MB");
    EXPECT_EQ(fmt_size(43947465.0), "41.9 MB");
    // A size of zero means nothing to show, so it gets the dash.
    EXPECT_EQ(fmt_size(0.0), DASH);
    EXPECT_EQ(fmt_size(-1.0), DASH);
    EXPECT_EQ(fmt_size(std::nullopt), DASH);
    EXPECT_EQ(fmt_size(NaN), DASH);
}

TEST(Formatting, SizesUnderATenthOfAMegabyteReadInKilobytes) {
    struct Case {
        double bytes;
        int decimals;
        const char* text;
    };
    // The step to megabytes is at 0.1 MB, which is 104857.6 bytes, so 104857 and 104858 fall on
    // either side of it. Below it the decimals argument has no effect: kilobytes take one decimal
    // under 10 KB and none from there on. 10239 bytes is 9.999 KB and rounds to 10.0 KB, while
    // 10240 gives 10 KB. Under 1024 the count is whole bytes, with the fraction cut.
    const Case cases[] = {
        {1.0, 1, "1 字节"},  // a tiny file still reads as a size, not as nothing
        {20.7, 1, "20 字节"},     {1023.0, 1, "1023 字节"}, {1024.0, 1, "1.0 KB"},
        {3277.0, 1, "3.2 KB"},    {10239.0, 1, "10.0 KB"},  {10240.0, 1, "10 KB"},
        {52224.0, 1, "51 KB"},    // the "≈ 0.0 MB" of a short clip
        {52224.0, 2, "51 KB"},    // the completed output cell's two decimals
        {104857.0, 1, "102 KB"},  // just under 0.1 MB
        {104858.0, 1, "0.1 MB"},  // 0.1 MB and up: megabytes as before
        {104858.0, 2, "0.10 MB"}, {1048576.0, 1, "1.0 MB"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fmt_size(c.bytes, c.decimals), QString::fromUtf8(c.text)) << c.bytes;
    }
    // fmt_mb follows the same rule for small sizes.
    EXPECT_EQ(fmt_mb(52224.0), "51 KB");
}

namespace {

// The sort is stable, so names with equal keys, such as a01 and a1, keep the order they were given
// in.
QStringList naturally_sorted(QStringList names) {
    std::stable_sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        return natural_key(a) < natural_key(b);
    });
    return names;
}

// Compares the collated names alone, with no splitting into numbers.
QStringList character_sorted(QStringList names) {
    std::stable_sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        return collated_name(a) < collated_name(b);
    });
    return names;
}

}  // namespace

TEST(NaturalSort, OrdersNumbersByValueAndTextCaseInsensitively) {
    EXPECT_EQ(naturally_sorted({"第10课", "第2课", "第1课"}),
              (QStringList{"第1课", "第2课", "第10课"}));
    // The digits form one number, 20260909 against 20260910, so dated names come out in date
    // order.
    EXPECT_EQ(naturally_sorted({"VID_20260910.mp4", "VID_20260909.mp4"}),
              (QStringList{"VID_20260909.mp4", "VID_20260910.mp4"}));
    // "a" followed by a number sorts before "a.mp4": the text "a" is a prefix of "a.mp4".
    EXPECT_EQ(naturally_sorted({"b.mp4", "A.mp4", "a10.mp4", "a9.mp4"}),
              (QStringList{"a9.mp4", "a10.mp4", "A.mp4", "b.mp4"}));
    // Text sorts before a number at the same place; a prefix sorts first.
    EXPECT_EQ(naturally_sorted({"1.mp4", "a.mp4", "a", ""}),
              (QStringList{"", "a", "a.mp4", "1.mp4"}));
    // Runs longer than any machine integer still compare by value.
    EXPECT_EQ(naturally_sorted({"x123456789012345678901234567890", "x99"}),
              (QStringList{"x99", "x123456789012345678901234567890"}));
}

TEST(NaturalSort, ChineseNamesFollowPinyinAndLatinNamesTheAlphabet) {
    TORVIX_SKIP_UNDER_WINE(
        "sort Chinese by pinyin: its CompareStringEx has no zh-CN collation, "
        "where Windows sorts zh-CN names by pinyin");
    // By code point these run 假 变 杯 第; a Chinese reader looks them up as bei bian di jia.
    EXPECT_EQ(naturally_sorted({"假期.avi", "变形.avi", "杯子.avi", "第一课.avi"}),
              (QStringList{"杯子.avi", "变形.avi", "第一课.avi", "假期.avi"}));
    // The number rule still holds after Chinese text: the two names share their first part, then 2
    // sorts before 10.
    EXPECT_EQ(naturally_sorted({"张三2.mp4", "李四.mp4", "张三10.mp4", "阿明.mp4"}),
              (QStringList{"阿明.mp4", "李四.mp4", "张三2.mp4", "张三10.mp4"}));
    // Accented and plain letters side by side, not after z; names of Latin letters before Han.
    EXPECT_EQ(naturally_sorted({"zoo.mp4", "Émile.mp4", "eve.mp4", "北京.mp4"}),
              (QStringList{"Émile.mp4", "eve.mp4", "zoo.mp4", "北京.mp4"}));
    // With digits as characters, 第10课 comes before 第2课, because 1 is less than 2.
    EXPECT_EQ(character_sorted({"第2课", "第10课", "假期", "杯子", "B", "a"}),
              (QStringList{"a", "B", "杯子", "第10课", "第2课", "假期"}))
        << "the plain order takes digits as characters";
    // Letters before Han characters wherever the names part.
    EXPECT_EQ(character_sorted({"a第", "第一", "ab第", "第", "第x"}),
              (QStringList{"ab第", "a第", "第", "第x", "第一"}));
}

TEST(NaturalSort, LeadingZerosAndFullWidthDigits) {
    // Leading zeros, letter case and full-width digits are gone from the key itself, so these
    // names compare equal and not merely close.
    EXPECT_EQ(natural_key("a01"), natural_key("a1"));
    EXPECT_EQ(natural_key("A1"), natural_key("a1"));
    EXPECT_EQ(natural_key("第１０课"), natural_key("第10课"));
    EXPECT_EQ(naturally_sorted({"第１０课", "第９课"}), (QStringList{"第９课", "第１０课"}));
    // The key alternates runs of text and digits: ab, 12, cd. The size is asserted first because
    // the checks below index into it.
    const NaturalKey key = natural_key("ab12cd");
    ASSERT_EQ(key.size(), 3u);
    EXPECT_EQ(key[1].kind, 1);
    // The number is kept as a string of digits, not as an integer, so a run of any length fits
    // without overflow.
    EXPECT_EQ(key[1].number, U"12");
    EXPECT_EQ(key[2].text, U"cd");
}
