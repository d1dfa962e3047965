// Paint, text and effect styles: creating, renaming, updating, deleting, applying to node slots.
#include <algorithm>

#include <fmt/core.h>

#include "vorlin_foundation/utf8.hpp"
#include "vorlin_variables/detail/store_ops.hpp"

namespace vorlin_variables::store {

namespace utf8 = vorlin_foundation::utf8;
using model::PaintStyle;
using model::StyleKind;

namespace {

std::int64_t signed_size(std::uint64_t bytes) { return static_cast<std::int64_t>(bytes); }

}  // namespace

const Style* Variables::style(Id id) const {
    auto found = styles().find(id);
    return found == styles().end() ? nullptr : &found->second;
}

std::optional<Id> Variables::style_named(std::string_view name) const {
    const std::string_view trimmed = utf8::trim(name);
    for (const auto& [id, style] : styles()) {
        if (style.name == trimmed) return id;
    }
    return std::nullopt;
}

namespace {

// A paint style may follow a colour variable only.
VariableResult<void> check_paint_variable(const Variables& store, const StyleValue& value) {
    const auto* paint = std::get_if<PaintStyle>(&value);
    if (!paint || !paint->variable) return {};
    const Variable* followed = store.variable(*paint->variable);
    if (!followed) return error::fail(VariableError::unknown_variable(*paint->variable));
    if (followed->type != ValueType::Color) {
        return error::fail(VariableError::type_mismatch(ValueType::Color, followed->type));
    }
    return {};
}

}  // namespace

VariableResult<Id> Variables::create_style(std::string_view name, StyleValue value) {
    auto normal = validate_name(name, true);
    if (!normal) return error::fail(std::move(normal.error()));
    if (style_named(*normal)) return error::fail(VariableError::duplicate_name(*normal));
    auto checked = validate_style_value(value);
    if (!checked) return error::fail(std::move(checked.error()));
    if (auto r = check_paint_variable(*this, *checked); !r) return error::fail(std::move(r.error()));
    Style created{std::move(*normal), std::move(*checked)};
    const std::int64_t added = signed_size(codec::record_size(created));
    if (auto room = check_room(added); !room) return error::fail(std::move(room.error()));
    auto id = take_id();
    if (!id) return error::fail(std::move(id.error()));
    style_mut(*id) = std::move(created);
    note_bytes(added);
    return *id;
}

VariableResult<void> Variables::rename_style(Id id, std::string_view name) {
    auto normal = validate_name(name, true);
    if (!normal) return error::fail(std::move(normal.error()));
    if (auto taken = style_named(*normal); taken && *taken != id) return error::fail(VariableError::duplicate_name(*normal));
    const Style* found = style(id);
    if (!found) return error::fail(VariableError::unknown_style(id));
    if (found->name == *normal) return {};
    const std::int64_t added = signed_size(normal->size()) - signed_size(found->name.size());
    if (auto room = check_room(added); !room) return room;
    style_mut(id).name = std::move(*normal);
    note_bytes(added);
    return {};
}

VariableResult<void> Variables::update_style(Id id, StyleValue value) {
    const Style* found = style(id);
    if (!found) return error::fail(VariableError::unknown_style(id));
    if (model::kind_of(value) != found->kind()) {
        const auto kind = model::kind_name(found->kind());
        return error::fail(VariableError::invalid_value(fmt::format("a {} style stays a {} style", kind, kind)));
    }
    auto checked = validate_style_value(value);
    if (!checked) return error::fail(std::move(checked.error()));
    if (auto r = check_paint_variable(*this, *checked); !r) return r;
    if (found->value == *checked) return {};
    const std::int64_t added =
        signed_size(codec::record_size(Style{found->name, *checked})) - signed_size(codec::record_size(*found));
    if (auto room = check_room(added); !room) return room;
    style_mut(id).value = std::move(*checked);
    note_bytes(added);
    return {};
}

VariableResult<void> Variables::delete_style(Id id) {
    if (!style(id)) return error::fail(VariableError::unknown_style(id));
    styles_lineage_.touch(id);
    styles_.write().erase(id);
    for (auto& [page, bindings] : pages_) {
        std::vector<std::pair<NodeId, NodeBindings>> changed;
        bindings.for_each([&](NodeId node, const NodeBindings& entry) {
            if (std::none_of(entry.styles.begin(), entry.styles.end(), [&](const auto& s) { return s.second == id; })) {
                return;
            }
            NodeBindings next = entry;
            std::erase_if(next.styles, [&](const auto& s) { return s.second == id; });
            changed.emplace_back(node, std::move(next));
        });
        for (auto& [node, next] : changed) bindings.insert(node, std::move(next));
    }
    drop_empty_pages();
    // Only smaller: counted afresh when an operation next adds bytes.
    chunk_bytes_.reset();
    return {};
}

VariableResult<void> Variables::apply_style(PageId page, NodeId node, StyleSlot slot, Id id) {
    const Style* applied = style(id);
    if (!applied) return error::fail(VariableError::unknown_style(id));
    if (applied->kind() != model::slot_kind(slot)) return error::fail(VariableError::style_mismatch(slot, applied->kind()));
    if (!this->node(page, node) && size() >= capacity) return error::fail(VariableErrorKind::Full);
    return rebind(page, node, [&](NodeBindings& b) {
        for (Field driven : fields_driven_by(slot)) b.fields.erase(driven);
        b.styles.insert_or_assign(slot, id);
    });
}

bool Variables::detach_style(PageId page, NodeId node, StyleSlot slot) {
    const NodeBindings* bindings = this->node(page, node);
    if (!bindings || !bindings->styles.contains(slot)) return false;
    // Smaller bindings always fit.
    (void)rebind(page, node, [&](NodeBindings& b) { b.styles.erase(slot); });
    return true;
}

std::uint64_t Variables::users_of_style(Id id) const {
    std::uint64_t users = 0;
    for (const auto& [page, bindings] : pages_) {
        bindings.for_each([&](NodeId, const NodeBindings& entry) {
            if (std::any_of(entry.styles.begin(), entry.styles.end(), [&](const auto& s) { return s.second == id; })) {
                ++users;
            }
        });
    }
    return users;
}

}  // namespace vorlin_variables::store
