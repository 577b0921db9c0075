#pragma once

#include "core/segment.h"
#include "detect/audio_print.h"
#include "detect/print_match.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace torvix {

// An inverted index of the fingerprints of one folder's windows (one kind: heads or tails): for
// every value, which file holds it where. Asked about one file, it gives for every later file the
// offsets candidate_offsets() would give for that pair, from one pass over the file's values
// instead of one index per pair; files sharing no sound with it cost nothing.
class PrintIndex {
public:
    // `prints[k]` null: file k has no print and matches nothing.
    explicit PrintIndex(const std::vector<const AudioPrint*>& prints, const MatchRules& rules = {});

    struct Candidates {
        std::size_t file = 0;
        std::vector<int> offsets;  // most votes first, as candidate_offsets() ranks them
        int votes = 0;             // the first offset's
    };
    // The files after `file` that share values with it, in file order.
    std::vector<Candidates> candidates_after(std::size_t file) const;

private:
    struct Posting {
        std::uint32_t file;
        std::int32_t position;
    };
    std::vector<const AudioPrint*> prints_;
    MatchRules rules_;
    std::vector<std::pair<std::uint32_t, std::vector<Posting>>> slots_;  // open addressing
    std::size_t mask_ = 0;
    const std::vector<Posting>* find(std::uint32_t value) const;
};

// The most other files one file is compared with: a folder of up to this many + 1 files is
// compared pair by pair in full; in a larger one each file meets the files the index finds most
// alike, and the vote counts only the files whose comparison is known.
inline constexpr int MAX_SERIES_PEERS = 120;

// What the pair comparisons of one kind of window say, per file: the stretch it shares with each
// file it matched, and how many other files the vote is over.
struct SeriesMatches {
    std::vector<std::vector<Segment>> segments;
    std::vector<int> others;
};

// Compares the windows of a folder's files, every pair of them (`use_index` false: the way of
// a small folder, and the yardstick of the index) or through a PrintIndex. `opening`: head
// windows; tail windows otherwise. Both give the same matches for a folder of up to
// MAX_SERIES_PEERS + 1 files. A set `cancel` (may be null) stops it between two files; what it
// gives then is partial.
SeriesMatches match_series(const std::vector<const AudioPrint*>& prints, bool opening,
                           bool use_index, int max_peers = MAX_SERIES_PEERS,
                           const std::atomic<bool>* cancel = nullptr);

}  // namespace torvix
