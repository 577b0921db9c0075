#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace torvix {

// How two fingerprints are compared.
struct MatchRules {
    // Points averaged into one error figure: 16 points of ~0.124 s make 2 s.
    int smoothing = 16;
    // The smoothed share of differing bits (of 32) under which two points count as the same
    // sound. Unrelated sound differs in about half of the bits.
    double max_error = 0.25;
    // Offsets tried per pair, the most voted first.
    std::size_t max_candidates = 12;
    // Values that differ from an indexed one in one bit vote for an offset too.
    bool neighbours = true;
    // A matched stretch must hold at least this share of distinct values: silence or a steady
    // hum yields the same value over and over and would "match" any other silence.
    double min_distinct = 0.2;
};

// Differing bits between two values.
int bit_errors(std::uint32_t a, std::uint32_t b);

// The offsets (index in b minus index in a) at which values of `a` reappear in `b`, most votes
// first, at most `rules.max_candidates`, each with at least 2 votes. Values that fill more than
// 1 % of b (silence) do not vote.
std::vector<int> candidate_offsets(const std::vector<std::uint32_t>& a,
                                   const std::vector<std::uint32_t>& b, const MatchRules& rules);

// The share of differing bits of every point of `a` that has a partner `offset` points later in
// `b`, each averaged over the `smoothing` points centred on it (fewer at the overlap's edges).
// `first` is the index in `a` of error[0].
struct AlignedError {
    int first = 0;
    std::vector<double> error;
};
AlignedError smoothed_error(const std::vector<std::uint32_t>& a,
                            const std::vector<std::uint32_t>& b, int offset, int smoothing);

// A stretch of points that two fingerprints share: a[a_begin + k] matches b[b_begin + k] for
// k < length.
struct PrintRun {
    int a_begin = 0;
    int b_begin = 0;
    int length = 0;
    double error = 0.0;  // the mean unsmoothed share of differing bits over the stretch
    bool operator==(const PrintRun&) const = default;
};

// The longest stretch at `offset` whose smoothed error stays below the limit.
std::optional<PrintRun> longest_run(const std::vector<std::uint32_t>& a,
                                    const std::vector<std::uint32_t>& b, int offset,
                                    const MatchRules& rules);

// Whether a run between two windows of `a_size` and `b_size` values may go on beyond them: a
// run reaching the last value of either window when `toward_end` (a head window, whose end is
// not the file's), or the first value of either window otherwise (a tail window). Such a run's
// far boundary is unknown, and a guess would cut into the episode.
bool run_cut_by_window(const PrintRun& run, int a_size, int b_size, bool toward_end);

// The longest informative shared stretch over every candidate offset, when it is at least
// `min_points` long.
std::optional<PrintRun> shared_run(const std::vector<std::uint32_t>& a,
                                   const std::vector<std::uint32_t>& b, int min_points,
                                   const MatchRules& rules = {});
// The same over the given candidate offsets (candidate_offsets() of the pair, or a PrintIndex's
// answer for it).
std::optional<PrintRun> shared_run_at(const std::vector<std::uint32_t>& a,
                                      const std::vector<std::uint32_t>& b,
                                      const std::vector<int>& offsets, int min_points,
                                      const MatchRules& rules = {});

}  // namespace torvix
