#pragma once

#include <algorithm>
#include <numeric>
#include <optional>
#include <vector>

namespace torvix {

enum class MoveWhere { Up, Down, Top, Bottom };

// The new order of rows (old row numbers by new position) after moving the selected rows
// (ascending). Up and down move a selected block by one as a whole; a block at the edge stays.
std::vector<int> move_order(int n, const std::vector<int>& selected, MoveWhere where);

// Insertion semantics for a drop of `sources` (ascending) before row `target` (0..n): the moved
// rows keep their order and land right before the target task, everything else keeps its order.
// Nothing when the target task is itself one of the moved rows.
std::optional<std::vector<int>> reorder_insert(int n, const std::vector<int>& sources, int target);

// A stable order of 0..keys.size()-1 by key; equal keys keep their order in both directions.
template <typename Key>
std::vector<int> stable_order(const std::vector<Key>& keys, bool descending) {
    std::vector<int> order(keys.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const auto& ka = keys[static_cast<size_t>(a)];
        const auto& kb = keys[static_cast<size_t>(b)];
        return descending ? kb < ka : ka < kb;
    });
    return order;
}

}  // namespace torvix
