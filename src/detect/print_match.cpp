/*
 * Finds the stretch of sound that two fingerprints share. Equal or nearly equal values first vote
 * for an offset between the two lists, then the best offsets are each laid out as a smoothed curve
 * of bit errors, and the longest stretch under the limit is taken from each. The longest of these
 * that is varied enough wins. An offset is an index in b minus one in a throughout, so a[i] is
 * paired with b[i + offset]. Nothing is kept between calls.
 */
#include "detect/print_match.h"

#include <algorithm>
#include <bit>
#include <unordered_map>
#include <unordered_set>

namespace torvix {

int bit_errors(std::uint32_t a, std::uint32_t b) {
    return std::popcount(a ^ b);
}

std::vector<int> candidate_offsets(const std::vector<std::uint32_t>& a,
                                   const std::vector<std::uint32_t>& b, const MatchRules& rules) {
    std::unordered_map<std::uint32_t, std::vector<int>> index;
    index.reserve(b.size());
    for (std::size_t j = 0; j < b.size(); ++j) {
        index[b[j]].push_back(static_cast<int>(j));
    }
    // The floor of 4 matters for short prints: with 200 values one percent would be 2, and a value
    // found three times could no longer vote. With 4,800 values the limit is 48 places.
    const std::size_t crowded = std::max<std::size_t>(4, b.size() / 100);
    std::unordered_map<int, int> votes;
    const auto vote = [&](std::uint32_t value, int i) {
        const auto it = index.find(value);
        if (it == index.end() || it->second.size() > crowded) {
            return;
        }
        for (int j : it->second) {
            ++votes[j - i];
        }
    };
    for (std::size_t i = 0; i < a.size(); ++i) {
        const int ii = static_cast<int>(i);
        vote(a[i], ii);
        if (rules.neighbours) {
            // Flipping each bit in turn finds the values of b exactly one bit away, at the cost of
            // 32 more lookups per value of a.
            for (int bit = 0; bit < 32; ++bit) {
                vote(a[i] ^ (std::uint32_t{1} << bit), ii);
            }
        }
    }
    std::vector<std::pair<int, int>> ranked;  // votes, offset
    for (const auto& [offset, n] : votes) {
        if (n >= 2) {
            ranked.emplace_back(n, offset);
        }
    }
    // Equal votes are ordered by offset, otherwise the hash map's iteration order would decide
    // which offsets survive the cut below.
    std::sort(ranked.begin(), ranked.end(), [](const auto& x, const auto& y) {
        return x.first != y.first ? x.first > y.first : x.second < y.second;
    });
    std::vector<int> out;
    for (std::size_t k = 0; k < ranked.size() && out.size() < rules.max_candidates; ++k) {
        out.push_back(ranked[k].second);
    }
    return out;
}

AlignedError smoothed_error(const std::vector<std::uint32_t>& a,
                            const std::vector<std::uint32_t>& b, int offset, int smoothing) {
    AlignedError out;
    const int na = static_cast<int>(a.size());
    const int nb = static_cast<int>(b.size());
    // Both i and i + offset must be valid indexes. With 10 values in a, 8 in b and offset -3, i
    // runs from 3 to 9 and pairs with b[0] to b[6].
    const int first = std::max(0, -offset);
    const int last = std::min(na, nb - offset);  // one past
    if (last <= first) {
        out.first = first;
        return out;
    }
    out.first = first;
    const int n = last - first;
    // prefix[k] is the sum of the first k errors, so each average below is one subtraction however
    // wide the smoothing is.
    std::vector<double> prefix(static_cast<std::size_t>(n) + 1, 0.0);
    for (int k = 0; k < n; ++k) {
        const int i = first + k;
        prefix[static_cast<std::size_t>(k) + 1] =
            prefix[static_cast<std::size_t>(k)] +
            bit_errors(a[static_cast<std::size_t>(i)], b[static_cast<std::size_t>(i + offset)]) /
                32.0;
    }
    // With 16 points the window runs from k - 8 to k + 7; at k = 0 only points 0 to 7 are left and
    // the sum is divided by 8. Raising a smoothing below 1 to 1 keeps hi above lo, so the division
    // never meets zero.
    const int half = std::max(1, smoothing) / 2;
    out.error.resize(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k) {
        const int lo = std::max(0, k - half);
        const int hi = std::min(n, k - half + std::max(1, smoothing));
        out.error[static_cast<std::size_t>(k)] =
            (prefix[static_cast<std::size_t>(hi)] - prefix[static_cast<std::size_t>(lo)]) /
            (hi - lo);
    }
    return out;
}

std::optional<PrintRun> longest_run(const std::vector<std::uint32_t>& a,
                                    const std::vector<std::uint32_t>& b, int offset,
                                    const MatchRules& rules) {
    const AlignedError e = smoothed_error(a, b, offset, rules.smoothing);
    std::optional<PrintRun> best;
    const int n = static_cast<int>(e.error.size());
    int k = 0;
    while (k < n) {
        if (e.error[static_cast<std::size_t>(k)] >= rules.max_error) {
            ++k;
            continue;
        }
        const int begin = k;
        while (k < n && e.error[static_cast<std::size_t>(k)] < rules.max_error) {
            ++k;
        }
        // Of equally long stretches the earliest stays.
        if (!best || k - begin > best->length) {
            best = PrintRun{e.first + begin, e.first + begin + offset, k - begin, 0.0};
        }
    }
    if (best) {
        // The smoothed curve chose the stretch; its stored error is taken from the raw bits,
        // without neighbours from outside the stretch.
        double sum = 0.0;
        for (int m = 0; m < best->length; ++m) {
            sum += bit_errors(a[static_cast<std::size_t>(best->a_begin + m)],
                              b[static_cast<std::size_t>(best->b_begin + m)]);
        }
        best->error = sum / 32.0 / best->length;
    }
    return best;
}

bool run_cut_by_window(const PrintRun& run, int a_size, int b_size, bool toward_end) {
    if (toward_end) {
        // begin + length is one past the run's last value, so a run of 100 starting at 4,700
        // touches the end of a 4,800-value window.
        return run.a_begin + run.length >= a_size || run.b_begin + run.length >= b_size;
    }
    return run.a_begin <= 0 || run.b_begin <= 0;
}

namespace {

// Counts the distinct values on a's side of the run: at a share of 0.2, a run of 100 points needs
// 20.
bool informative(const std::vector<std::uint32_t>& a, const PrintRun& run, double min_distinct) {
    std::unordered_set<std::uint32_t> seen;
    for (int m = 0; m < run.length; ++m) {
        seen.insert(a[static_cast<std::size_t>(run.a_begin + m)]);
    }
    return static_cast<double>(seen.size()) >= min_distinct * run.length;
}

}  // namespace

std::optional<PrintRun> shared_run(const std::vector<std::uint32_t>& a,
                                   const std::vector<std::uint32_t>& b, int min_points,
                                   const MatchRules& rules) {
    return shared_run_at(a, b, candidate_offsets(a, b, rules), min_points, rules);
}

std::optional<PrintRun> shared_run_at(const std::vector<std::uint32_t>& a,
                                      const std::vector<std::uint32_t>& b,
                                      const std::vector<int>& offsets, int min_points,
                                      const MatchRules& rules) {
    std::optional<PrintRun> best;
    for (int offset : offsets) {
        const auto run = longest_run(a, b, offset, rules);
        // The length is checked first, which spares short runs the building of a set.
        if (!run || run->length < min_points || !informative(a, *run, rules.min_distinct)) {
            continue;
        }
        // On a full tie the earlier offset stays, which is the more voted one when the list comes
        // from candidate_offsets().
        if (!best || run->length > best->length ||
            (run->length == best->length && run->error < best->error)) {
            best = run;
        }
    }
    return best;
}

}  // namespace torvix
