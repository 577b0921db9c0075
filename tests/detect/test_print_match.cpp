#include "detect/print_match.h"

#include <gtest/gtest.h>

#include <random>

namespace torvix {
namespace {

using Print = std::vector<std::uint32_t>;

Print random_print(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    Print p(n);
    for (auto& v : p) {
        v = rng();
    }
    return p;
}

// The same sound through another codec: `bits` distinct random bits flipped in three values of
// every four; the fourth comes out unchanged, as most of chromaprint's values do.
Print blur(Print p, int bits, unsigned seed) {
    std::mt19937 rng(seed);
    for (std::size_t i = 0; i < p.size(); ++i) {
        if (i % 4 == 3) {
            continue;
        }
        std::uint32_t& v = p[i];
        std::uint32_t mask = 0;
        while (std::popcount(mask) < bits) {
            mask |= std::uint32_t{1} << (rng() % 32);
        }
        v ^= mask;
    }
    return p;
}

void place(Print& into, std::size_t at, const Print& piece) {
    std::copy(piece.begin(), piece.end(), into.begin() + static_cast<std::ptrdiff_t>(at));
}

TEST(PrintMatch, BitErrorsCountDifferingBits) {
    EXPECT_EQ(bit_errors(0, 0), 0);
    EXPECT_EQ(bit_errors(0xFFFFFFFFu, 0), 32);
    EXPECT_EQ(bit_errors(0b1011, 0b0001), 2);
    EXPECT_EQ(bit_errors(0x80000001u, 0x00000001u), 1);
}

TEST(PrintMatch, SmoothedErrorAveragesAlignedPointsAtEitherSign) {
    const Print a{0, 0, 0, 0};
    const Print b{0xFFFFFFFFu, 0, 0, 0, 0xFFFFFFFFu};
    struct Case {
        int offset;
        int smoothing;
        int first;
        std::vector<double> error;
    };
    for (const Case& c : {
             Case{1, 1, 0, {0, 0, 0, 1}},             // a[i] against b[i + 1]
             Case{1, 2, 0, {0, 0, 0, 0.5}},           // each with the point before it
             Case{-1, 1, 1, {1, 0, 0}},               // a[1..3] against b[0..2]
             Case{0, 4, 0, {0.5, 1.0 / 3, 0.25, 0}},  // edges average fewer points
             Case{5, 2, 0, {}},                       // nothing overlaps
         }) {
        SCOPED_TRACE(testing::Message() << "offset " << c.offset << " smoothing " << c.smoothing);
        const AlignedError e = smoothed_error(a, b, c.offset, c.smoothing);
        if (!c.error.empty()) {
            EXPECT_EQ(e.first, c.first);
        }
        ASSERT_EQ(e.error.size(), c.error.size());
        for (std::size_t k = 0; k < c.error.size(); ++k) {
            EXPECT_NEAR(e.error[k], c.error[k], 1e-9) << "point " << k;
        }
    }
}

TEST(PrintMatch, CandidatesPutTheSharedOffsetFirstAndOneBitNeighboursVoteWhenAsked) {
    const Print music = random_print(120, 7);
    Print a = random_print(600, 1);
    Print b = random_print(600, 2);
    place(a, 100, music);
    // Every shared value arrives with one bit changed: only the neighbour lookup sees it.
    Print changed = music;
    for (auto& v : changed) {
        v ^= 0x00010000u;
    }
    place(b, 250, changed);
    MatchRules rules;
    const std::vector<int> with = candidate_offsets(a, b, rules);
    ASSERT_FALSE(with.empty());
    EXPECT_EQ(with.front(), 150);
    rules.neighbours = false;
    EXPECT_TRUE(candidate_offsets(a, b, rules).empty());
    // Unchanged values are found either way, at a negative offset too.
    place(b, 30, music);
    EXPECT_EQ(candidate_offsets(a, b, rules).front(), -70);
}

struct RunCase {
    const char* name;
    std::size_t a_at;
    std::size_t b_at;
    int length;
    int flipped_bits;  // per value of the shared stretch in b
    bool expect;
};

class SharedRun : public testing::TestWithParam<RunCase> {};

TEST_P(SharedRun, FindsTheSharedStretchAndNothingElse) {
    const RunCase& c = GetParam();
    const Print music = random_print(static_cast<std::size_t>(c.length), 11);
    Print a = random_print(800, 21);
    Print b = random_print(800, 22);
    place(a, c.a_at, music);
    place(b, c.b_at, blur(music, c.flipped_bits, 5));
    const auto run = shared_run(a, b, 120);
    if (!c.expect) {
        EXPECT_FALSE(run.has_value()) << "found " << run->length << " points at " << run->a_begin;
        return;
    }
    ASSERT_TRUE(run.has_value());
    // The smoothing may let a run reach a few points past the shared values.
    EXPECT_NEAR(run->a_begin, static_cast<int>(c.a_at), 3);
    EXPECT_NEAR(run->b_begin, static_cast<int>(c.b_at), 3);
    EXPECT_NEAR(run->length, c.length, 6);
    EXPECT_NEAR(run->error, c.flipped_bits * 0.75 / 32.0, 0.03);
}

INSTANTIATE_TEST_SUITE_P(
    Stretches, SharedRun,
    testing::Values(RunCase{"same_place", 100, 100, 200, 2, true},
                    RunCase{"later_in_b", 40, 400, 200, 4, true},
                    RunCase{"earlier_in_b", 500, 10, 160, 4, true},
                    RunCase{"at_the_very_start", 0, 0, 150, 0, true},
                    // Similar but not the same sound: a third of the bits differ.
                    RunCase{"too_different", 100, 300, 200, 14, false},
                    RunCase{"too_short", 100, 300, 100, 2, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PrintMatch, RunsThatMayGoOnBeyondTheWindowAreCut) {
    struct Case {
        PrintRun run;
        bool toward_end;
        bool cut;
    };
    // Windows of 100 (a) and 120 (b) values.
    for (const Case& c : {
             Case{{0, 30, 50, 0.0}, true, false},    // a head window's run from the file's start
             Case{{50, 60, 50, 0.0}, true, true},    // reaches a's last value
             Case{{10, 70, 50, 0.0}, true, true},    // reaches b's last value
             Case{{10, 69, 50, 0.0}, true, false},   // one short of it
             Case{{40, 10, 60, 0.0}, false, false},  // a tail window's run to the file's end
             Case{{0, 10, 50, 0.0}, false, true},    // begins at a's first value
             Case{{20, 0, 50, 0.0}, false, true},    // begins at b's first value
         }) {
        EXPECT_EQ(run_cut_by_window(c.run, 100, 120, c.toward_end), c.cut)
            << c.run.a_begin << " " << c.run.b_begin << " " << c.run.length;
    }
}

TEST(PrintMatch, UnrelatedPrintsShareNothing) {
    for (unsigned seed = 1; seed <= 5; ++seed) {
        EXPECT_FALSE(shared_run(random_print(2000, seed), random_print(2000, seed + 100), 80))
            << "seed " << seed;
    }
}

TEST(PrintMatch, SilenceOnBothSidesIsNoMatch) {
    // Two files silent at the same time yield the same few values over and over.
    Print a = random_print(600, 31);
    Print b = random_print(600, 32);
    for (std::size_t i = 200; i < 400; ++i) {
        a[i] = b[i + 50] = (i % 2 == 0) ? 0x12345678u : 0x12345679u;
    }
    EXPECT_FALSE(shared_run(a, b, 100).has_value());
}

}  // namespace
}  // namespace torvix
