// Following aliases across collections and modes, and resolving one node's bindings.
#include "vorlin_variables/resolve.hpp"

#include <variant>

namespace vorlin_variables::resolve {

using model::Alias;
using model::Collection;
using model::ModeValue;
using model::NamedField;
using model::PaintStyle;
using model::StyleSlot;

namespace {

Id mode_for(const Collection& collection, Id collection_id, const Modes& modes) {
    auto chosen = modes.find(collection_id);
    if (chosen != modes.end() && collection.has_mode(chosen->second)) return chosen->second;
    return collection.modes.front().id;
}

}  // namespace

std::optional<Value> resolve_variable(const Variables& store, Id variable, const Modes& modes) {
    const auto& variables = store.variables();
    const auto& collections = store.collections();
    // With V variables no alias chain without a cycle is longer than V.
    std::size_t hops = 0;
    Id current = variable;
    while (true) {
        auto found = variables.find(current);
        if (found == variables.end()) return std::nullopt;
        auto collection = collections.find(found->second.collection);
        if (collection == collections.end() || collection->second.modes.empty()) return std::nullopt;
        Id mode = mode_for(collection->second, collection->first, modes);
        auto value = found->second.values.find(mode);
        if (value == found->second.values.end()) return std::nullopt;
        if (const auto* literal = std::get_if<Value>(&value->second)) return *literal;
        if (hops == variables.size()) return std::nullopt;
        ++hops;
        current = std::get<Alias>(value->second).target;
    }
}

Resolution resolve_entry(const Variables& store, const NodeBindings& bindings, const Modes& modes) {
    Resolution result;
    for (const auto& [slot, id] : bindings.styles) {
        auto style = store.styles().find(id);
        if (style == store.styles().end()) continue;
        const auto& value = style->second.value;
        if (const auto* paint = std::get_if<PaintStyle>(&value)) {
            if (slot != StyleSlot::Fill && slot != StyleSlot::Stroke) continue;
            Value color = Value::color(paint->color);
            if (paint->variable) {
                auto resolved = resolve_variable(store, *paint->variable, modes);
                if (resolved && resolved->if_color()) color = std::move(*resolved);
            }
            Field field = slot == StyleSlot::Fill ? NamedField::Fill : NamedField::StrokeColor;
            result.fields.insert_or_assign(field, std::move(color));
        } else if (const auto* text = std::get_if<TextStyle>(&value)) {
            if (slot == StyleSlot::Text) result.text = *text;
        } else if (slot == StyleSlot::Effect) {
            result.effect = std::get<EffectStyle>(value);
        }
    }
    for (const auto& [field, id] : bindings.fields) {
        auto resolved = resolve_variable(store, id, modes);
        if (!resolved || resolved->kind() != field.value_type()) continue;
        result.fields.insert_or_assign(field, std::move(*resolved));
    }
    return result;
}

}  // namespace vorlin_variables::resolve
