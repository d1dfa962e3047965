// The steps every store operation shares: taking ids, keeping count of the chunk's size, writing one
// entry while keeping the lineages, and storing one node's bindings.
#include <limits>
#include <utility>

#include "vorlin_variables/detail/store_ops.hpp"

namespace vorlin_variables::store {

using model::NamedField;

Value default_value(ValueType type) {
    switch (type) {
        case ValueType::Color: return Value::color(0xFF000000u);
        case ValueType::Number: return Value::number(0.0);
        case ValueType::String: return Value::string(std::string());
        case ValueType::Boolean: return Value::boolean(true);
    }
    return Value::boolean(true);
}

std::span<const Field> fields_driven_by(StyleSlot slot) {
    static constexpr Field fill[] = {NamedField::Fill};
    static constexpr Field stroke[] = {NamedField::StrokeColor};
    static constexpr Field text[] = {NamedField::FontSize, NamedField::FontFamily, NamedField::LetterSpacing};
    static constexpr Field effect[] = {NamedField::ShadowColor};
    switch (slot) {
        case StyleSlot::Fill: return fill;
        case StyleSlot::Stroke: return stroke;
        case StyleSlot::Text: return text;
        case StyleSlot::Effect: return effect;
    }
    return {};
}

VariableResult<Id> Variables::take_id(std::uint64_t count) {
    // The whole change is counted up front: a collection brings its first mode, and a store the
    // validation refuses could be neither reopened nor restored by undo.
    if (size() + count > capacity) return error::fail(VariableErrorKind::Full);
    if (next_id_ > std::numeric_limits<Id>::max() - count) return error::fail(VariableErrorKind::Full);
    return next_id_++;
}

std::uint64_t Variables::chunk_bytes() {
    if (!chunk_bytes_) chunk_bytes_ = codec::encoded_size(*this);
    return *chunk_bytes_;
}

VariableResult<void> Variables::check_room(std::int64_t added) {
    if (added <= 0) return {};
    if (chunk_bytes() + static_cast<std::uint64_t>(added) > codec::max_chunk_bytes) {
        return error::fail(VariableErrorKind::Full);
    }
    return {};
}

void Variables::note_bytes(std::int64_t added) {
    if (chunk_bytes_) *chunk_bytes_ = static_cast<std::uint64_t>(static_cast<std::int64_t>(*chunk_bytes_) + added);
}

Collection& Variables::collection_mut(Id id) {
    collections_lineage_.touch(id);
    return collections_.write()[id];
}

Variable& Variables::variable_mut(Id id) {
    variables_lineage_.touch(id);
    return variables_.write()[id];
}

Style& Variables::style_mut(Id id) {
    styles_lineage_.touch(id);
    return styles_.write()[id];
}

void Variables::erase_variable(Id id) {
    variables_lineage_.touch(id);
    variables_.write().erase(id);
}

VariableResult<void> Variables::store_node(PageId page, NodeId node, NodeBindings bindings) {
    auto found = pages_.find(page);
    const NodeBindings* old = found == pages_.end() ? nullptr : found->second.find(node);
    std::int64_t added = 0;
    if (old) added -= static_cast<std::int64_t>(codec::record_size(*old));
    if (!bindings.empty()) added += static_cast<std::int64_t>(codec::record_size(bindings));
    const bool page_appears = found == pages_.end() && !bindings.empty();
    const bool page_goes = found != pages_.end() && old && bindings.empty() && found->second.nodes() == 1;
    if (page_appears) added += codec::page_record_size;
    if (page_goes) added -= codec::page_record_size;
    if (auto room = check_room(added); !room) return room;
    if (found == pages_.end()) {
        if (bindings.empty()) return {};
        found = pages_.emplace(page, PageBindings{}).first;
    }
    found->second.insert(node, std::move(bindings));
    if (found->second.empty()) pages_.erase(found);
    note_bytes(added);
    return {};
}

void Variables::drop_empty_pages() {
    std::erase_if(pages_, [](const auto& entry) { return entry.second.empty(); });
}

}  // namespace vorlin_variables::store
