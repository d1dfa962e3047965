// Writing into ordered (key, value) lists by the package's rule: replace the value of the first
// entry of the key in place, or append the pair. Past a few entries the writer keeps an index of
// the keys, so that a long run of writes costs linear time instead of a search per write.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "vorlin_behavior/text.hpp"

namespace vorlin_behavior::detail {

// Borrows the list, which nothing else may change while the writer lives.
template <class Value>
class PairWriter {
public:
    explicit PairWriter(std::vector<std::pair<std::string, Value>>& list) : list_(list) {}

    void set(std::string_view key, Value value) {
        if (list_.size() < indexed_from) {
            for (auto& entry : list_) {
                if (entry.first == key) {
                    entry.second = std::move(value);
                    return;
                }
            }
            list_.emplace_back(std::string(key), std::move(value));
            return;
        }
        // Keys are copied into the index: the list's own strings move when it grows.
        for (; indexed_ < list_.size(); ++indexed_) index_.try_emplace(list_[indexed_].first, indexed_);
        const auto [at, fresh] = index_.try_emplace(std::string(key), list_.size());
        if (!fresh) {
            list_[at->second].second = std::move(value);
            return;
        }
        list_.emplace_back(std::string(key), std::move(value));
        indexed_ = list_.size();
    }

private:
    static constexpr std::size_t indexed_from = 16;  // entries; fewer are searched in order

    std::vector<std::pair<std::string, Value>>& list_;
    std::unordered_map<std::string, std::size_t, text::KeyHash, text::KeyEqual> index_;
    std::size_t indexed_ = 0;  // entries of the list already in the index
};

}  // namespace vorlin_behavior::detail
