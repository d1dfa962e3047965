// Finding a repeated id among ids read in stored order. Writers store ids ascending, so the common
// case is a comparison with the last id; other orders fall back to a hash set.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <unordered_set>
#include <vector>

namespace vorlin_document::detail {

class SeenIds {
public:
    void reserve(std::size_t count) { ids_.reserve(count); }

    // False when `id` was met before.
    bool insert(std::uint64_t id) {
        if (ascending_) {
            if (ids_.empty() || id > ids_.back()) {
                ids_.push_back(id);
                return true;
            }
            ascending_ = false;
            set_.reserve(ids_.size() * 2);
            set_.insert(ids_.begin(), ids_.end());
        }
        if (!set_.insert(id).second) return false;
        ids_.push_back(id);
        return true;
    }

    bool contains(std::uint64_t id) const {
        if (ascending_) return std::binary_search(ids_.begin(), ids_.end(), id);
        return set_.contains(id);
    }

    // Whether every id so far came in ascending order.
    bool ascending() const { return ascending_; }
    std::size_t size() const { return ids_.size(); }

private:
    std::vector<std::uint64_t> ids_;
    bool ascending_ = true;
    std::unordered_set<std::uint64_t> set_;
};

}  // namespace vorlin_document::detail
