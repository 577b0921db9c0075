/*
 * Computes new row orders for move commands and for drops, as lists of old row numbers by new
 * position. Both functions work on numbers alone and change no task list, so the caller has to
 * apply the result.
 */
#include "table/ordering.h"

#include <unordered_set>

namespace torvix {

std::vector<int> move_order(int n, const std::vector<int>& selected, MoveWhere where) {
    std::vector<int> order(static_cast<size_t>(std::max(0, n)));
    std::iota(order.begin(), order.end(), 0);
    const std::unordered_set<int> sel(selected.begin(), selected.end());
    if (where == MoveWhere::Top || where == MoveWhere::Bottom) {
        std::vector<int> picked;
        std::vector<int> rest;
        // Walking the ascending order keeps both groups in list order, whatever the order of
        // `selected`.
        for (int i : order) {
            (sel.count(i) != 0 ? picked : rest).push_back(i);
        }
        std::vector<int> out = where == MoveWhere::Top ? picked : rest;
        const std::vector<int>& tail = where == MoveWhere::Top ? rest : picked;
        out.insert(out.end(), tail.begin(), tail.end());
        return out;
    }
    // Swapping walks the positions; a position holds a selected row when its value is selected.
    if (where == MoveWhere::Up) {
        // Going from the top lets a block follow its first row: with n = 4 and rows 1 and 2
        // selected, 0,1,2,3 becomes 1,0,2,3 and then 1,2,0,3. From the bottom, a single row would
        // be swapped again at each step and run to the top.
        for (int pos = 0; pos < n; ++pos) {
            const auto p = static_cast<size_t>(pos);
            if (sel.count(order[p]) != 0 && pos > 0 && sel.count(order[p - 1]) == 0) {
                std::swap(order[p], order[p - 1]);
            }
        }
    } else {
        // Mirror of the upward walk, for the same reason: rows 1 and 2 of four give 0,1,3,2 and
        // then 0,3,1,2.
        for (int pos = n - 1; pos >= 0; --pos) {
            const auto p = static_cast<size_t>(pos);
            if (sel.count(order[p]) != 0 && pos < n - 1 && sel.count(order[p + 1]) == 0) {
                std::swap(order[p], order[p + 1]);
            }
        }
    }
    return order;
}

std::optional<std::vector<int>> reorder_insert(int n, const std::vector<int>& sources, int target) {
    const std::unordered_set<int> moved_set(sources.begin(), sources.end());
    std::vector<int> rest;
    for (int i = 0; i < n; ++i) {
        if (moved_set.count(i) == 0) {
            rest.push_back(i);
        }
    }
    // A target of n names no row, so the moved rows go to the end.
    size_t insert_at = rest.size();
    if (target < n) {
        if (moved_set.count(target) != 0) {
            return std::nullopt;
        }
        // The position is counted among the rows that stay: n = 5, sources 0 and 1, target 3
        // leaves 2,3,4, finds index 1 and yields 2,0,1,3,4.
        insert_at = static_cast<size_t>(std::find(rest.begin(), rest.end(), target) - rest.begin());
    }
    std::vector<int> out(rest.begin(), rest.begin() + static_cast<long>(insert_at));
    out.insert(out.end(), sources.begin(), sources.end());
    out.insert(out.end(), rest.begin() + static_cast<long>(insert_at), rest.end());
    return out;
}

}  // namespace torvix
