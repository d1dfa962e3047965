// Per-node values decoded from a chunk: a map from id to value held as one vector in ascending id
// order, so a page of two million nodes costs one allocation per table instead of one per entry.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace vorlin_document {

// Plain value; one writer at a time, any number of readers of a map nobody writes.
template <class Value>
class IdMap {
public:
    using Entry = std::pair<std::uint64_t, Value>;

    IdMap() = default;

    void reserve(std::size_t count) { entries_.reserve(count); }
    // Appends an entry whose id is above every id held (the caller has checked the order).
    void append(std::uint64_t id, Value value) { entries_.emplace_back(id, std::move(value)); }
    // Sorts entries appended in any order; the caller has ruled out repeated ids.
    void sort() {
        std::sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) { return a.first < b.first; });
    }

    const Value* find(std::uint64_t id) const {
        const auto it = std::lower_bound(entries_.begin(), entries_.end(), id,
                                         [](const Entry& e, std::uint64_t key) { return e.first < key; });
        return it != entries_.end() && it->first == id ? &it->second : nullptr;
    }
    bool contains(std::uint64_t id) const { return find(id) != nullptr; }

    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    const std::vector<Entry>& entries() const { return entries_; }
    typename std::vector<Entry>::const_iterator begin() const { return entries_.begin(); }
    typename std::vector<Entry>::const_iterator end() const { return entries_.end(); }

    friend bool operator==(const IdMap&, const IdMap&) = default;

private:
    std::vector<Entry> entries_;
};

}  // namespace vorlin_document
