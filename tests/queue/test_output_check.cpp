// What counts as a complete output: where the line between a rounding difference and a
// shortened result lies for an encode and for a fast cut.
#include "queue/output_check.h"
#include "table/failure_text.h"

#include <gtest/gtest.h>

namespace torvix {
namespace {

TEST(OutputCheck, AShortenedOrEmptyResultIsNamedAndAWholeOneIsNot) {
    struct Case {
        long long size;
        double seconds;
        double expected;
        RunMode mode;
        const char* why;  // "" when the output counts as complete
    };
    const Case cases[] = {
        // The reported case: a header that says 60 s over 17.8 s of media.
        {5'000'000, 17.8, 60.0, RunMode::Encode, "源文件不完整：只压缩了 17.8 秒 / 60.0 秒"},
        {900'000, 1.42, 4.0, RunMode::Encode, "源文件不完整：只压缩了 1.4 秒 / 4.0 秒"},
        // Stream ends and header rounding: a picture that ends 0.9 s before the sound, or
        // one frame short of a long film.
        {900'000, 3.1, 4.0, RunMode::Encode, ""},
        {9'000'000, 7150.0, 7200.0, RunMode::Encode, ""},
        {9'000'000, 7000.0, 7200.0, RunMode::Encode,
         "源文件不完整：只压缩了 7000.0 秒 / 7200.0 秒"},
        // A fast cut may end up to one keyframe interval early.
        {900'000, 52.0, 60.0, RunMode::FastCut, ""},
        {900'000, 30.0, 60.0, RunMode::FastCut, "源文件不完整：只压缩了 30.0 秒 / 60.0 秒"},
        // The length is unknown: only the size tells.
        {900'000, 0.0, 0.0, RunMode::Encode, ""},
        {0, 60.0, 60.0, RunMode::Encode, "输出文件为空"},
        {0, 0.0, 0.0, RunMode::FastCut, "输出文件为空"},
    };
    for (const Case& c : cases) {
        const auto why = output_shortfall(c.size, c.seconds, c.expected, c.mode);
        EXPECT_EQ(why ? failure_text(*why) : QString(), QString::fromUtf8(c.why))
            << c.seconds << " of " << c.expected << " s, " << c.size << " bytes";
    }
}

}  // namespace
}  // namespace torvix
