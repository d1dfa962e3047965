// The scene's text table: interning by content hash, building from stored pairs, the library handle.
#include "vorlin_scene/text_table.hpp"

#include <limits>

namespace vorlin_scene::text {

using vorlin_foundation::ErrorKind;
using vorlin_foundation::fail;

namespace {

std::shared_ptr<const TextStyleLibrary> library_or_empty(std::shared_ptr<const TextStyleLibrary> library) {
    return library ? std::move(library) : std::make_shared<const TextStyleLibrary>();
}

}  // namespace

TextTable::TextTable() : library_(library_or_empty(nullptr)) {}

Result<TextTable> TextTable::from_pairs(std::vector<std::pair<TextId, std::shared_ptr<const TextValue>>> pairs,
                                        std::shared_ptr<const TextStyleLibrary> library) {
    TextTable table;
    table.set_library(std::move(library));
    for (auto& [id, value] : pairs) {
        if (!value) return fail(ErrorKind::InvalidDocument);
        if (table.entries_.contains(id)) return fail(ErrorKind::DuplicateId);
        table.by_hash_.emplace(value->hash(), id);
        table.entries_.emplace(id, std::move(value));
    }
    if (!table.entries_.empty()) {
        const TextId largest = table.entries_.rbegin()->first;
        table.next_id_ = largest == std::numeric_limits<TextId>::max() ? largest : largest + 1;
    }
    return table;
}

Result<TextId> TextTable::intern(std::shared_ptr<const TextValue> value) {
    vorlin_foundation::check(value != nullptr, "a text value");
    const std::uint64_t hash = value->hash();
    const auto [first, last] = by_hash_.equal_range(hash);
    bool found = false;
    TextId found_id = 0;
    for (auto it = first; it != last; ++it) {
        if (found && it->second >= found_id) continue;
        const auto& stored = entries_.at(it->second);
        if (stored == value || *stored == *value) {
            found = true;
            found_id = it->second;
        }
    }
    if (found) return found_id;
    const TextId id = next_id_;
    // At the end of the id range the counter stays put; storing would overwrite another text.
    if (entries_.contains(id)) return fail(ErrorKind::Capacity);
    entries_.emplace(id, std::move(value));
    by_hash_.emplace(hash, id);
    if (next_id_ != std::numeric_limits<TextId>::max()) ++next_id_;
    return id;
}

Result<TextId> TextTable::intern(TextValue value) {
    return intern(std::make_shared<const TextValue>(std::move(value)));
}

std::shared_ptr<const TextValue> TextTable::get(TextId id) const {
    const auto it = entries_.find(id);
    return it == entries_.end() ? nullptr : it->second;
}

void TextTable::set_library(std::shared_ptr<const TextStyleLibrary> library) {
    library_ = library_or_empty(std::move(library));
}

bool operator==(const TextTable& a, const TextTable& b) {
    if (a.next_id_ != b.next_id_ || a.entries_.size() != b.entries_.size()) return false;
    if (a.library_ != b.library_ && *a.library_ != *b.library_) return false;
    auto ia = a.entries_.begin();
    auto ib = b.entries_.begin();
    for (; ia != a.entries_.end(); ++ia, ++ib) {
        if (ia->first != ib->first) return false;
        if (ia->second != ib->second && *ia->second != *ib->second) return false;
    }
    return true;
}

}  // namespace vorlin_scene::text
