// Tables of shared immutable values under 64-bit ids in which equal values share one id.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "vorlin_foundation/error.hpp"

namespace vorlin_foundation::interning {

// Id -> shared immutable `Value` in ascending id order, with the next free id. Equal values share
// one id; `Hash` is a function object giving a std::uint64_t that is equal for equal values. A
// plain value owned by one state and copied with it (the values are shared, not copied); not
// synchronised: one writer at a time, any number of readers of a table nobody writes.
template <class Value, class Hash>
class InternTable {
public:
    using Id = std::uint64_t;
    using Entries = std::map<Id, std::shared_ptr<const Value>>;

    // From (id, value) pairs: the next id is one past the largest id (saturating at the largest
    // 64-bit value), 0 for an empty list. DuplicateId when an id appears twice, InvalidDocument for
    // a missing (null) value.
    static Result<InternTable> from_pairs(std::vector<std::pair<Id, std::shared_ptr<const Value>>> pairs) {
        InternTable table;
        for (auto& [id, value] : pairs) {
            if (!value) return fail(ErrorKind::InvalidDocument);
            if (table.entries_.contains(id)) return fail(ErrorKind::DuplicateId);
            table.by_hash_.emplace(Hash{}(*value), id);
            table.entries_.emplace(id, std::move(value));
        }
        if (!table.entries_.empty()) {
            const Id largest = table.entries_.rbegin()->first;
            table.next_id_ = largest == std::numeric_limits<Id>::max() ? largest : largest + 1;
        }
        return table;
    }

    // The id of a stored value equal to `value` (the smallest such id), else stores it under the
    // next id and advances the counter. Capacity when the counter is exhausted and its id is taken.
    Result<Id> intern(std::shared_ptr<const Value> value) {
        check(value != nullptr, "an interned value");
        const std::uint64_t hash = Hash{}(*value);
        const auto [first, last] = by_hash_.equal_range(hash);
        bool found = false;
        Id found_id = 0;
        for (auto it = first; it != last; ++it) {
            if (found && it->second >= found_id) continue;
            const auto& stored = entries_.at(it->second);
            if (stored == value || *stored == *value) {
                found = true;
                found_id = it->second;
            }
        }
        if (found) return found_id;
        const Id id = next_id_;
        // At the end of the id range the counter stays put; storing would overwrite another value.
        if (entries_.contains(id)) return fail(ErrorKind::Capacity);
        entries_.emplace(id, std::move(value));
        by_hash_.emplace(hash, id);
        if (next_id_ != std::numeric_limits<Id>::max()) ++next_id_;
        return id;
    }

    std::shared_ptr<const Value> get(Id id) const {
        const auto it = entries_.find(id);
        return it == entries_.end() ? nullptr : it->second;
    }
    bool contains(Id id) const { return entries_.contains(id); }
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    Id next_id() const { return next_id_; }
    const Entries& entries() const { return entries_; }
    typename Entries::const_iterator begin() const { return entries_.begin(); }
    typename Entries::const_iterator end() const { return entries_.end(); }

    // Same ids holding equal values and the same next id.
    friend bool operator==(const InternTable& a, const InternTable& b) {
        if (a.next_id_ != b.next_id_ || a.entries_.size() != b.entries_.size()) return false;
        auto ia = a.entries_.begin();
        auto ib = b.entries_.begin();
        for (; ia != a.entries_.end(); ++ia, ++ib) {
            if (ia->first != ib->first) return false;
            if (ia->second != ib->second && *ia->second != *ib->second) return false;
        }
        return true;
    }

private:
    Entries entries_;
    // content hash -> ids holding a value of that hash
    std::unordered_multimap<std::uint64_t, Id> by_hash_;
    Id next_id_ = 0;
};

}  // namespace vorlin_foundation::interning
