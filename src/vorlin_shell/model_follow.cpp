// Following tokens after an edit: bindings the edit broke are unbound or detached, the bound
// layers in scope are re-resolved, and what followed is folded into the latest undo step.
#include <fmt/format.h>

#include <map>

#include "vorlin_editing/structure_edit.hpp"
#include "vorlin_shell/model.hpp"
#include "vorlin_variables/resolve.hpp"

namespace vorlin_shell::model {

using vorlin_editing::editor::Change;
using vorlin_editing::editor::Gesture;
using vorlin_foundation::ErrorKind;
using vorlin_variables::model::NamedField;
using vorlin_variables::model::NodeBindings;
using vorlin_variables::model::StyleSlot;
using vorlin_variables::model::Value;

namespace {

// The most parents walked for modes, and owners walked for inherited bindings.
constexpr std::size_t mode_walk_limit = 1'048'576;
constexpr std::size_t owner_walk_limit = 32;

std::uint32_t pack(const vorlin_scene::style::Rgba& c) {
    return std::uint32_t{c[0]} | std::uint32_t{c[1]} << 8 | std::uint32_t{c[2]} << 16 | std::uint32_t{c[3]} << 24;
}

FieldValue from_value(const Value& value) {
    if (const auto* c = value.if_color()) return {*c};
    if (const auto* n = value.if_number()) return {*n};
    if (const auto* s = value.if_string()) return {*s};
    return {*value.if_boolean()};
}

}  // namespace

std::optional<FieldValue> Model::field_value(const Node& node, Field field) const {
    if (field.is_gradient_stop()) return std::nullopt;
    const auto& p = node.properties();
    const auto& b = node.local_bounds();
    std::shared_ptr<const vorlin_scene::scene::TextValue> text;
    if (const auto id = node.kind().text_id()) text = scene.text(*id);
    switch (field.named()) {
        case NamedField::Fill: return FieldValue{node.color()};
        case NamedField::StrokeColor:
            if (!p.style.stroke) return std::nullopt;
            return FieldValue{p.style.stroke->color};
        case NamedField::ShadowColor:
            if (!p.style.effects.drop_shadow) return std::nullopt;
            return FieldValue{pack(p.style.effects.drop_shadow->color)};
        case NamedField::CornerRadius: return FieldValue{double{p.style.corner_radius}};
        case NamedField::StrokeWeight:
            if (!p.style.stroke) return std::nullopt;
            return FieldValue{double{p.style.stroke->weight}};
        case NamedField::Width: return FieldValue{b.max().x - b.min().x};
        case NamedField::Height: return FieldValue{b.max().y - b.min().y};
        case NamedField::Gap:
            if (!p.flow) return std::nullopt;
            return FieldValue{double{p.flow->gap}};
        case NamedField::PaddingTop:
            if (!p.flow) return std::nullopt;
            return FieldValue{double{p.flow->padding.top}};
        case NamedField::PaddingRight:
            if (!p.flow) return std::nullopt;
            return FieldValue{double{p.flow->padding.right}};
        case NamedField::PaddingBottom:
            if (!p.flow) return std::nullopt;
            return FieldValue{double{p.flow->padding.bottom}};
        case NamedField::PaddingLeft:
            if (!p.flow) return std::nullopt;
            return FieldValue{double{p.flow->padding.left}};
        case NamedField::LineGap:
            if (!p.flow) return std::nullopt;
            return FieldValue{double{p.flow->line_gap}};
        case NamedField::FontSize:
            if (!text) return std::nullopt;
            return FieldValue{text->style.size};
        case NamedField::TextContent:
            if (!text) return std::nullopt;
            return FieldValue{text->content};
        case NamedField::FontFamily:
            if (!text) return std::nullopt;
            return FieldValue{text->style.family};
        case NamedField::LetterSpacing:
            if (!text) return std::nullopt;
            return FieldValue{text->style.letter_spacing.value};
        case NamedField::Visible: return FieldValue{!p.hidden};
        case NamedField::Opacity: return FieldValue{double((node.color() >> 24) & 0xFF) / 255.0};
    }
    return std::nullopt;
}

namespace {

// The values a style slot governs, compared as one.
std::string slot_values(const Model& m, const Node& node, StyleSlot slot) {
    const auto& style = node.properties().style;
    switch (slot) {
        case StyleSlot::Fill: return fmt::format("{}", node.color());
        case StyleSlot::Stroke: return style.stroke ? fmt::format("{}", style.stroke->color) : std::string("none");
        case StyleSlot::Text: {
            const auto id = node.kind().text_id();
            if (!id) return {};
            const auto text = m.scene.text(*id);
            if (!text) return {};
            const auto& s = text->style;
            return fmt::format("{}|{}|{}|{}:{}|{}:{}", s.family, s.weight, s.size, int(s.line_height.kind),
                               s.line_height.value, int(s.letter_spacing.kind), s.letter_spacing.value);
        }
        case StyleSlot::Effect: {
            const auto& e = style.effects;
            std::string out;
            if (e.drop_shadow) {
                const auto& d = *e.drop_shadow;
                out += fmt::format("shadow {} {} {} {} {}", d.offset.x, d.offset.y, d.blur, d.spread, pack(d.color));
            }
            if (e.layer_blur) out += fmt::format(" blur {}", e.layer_blur->radius);
            return out;
        }
    }
    return {};
}

}  // namespace

Result<bool> Model::follow_latest(Variables& store, FollowContext& context) {
    if (editor.expected_revision() && *editor.expected_revision() != scene.revision().value) {
        return vorlin_foundation::fail(ErrorKind::StaleRevision);
    }
    if (editor.gesture().kind() != Gesture::Kind::Idle) return vorlin_foundation::fail(ErrorKind::UnsupportedBehavior);
    if (editor.undo_stack().empty()) return vorlin_foundation::fail(ErrorKind::MissingId);

    const std::shared_ptr<const Change> entry = editor.undo_stack().back();
    const auto& history = editor.alignment_history();
    const bool linked = history && history->matches(*entry) && history->applied_at &&
                        *history->applied_at == scene.change_stamp().value;

    const std::uint64_t revision = scene.revision().value;
    const auto mark = scene.snapshot();
    const auto follow_began = scene.change_stamp();
    context.ran = true;

    std::map<NodeId, const Node*> before;
    for (const auto& placed : entry->delta.before) before.emplace(placed.node.id(), &placed.node);

    // Detach on direct edit.
    for (const auto& placed : entry->delta.after) {
        const Node& after = placed.node;
        auto was = before.find(after.id());
        if (was == before.end()) continue;
        const NodeBindings* bindings = store.node(context.page, after.id());
        if (!bindings) continue;
        // Effective modes: the layer's own first, then the nearest ancestor's.
        vorlin_variables::resolve::Modes modes;
        std::optional<NodeId> at = after.id();
        for (std::size_t steps = 0; at && steps < mode_walk_limit; ++steps) {
            if (const NodeBindings* b = store.node(context.page, *at)) {
                for (const auto& [collection, mode] : b->modes) modes.try_emplace(collection, mode);
            }
            const Node* n = *at == after.id() ? &after : scene.find(*at);
            if (!n || !n->parent()) break;
            at = *n->parent();
        }
        const auto resolved = vorlin_variables::resolve::resolve_entry(store, *bindings, modes);
        // The layer still shows its tokens when every resolved value is the value it has.
        bool shows_tokens = true;
        for (const auto& [field, value] : resolved.fields) {
            if (field_value(after, field) != std::optional<FieldValue>(from_value(value))) {
                shows_tokens = false;
                break;
            }
        }
        if (shows_tokens) continue;
        const NodeBindings held = *bindings;
        for (const auto& [field, variable] : held.fields) {
            if (field_value(*was->second, field) != field_value(after, field)) store.unbind(context.page, after.id(), field);
        }
        for (const auto& [slot, style] : held.styles) {
            if (slot_values(*this, *was->second, slot) != slot_values(*this, after, slot)) {
                store.detach_style(context.page, after.id(), slot);
            }
        }
    }

    // Inherited overrides: an instance layer that changed a field its main's bindings drive.
    std::map<NodeId, std::set<Field>> overridden;
    if (component_index) {
        for (const auto& placed : entry->delta.after) {
            const Node& after = placed.node;
            const NodeBindings* own = store.node(context.page, after.id());
            if (own && !own->fields.empty()) continue;
            auto was = before.find(after.id());
            if (was == before.end()) continue;
            const NodeBindings* inherited = nullptr;
            NodeId at = after.id();
            for (std::size_t depth = 0; depth < owner_walk_limit; ++depth) {
                const auto claim = component_index->owner(at);
                if (!claim || claim->main_layer == at) break;
                at = claim->main_layer;
                const NodeBindings* b = store.node_anywhere(context.page, at);
                if (b && (!b->fields.empty() || !b->styles.empty())) {
                    inherited = b;
                    break;
                }
            }
            if (!inherited) continue;
            for (const auto& [field, variable] : inherited->fields) {
                if (field_value(*was->second, field) != field_value(after, field)) overridden[after.id()].insert(field);
            }
        }
    }
    for (auto& [layer, fields] : overridden) context.overridden[layer].insert(fields.begin(), fields.end());

    std::set<NodeId> touched;
    for (const auto& placed : entry->delta.after) touched.insert(placed.node.id());

    const auto scope = services.follow_scope(*this, store);
    auto followed = services.follow(*this, store, context, scope);
    if (!followed) {
        if (auto reverted = vorlin_editing::structure_edit::revert(scene, mark); !reverted) {
            return std::unexpected(reverted.error());
        }
        editor.adopt_scene(scene);
        return followed;
    }

    if (auto changed = scene.changed_since(follow_began)) {
        for (NodeId id : *changed) {
            if (touched.contains(id) || !mirror_baseline.nodes().contains(id)) continue;
            if (const Node* n = scene.find(id)) context.baseline_updates.emplace_back(id, *n);
        }
    }
    if (scene.revision().value == revision) {
        editor.adopt_scene(scene);
        return *followed;
    }
    auto more = scene.changes_since_including(mark, {});
    if (!more) vorlin_foundation::fatal("unrestricted change capture");
    auto folded = std::make_shared<Change>(Change{entry->scope_before, entry->delta.then(*more), entry->selection_before});
    editor.replace_newest(folded);
    std::vector<NodeId> keep;
    for (NodeId id : editor.selection()) {
        if (scene.find(id)) keep.push_back(id);
    }
    editor.replace_selection(std::move(keep));
    // Re-basing also drops the alignment link; the next gesture measures its alignment afresh.
    editor.adopt_scene(scene);
    (void)linked;
    return *followed;
}

void Model::copy_bindings(std::span<const std::pair<NodeId, NodeId>> pairs) {
    const auto page = variables.pages().find(page_id);
    if (page == variables.pages().end() || page->second.empty()) return;
    const Variables before = variables;
    for (const auto& [source, copy] : pairs) {
        if (auto copied = variables.copy_node(page_id, source, copy); !copied) {
            status = copied.error().to_string();
            break;
        }
    }
    if (variables == before) return;
    ++variables_generation;
    record_delta(VariablesDelta::between(before, variables), last_step());
}

}  // namespace vorlin_shell::model
