// The interned rich texts of a scene and the scene's shared text style library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "vorlin_foundation/error.hpp"
#include "vorlin_text/library.hpp"
#include "vorlin_text/value.hpp"

namespace vorlin_scene::text {

using vorlin_foundation::Result;
using vorlin_text::library::TextStyleLibrary;
using vorlin_text::value::TextValue;

// The key of a text in a scene's text table; 0 is a valid key.
using TextId = std::uint64_t;

// TextId -> shared TextValue in ascending id order, with the next free id and the scene's text
// style library (shared, replaceable, never null). Equal values share one id. A plain value owned
// by one scene state and copied with it (the texts and the library are shared, not copied); not
// synchronised: one writer at a time, any number of readers of a table nobody writes.
class TextTable {
public:
    using Entries = std::map<TextId, std::shared_ptr<const TextValue>>;

    // Empty, with an empty library.
    TextTable();

    // From (id, value) pairs: the next id is one past the largest id (saturating at the largest
    // 64-bit value), 0 for an empty list. DuplicateId when an id appears twice, InvalidDocument for
    // a missing (null) value. A null library means an empty one.
    static Result<TextTable> from_pairs(std::vector<std::pair<TextId, std::shared_ptr<const TextValue>>> pairs,
                                        std::shared_ptr<const TextStyleLibrary> library = nullptr);

    // The id of a stored value equal to `value` (the smallest such id), else stores it under the
    // next id and advances the counter. Capacity when the counter is exhausted and its id is taken.
    Result<TextId> intern(std::shared_ptr<const TextValue> value);
    Result<TextId> intern(TextValue value);

    std::shared_ptr<const TextValue> get(TextId id) const;
    bool contains(TextId id) const { return entries_.contains(id); }
    // The number of records held.
    std::size_t record_count() const { return entries_.size(); }
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    TextId next_id() const { return next_id_; }
    const Entries& entries() const { return entries_; }
    Entries::const_iterator begin() const { return entries_.begin(); }
    Entries::const_iterator end() const { return entries_.end(); }

    const std::shared_ptr<const TextStyleLibrary>& library() const { return library_; }
    // Replaces the library handle; null means an empty library.
    void set_library(std::shared_ptr<const TextStyleLibrary> library);

    // Same ids holding equal values, the same next id and equal libraries.
    friend bool operator==(const TextTable& a, const TextTable& b);

private:
    Entries entries_;
    // content hash -> ids holding a value of that hash
    std::unordered_multimap<std::uint64_t, TextId> by_hash_;
    TextId next_id_ = 0;
    std::shared_ptr<const TextStyleLibrary> library_;
};

}  // namespace vorlin_scene::text
