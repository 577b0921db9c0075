#include "detect/series_pairs.h"

#include "detect/series_match.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <optional>

namespace torvix {

namespace {

// Where a shared run's sound begins and ends relative to the times of its first and last
// values, measured on generated episodes (AAC, MP3 and Opus, levels ±6 dB) with the default
// rules: the first equal value lies ~0.65 s before the shared sound, the last ~1.15 s before
// its end. A run that reaches the first or last value of either window was cut by the window,
// not by the sound: its sound reaches the window's edge.
constexpr double RUN_START_LEAD_S = 0.65;
constexpr double RUN_END_LEAD_S = 1.15;

struct RunEdges {
    bool at_start = false;  // the run begins at the first value of a window
    bool at_end = false;    // the run ends at the last value of a window
};

Segment run_segment(const AudioPrint& p, int begin, int length, RunEdges edges) {
    const int last = begin + length - 1;
    return {edges.at_start ? p.time_of(begin) : p.time_of(begin) + RUN_START_LEAD_S,
            edges.at_end ? p.time_of(last) + p.span : p.time_of(last) + RUN_END_LEAD_S};
}

struct PairResult {
    std::optional<Segment> in_a;
    std::optional<Segment> in_b;
};

// Matches two head windows (`opening`) or two tail windows at the candidate `offsets`.
PairResult match_pair(const AudioPrint& a, const AudioPrint& b, bool opening,
                      const std::vector<int>& offsets) {
    const double min_length = opening ? MIN_OPENING_S : MIN_ENDING_S;
    const MatchRules rules;
    const int min_points =
        std::max(1, static_cast<int>(std::floor((min_length - a.span) / a.step)));
    const auto run = shared_run_at(a.values, b.values, offsets, min_points, rules);
    if (!run || run_cut_by_window(*run, static_cast<int>(a.values.size()),
                                  static_cast<int>(b.values.size()), opening)) {
        return {};
    }
    const int last_a = run->a_begin + run->length - 1;
    const int last_b = run->b_begin + run->length - 1;
    const RunEdges edges{run->a_begin == 0 || run->b_begin == 0,
                         last_a == static_cast<int>(a.values.size()) - 1 ||
                             last_b == static_cast<int>(b.values.size()) - 1};
    const Segment sa = run_segment(a, run->a_begin, run->length, edges);
    const Segment sb = run_segment(b, run->b_begin, run->length, edges);
    if (sa.length() < min_length) {
        return {};
    }
    return {sa, sb};
}

std::size_t slot_of(std::uint32_t value, std::size_t mask) {
    // A multiplicative hash: chromaprint's values are far from uniform in their low bits.
    return static_cast<std::size_t>((std::uint64_t{value} * 0x9E3779B97F4A7C15ull) >> 20) & mask;
}

}  // namespace

PrintIndex::PrintIndex(const std::vector<const AudioPrint*>& prints, const MatchRules& rules)
    : prints_(prints), rules_(rules) {
    std::size_t total = 0;
    for (const AudioPrint* p : prints_) {
        total += p != nullptr ? p->values.size() : 0;
    }
    const std::size_t size = std::bit_ceil(std::max<std::size_t>(16, total * 2));
    slots_.resize(size);
    mask_ = size - 1;
    std::vector<bool> used(size, false);
    for (std::size_t f = 0; f < prints_.size(); ++f) {
        const AudioPrint* p = prints_[f];
        if (p == nullptr) {
            continue;
        }
        // A value filling more than 1 % of a window (silence, a hum) votes for nothing there, as
        // in candidate_offsets(): it is left out of the index for that file.
        std::vector<std::uint32_t> sorted = p->values;
        std::sort(sorted.begin(), sorted.end());
        const std::size_t crowded = std::max<std::size_t>(4, p->values.size() / 100);
        const auto too_many = [&](std::uint32_t v) {
            const auto [lo, hi] = std::equal_range(sorted.begin(), sorted.end(), v);
            return static_cast<std::size_t>(hi - lo) > crowded;
        };
        for (std::size_t j = 0; j < p->values.size(); ++j) {
            const std::uint32_t v = p->values[j];
            if (too_many(v)) {
                continue;
            }
            std::size_t s = slot_of(v, mask_);
            while (used[s] && slots_[s].first != v) {
                s = (s + 1) & mask_;
            }
            used[s] = true;
            slots_[s].first = v;
            slots_[s].second.push_back(
                {static_cast<std::uint32_t>(f), static_cast<std::int32_t>(j)});
        }
    }
    // An empty slot holds no postings: the probe below stops at the first of them.
}

const std::vector<PrintIndex::Posting>* PrintIndex::find(std::uint32_t value) const {
    std::size_t s = slot_of(value, mask_);
    while (!slots_[s].second.empty()) {
        if (slots_[s].first == value) {
            return &slots_[s].second;
        }
        s = (s + 1) & mask_;
    }
    return nullptr;
}

std::vector<PrintIndex::Candidates> PrintIndex::candidates_after(std::size_t file) const {
    std::vector<Candidates> out;
    const AudioPrint* a = file < prints_.size() ? prints_[file] : nullptr;
    if (a == nullptr) {
        return out;
    }
    const int na = static_cast<int>(a->values.size());
    // Votes per later file and offset, kept dense for the files touched: offset o of file b sits
    // at o + na - 1 of its row (offsets run from -(na - 1) to b's size - 1).
    std::vector<std::vector<int>> rows(prints_.size());
    std::vector<std::size_t> touched;
    const auto vote = [&](std::uint32_t value, int i) {
        const std::vector<Posting>* postings = find(value);
        if (postings == nullptr) {
            return;
        }
        // Postings run in file order: the later files' are at the end.
        auto it =
            std::upper_bound(postings->begin(), postings->end(), static_cast<std::uint32_t>(file),
                             [](std::uint32_t f, const Posting& p) { return f < p.file; });
        for (; it != postings->end(); ++it) {
            std::vector<int>& row = rows[it->file];
            if (row.empty()) {
                row.assign(static_cast<std::size_t>(na) + prints_[it->file]->values.size(), 0);
                touched.push_back(it->file);
            }
            ++row[static_cast<std::size_t>(it->position - i + na - 1)];
        }
    };
    for (int i = 0; i < na; ++i) {
        const std::uint32_t v = a->values[static_cast<std::size_t>(i)];
        vote(v, i);
        if (rules_.neighbours) {
            for (int bit = 0; bit < 32; ++bit) {
                vote(v ^ (std::uint32_t{1} << bit), i);
            }
        }
    }
    std::sort(touched.begin(), touched.end());
    std::vector<std::pair<int, int>> ranked;  // votes, offset
    for (std::size_t b : touched) {
        const std::vector<int>& row = rows[b];
        ranked.clear();
        for (std::size_t k = 0; k < row.size(); ++k) {
            if (row[k] >= 2) {
                ranked.emplace_back(row[k], static_cast<int>(k) - (na - 1));
            }
        }
        if (ranked.empty()) {
            continue;
        }
        std::sort(ranked.begin(), ranked.end(), [](const auto& x, const auto& y) {
            return x.first != y.first ? x.first > y.first : x.second < y.second;
        });
        Candidates c;
        c.file = b;
        c.votes = ranked.front().first;
        for (std::size_t k = 0; k < ranked.size() && c.offsets.size() < rules_.max_candidates;
             ++k) {
            c.offsets.push_back(ranked[k].second);
        }
        out.push_back(std::move(c));
    }
    return out;
}

SeriesMatches match_series(const std::vector<const AudioPrint*>& prints, bool opening,
                           bool use_index, int max_peers, const std::atomic<bool>* cancel) {
    const auto cancelled = [cancel] { return cancel != nullptr && cancel->load(); };
    const std::size_t n = prints.size();
    SeriesMatches m;
    m.segments.resize(n);
    m.others.assign(n, static_cast<int>(n) - 1);
    const auto record = [&](std::size_t i, std::size_t j, const std::vector<int>& offsets) {
        const PairResult r = match_pair(*prints[i], *prints[j], opening, offsets);
        if (r.in_a) {
            m.segments[i].push_back(*r.in_a);
            m.segments[j].push_back(*r.in_b);
        }
    };
    if (!use_index) {
        const MatchRules rules;
        for (std::size_t i = 0; i < n && !cancelled(); ++i) {
            for (std::size_t j = i + 1; j < n; ++j) {
                if (prints[i] != nullptr && prints[j] != nullptr) {
                    record(i, j, candidate_offsets(prints[i]->values, prints[j]->values, rules));
                }
            }
        }
        return m;
    }
    const PrintIndex index(prints);
    const int cap = std::max(1, max_peers);
    std::vector<int> compared(n, 0);
    for (std::size_t i = 0; i < n && !cancelled(); ++i) {
        std::vector<PrintIndex::Candidates> found = index.candidates_after(i);
        // The most alike first, should the cap leave some out.
        std::stable_sort(found.begin(), found.end(),
                         [](const auto& x, const auto& y) { return x.votes > y.votes; });
        std::vector<std::pair<std::size_t, const std::vector<int>*>> chosen;
        for (const PrintIndex::Candidates& c : found) {
            if (compared[i] < cap && compared[c.file] < cap) {
                ++compared[i];
                ++compared[c.file];
                chosen.emplace_back(c.file, &c.offsets);
            } else {
                // Not compared, so not known: left out of both files' votes.
                --m.others[i];
                --m.others[c.file];
            }
        }
        // In file order, as the pairs are compared without the index.
        std::sort(chosen.begin(), chosen.end());
        for (const auto& [j, offsets] : chosen) {
            record(i, j, *offsets);
        }
    }
    return m;
}

}  // namespace torvix
