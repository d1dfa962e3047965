// The scene's text table: interning by content hash, building from stored pairs, the library handle.
#include "vorlin_scene/text_table.hpp"

namespace vorlin_scene::text {

using vorlin_foundation::fail;

namespace {

std::shared_ptr<const TextStyleLibrary> library_or_empty(std::shared_ptr<const TextStyleLibrary> library) {
    return library ? std::move(library) : std::make_shared<const TextStyleLibrary>();
}

}  // namespace

TextTable::TextTable() : library_(library_or_empty(nullptr)) {}

TextTable::TextTable(InternTable table, std::shared_ptr<const TextStyleLibrary> library)
    : InternTable(std::move(table)), library_(library_or_empty(std::move(library))) {}

Result<TextTable> TextTable::from_pairs(std::vector<std::pair<TextId, std::shared_ptr<const TextValue>>> pairs,
                                        std::shared_ptr<const TextStyleLibrary> library) {
    auto table = InternTable::from_pairs(std::move(pairs));
    if (!table) return fail(table.error());
    return TextTable(std::move(*table), std::move(library));
}

Result<TextId> TextTable::intern(std::shared_ptr<const TextValue> value) {
    vorlin_foundation::check(value != nullptr, "a text value");
    return InternTable::intern(std::move(value));
}

Result<TextId> TextTable::intern(TextValue value) {
    return intern(std::make_shared<const TextValue>(std::move(value)));
}

void TextTable::set_library(std::shared_ptr<const TextStyleLibrary> library) {
    library_ = library_or_empty(std::move(library));
}

bool operator==(const TextTable& a, const TextTable& b) {
    if (a.library_ != b.library_ && *a.library_ != *b.library_) return false;
    return static_cast<const TextTable::InternTable&>(a) == static_cast<const TextTable::InternTable&>(b);
}

}  // namespace vorlin_scene::text
