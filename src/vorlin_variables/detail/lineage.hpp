// Which entries of a map can differ between two copies of a store, from the keys each copy wrote
// since a state they share: lets the delta skip what both copies hold unchanged without visiting it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "vorlin_variables/model.hpp"

namespace vorlin_variables::detail {

// A stamp names one content state of one map: every write takes a new stamp from a process-wide
// counter, and a copy keeps the stamp of what it copied, so equal stamps mean equal contents. A write
// through the store's own operations also remembers its key against the state the writes started
// from; a raw write forgets that, and the delta then compares the maps in full. A plain value that
// travels with its store's copies.
class Lineage {
public:
    // The key of the entry about to change (inserted, replaced, edited or erased).
    void touch(model::Id key) {
        const std::uint64_t stamp = next_stamp();
        if (keys_ && keys_->size() < max_keys) {
            if (std::find(keys_->begin(), keys_->end(), key) == keys_->end()) {
                auto grown = std::make_shared<std::vector<model::Id>>(*keys_);
                grown->push_back(key);
                keys_ = std::move(grown);
            }
        } else {
            base_ = stamp_;
            keys_ = std::make_shared<const std::vector<model::Id>>(1, key);
        }
        stamp_ = stamp;
    }

    // A write whose keys are not known.
    void forget() {
        stamp_ = next_stamp();
        keys_.reset();
    }

    // The keys whose entries can differ between the maps of `a` and `b` (sorted, possibly empty), or
    // none when the two states have no known common origin.
    friend std::optional<std::vector<model::Id>> differing_keys(const Lineage& a, const Lineage& b) {
        if (a.stamp_ == b.stamp_) return std::vector<model::Id>{};
        std::vector<model::Id> keys;
        if (b.keys_ && b.base_ == a.stamp_) {
            keys = *b.keys_;
        } else if (a.keys_ && a.base_ == b.stamp_) {
            keys = *a.keys_;
        } else if (a.keys_ && b.keys_ && a.base_ == b.base_) {
            keys = *a.keys_;
            keys.insert(keys.end(), b.keys_->begin(), b.keys_->end());
        } else {
            return std::nullopt;
        }
        std::sort(keys.begin(), keys.end());
        keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
        return keys;
    }

private:
    // Past this many keys the list starts again from the current state, so a long run of edits keeps
    // each step's comparison short.
    static constexpr std::size_t max_keys = 64;

    static std::uint64_t next_stamp() { return model::fresh_stamp(); }

    // 0 is the state of an empty map that was never written.
    std::uint64_t stamp_ = 0;
    std::uint64_t base_ = 0;
    // Keys written since `base_`; none when unknown.
    std::shared_ptr<const std::vector<model::Id>> keys_;
};

}  // namespace vorlin_variables::detail
