// The out-of-line part of the kinds: ordering the keys of maps.
#include "vorlin_json/record/kinds.hpp"

#include <algorithm>
#include <numeric>

namespace vorlin_json::record {

std::vector<std::size_t> sorted_last_of_each(std::span<const std::string_view> keys) {
    std::vector<std::size_t> order(keys.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
    std::vector<std::size_t> kept;
    kept.reserve(order.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (i + 1 < order.size() && keys[order[i + 1]] == keys[order[i]]) continue;  // a later one wins
        kept.push_back(order[i]);
    }
    return kept;
}

}  // namespace vorlin_json::record
