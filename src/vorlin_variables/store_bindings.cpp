// Binding node fields to variables, choosing modes, copying a node's bindings, and counting users.
#include <algorithm>

#include "vorlin_variables/detail/store_ops.hpp"

namespace vorlin_variables::store {

using model::PaintStyle;

namespace {

// The slot whose style drives the field, if any: binding the field takes the style away.
std::optional<StyleSlot> slot_driving(Field field) {
    for (StyleSlot slot : {StyleSlot::Fill, StyleSlot::Stroke, StyleSlot::Text, StyleSlot::Effect}) {
        const auto driven = fields_driven_by(slot);
        if (std::find(driven.begin(), driven.end(), field) != driven.end()) return slot;
    }
    return std::nullopt;
}

}  // namespace

const NodeBindings* Variables::node(PageId page, NodeId node) const {
    auto found = pages_.find(page);
    return found == pages_.end() ? nullptr : found->second.find(node);
}

const NodeBindings* Variables::node_anywhere(PageId page, NodeId node) const {
    if (const NodeBindings* here = this->node(page, node)) return here;
    for (const auto& [other, bindings] : pages_) {
        if (other == page) continue;
        if (const NodeBindings* there = bindings.find(node)) return there;
    }
    return nullptr;
}

VariableResult<void> Variables::bind(PageId page, NodeId node, Field field, Id variable_id) {
    const Variable* bound = variable(variable_id);
    if (!bound) return error::fail(VariableError::unknown_variable(variable_id));
    if (bound->type != field.value_type()) return error::fail(VariableError::type_mismatch(field.value_type(), bound->type));
    if (!this->node(page, node) && size() >= capacity) return error::fail(VariableErrorKind::Full);
    return rebind(page, node, [&](NodeBindings& b) {
        if (auto slot = slot_driving(field)) b.styles.erase(*slot);
        b.fields.insert_or_assign(field, variable_id);
    });
}

bool Variables::unbind(PageId page, NodeId node, Field field) {
    const NodeBindings* bindings = this->node(page, node);
    if (!bindings || !bindings->fields.contains(field)) return false;
    // Smaller bindings always fit.
    (void)rebind(page, node, [&](NodeBindings& b) { b.fields.erase(field); });
    return true;
}

VariableResult<void> Variables::set_node_mode(PageId page, NodeId node, Id collection_id, std::optional<Id> mode) {
    const Collection* owner = collection(collection_id);
    if (!owner) return error::fail(VariableError::unknown_collection(collection_id));
    const NodeBindings* bindings = this->node(page, node);
    if (mode) {
        if (!owner->has_mode(*mode)) return error::fail(VariableError::unknown_mode(*mode));
        if (!bindings && size() >= capacity) return error::fail(VariableErrorKind::Full);
        return rebind(page, node, [&](NodeBindings& b) { b.modes.insert_or_assign(collection_id, *mode); });
    }
    if (!bindings || !bindings->modes.contains(collection_id)) return {};
    return rebind(page, node, [&](NodeBindings& b) { b.modes.erase(collection_id); });
}

VariableResult<void> Variables::copy_node(PageId page, NodeId from, NodeId to) {
    return copy_node_across(page, page, from, to);
}

VariableResult<void> Variables::copy_node_between(PageId from, PageId to, NodeId node) {
    return copy_node_across(from, to, node, node);
}

VariableResult<void> Variables::copy_node_across(PageId from_page, PageId to_page, NodeId from_node, NodeId to_node) {
    const NodeBindings* source = node(from_page, from_node);
    if (!source) return {};
    if (size() >= capacity) return error::fail(VariableErrorKind::Full);
    NodeBindings copy = *source;
    if (const NodeBindings* target = node(to_page, to_node); target && *target == copy) return {};
    return store_node(to_page, to_node, std::move(copy));
}

std::uint64_t Variables::users_of_variable(Id variable_id) const {
    std::uint64_t users = 0;
    for (const auto& [page, bindings] : pages_) {
        bindings.for_each([&](NodeId, const NodeBindings& entry) {
            const bool by_field = std::any_of(entry.fields.begin(), entry.fields.end(),
                                              [&](const auto& f) { return f.second == variable_id; });
            const bool by_style = !by_field && std::any_of(entry.styles.begin(), entry.styles.end(), [&](const auto& s) {
                const Style* used = style(s.second);
                const auto* paint = used ? std::get_if<PaintStyle>(&used->value) : nullptr;
                return paint && paint->variable == variable_id;
            });
            if (by_field || by_style) ++users;
        });
    }
    return users;
}

}  // namespace vorlin_variables::store
