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
#include "vorlin_foundation/interning.hpp"
#include "vorlin_text/library.hpp"
#include "vorlin_text/value.hpp"

namespace vorlin_scene::text {

using vorlin_foundation::Result;
using vorlin_text::library::TextStyleLibrary;
using vorlin_text::value::TextValue;

// The key of a text in a scene's text table; 0 is a valid key.
using TextId = std::uint64_t;

// The text value's own hash as a function object, for the text table.
struct TextHash {
    std::uint64_t operator()(const TextValue& value) const { return value.hash(); }
};

// TextId -> shared TextValue in ascending id order, with the next free id and the scene's text
// style library (shared, replaceable, never null). Equal values share one id. A plain value owned
// by one scene state and copied with it (the texts and the library are shared, not copied); not
// synchronised: one writer at a time, any number of readers of a table nobody writes.
class TextTable : public vorlin_foundation::interning::InternTable<TextValue, TextHash> {
public:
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

    // The number of records held.
    std::size_t record_count() const { return size(); }

    const std::shared_ptr<const TextStyleLibrary>& library() const { return library_; }
    // Replaces the library handle; null means an empty library.
    void set_library(std::shared_ptr<const TextStyleLibrary> library);

    // Same ids holding equal values, the same next id and equal libraries.
    friend bool operator==(const TextTable& a, const TextTable& b);

private:
    TextTable(InternTable table, std::shared_ptr<const TextStyleLibrary> library);

    std::shared_ptr<const TextStyleLibrary> library_;
};

}  // namespace vorlin_scene::text
