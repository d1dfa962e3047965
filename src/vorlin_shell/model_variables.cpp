// The model's variables operations: binding layer fields to variables, choosing modes, importing
// and exporting design tokens, each one undo step that the layers follow before it returns; the
// read-only token queries of a layer and of the selection; the name parsers of the control
// protocol.
#include <fmt/format.h>

#include "vorlin_editing/structure_edit.hpp"
#include "vorlin_scene/paints.hpp"
#include "vorlin_shell/model.hpp"
#include "vorlin_shell/variables.hpp"
#include "vorlin_variables/resolve.hpp"
#include "vorlin_variables/tokens.hpp"

namespace vorlin_shell::model {

namespace variables {

using vorlin_variables::model::named_field_count;
using vorlin_variables::model::NamedField;

std::expected<StyleSlot, std::string> parse_slot(std::string_view text) {
    if (text == "fill") return StyleSlot::Fill;
    if (text == "stroke") return StyleSlot::Stroke;
    if (text == "text") return StyleSlot::Text;
    if (text == "effect") return StyleSlot::Effect;
    return std::unexpected(fmt::format("Unknown style slot {}; use fill, stroke, text or effect", text));
}

std::expected<ValueType, std::string> parse_type(std::string_view text) {
    if (text == "color") return ValueType::Color;
    if (text == "number") return ValueType::Number;
    if (text == "string") return ValueType::String;
    if (text == "boolean") return ValueType::Boolean;
    return std::unexpected(std::string("type must be color, number, string or boolean"));
}

std::expected<Field, std::string> parse_field(std::string_view text) {
    if (auto field = Field::parse(text)) return *field;
    std::string names;
    for (int code = 0; code < named_field_count; ++code) {
        if (code > 0) names += ", ";
        names += Field(static_cast<NamedField>(code)).name();
    }
    return std::unexpected(fmt::format(
        "Unknown field {}; use {}, or a gradient stop as fills.PAINT.stops.STOP.color (or .position, or strokes.\u2026)",
        text, names));
}

bool same_variables(const vorlin_variables::store::Variables& a, const vorlin_variables::store::Variables& b) {
    // The store's equality takes shared maps as equal without visiting them.
    return a == b;
}

}  // namespace variables

namespace {

using vorlin_editing::editor::Gesture;
using vorlin_foundation::ErrorKind;
using vorlin_scene::node::NodeKind;
using vorlin_variables::error::VariableResult;
using vorlin_variables::model::GradientStop;
using vorlin_variables::model::NamedField;
using vorlin_variables::model::PaintList;
using vorlin_variables::model::StopPart;

// The most parents walked for the modes of a layer.
constexpr std::size_t mode_walk_limit = 1'048'576;
// The most paints, and stops of one gradient, that can carry a stop field.
constexpr std::size_t stop_field_limit = 256;

// The layers of an operation: the given ids, or the selection; each must be a layer of the page
// showing. Order and repeats are kept.
std::expected<std::vector<NodeId>, std::string> layer_targets(const Model& m,
                                                              const std::optional<std::vector<NodeId>>& ids) {
    std::vector<NodeId> list = ids ? *ids : m.editor.selection();
    if (list.empty()) return std::unexpected(std::string("Select a layer or pass ids"));
    for (NodeId id : list) {
        if (!m.scene.find(id)) return std::unexpected(fmt::format("Unknown node {}", id));
    }
    return list;
}

// Lets the layers of the page showing follow the store just installed, as one structure step of
// the editor, then the hidden pages. False when the following failed: the scene is as it was and
// the status says why.
bool follow_installed_store(Model& m) {
    const auto scope = m.services.follow_scope(m, m.variables);
    std::optional<vorlin_foundation::Error> failure;
    if (m.editor.expected_revision() && *m.editor.expected_revision() != m.scene.revision().value) {
        failure = vorlin_foundation::Error(ErrorKind::StaleRevision);
    } else if (m.editor.gesture().kind() != Gesture::Kind::Idle) {
        failure = vorlin_foundation::Error(ErrorKind::UnsupportedBehavior);
    } else {
        m.editor.end(m.scene);
        const auto mark = m.scene.snapshot();
        const std::vector<NodeId> selection = m.editor.selection();
        const auto scope_before = m.editor.scope();
        const std::uint64_t revision = m.scene.revision().value;
        Variables working = m.variables;
        FollowContext context;
        context.page = m.page_id;
        auto followed = m.services.follow(m, working, context, scope);
        if (followed) {
            std::vector<NodeId> keep;
            for (NodeId id : selection) {
                if (m.scene.find(id)) keep.push_back(id);
            }
            m.editor.replace_selection(std::move(keep));
            m.editor.record_structure(m.scene, mark, selection, scope_before);
            m.followed_revision = m.editor.step_count();
            // What the following itself settled in the store (a binding it had to drop) goes with
            // the operation's change.
            if (!variables::same_variables(working, m.variables)) m.variables = std::move(working);
            if (m.scene.revision().value != revision) {
                m.mirror_baseline.retake(m.scene, m.components);
                m.scene_changed();
            }
        } else {
            failure = followed.error();
            if (auto reverted = vorlin_editing::structure_edit::revert(m.scene, mark); reverted) {
                m.editor.adopt_scene(m.scene);
            }
            // A scene that could not be put back leaves the editor pinned to the old revision:
            // stale, so that nothing edits on top of half-followed layers.
        }
    }
    if (failure) {
        m.followed_revision = m.editor.step_count();
        m.status = fmt::format("Layers could not follow their tokens: {}", error_text(*failure));
    }
    const std::string kept = m.status;
    m.services.follow_parked_pages(m);
    // Hidden pages report nothing: a failure of this page stays what callers read.
    if (failure) m.status = kept;
    return !failure;
}

// Installs a changed store (steps 7 to 9 of every store edit): raises the variables revision,
// lets the layers follow, records the change as one step folded into the following's structure
// step when it made one. Whether the following succeeded.
bool install_store(Model& m, Variables next, std::uint64_t since) {
    const Variables before = m.variables;
    m.variables = std::move(next);
    ++m.variables_generation;
    const bool followed = follow_installed_store(m);
    m.record_delta(VariablesDelta::between(before, m.variables), since);
    m.placement_mark = false;
    m.redraw = m.replan = true;
    return followed;
}

// The shared sequence of bind, unbind and mode changes: `edit` runs on a copy of the store for
// each layer in order; the first refusal drops the copy. Whether the following succeeded (true
// when nothing changed).
template <class Edit>
std::expected<bool, std::string> edit_store(Model& m, const std::optional<std::vector<NodeId>>& ids, Edit&& edit) {
    auto targets = layer_targets(m, ids);
    if (!targets) return std::unexpected(targets.error());
    if (auto begun = m.begin_edit(); !begun) return std::unexpected(begun.error());
    const std::uint64_t since = m.editor.step_count();
    Variables copy = m.variables;
    for (NodeId layer : *targets) {
        if (VariableResult<void> done = edit(copy, layer); !done) return std::unexpected(done.error().to_string());
    }
    if (variables::same_variables(copy, m.variables)) return true;
    return install_store(m, std::move(copy), since);
}

std::string path_text(const Variables& store, variables::Id variable) {
    return store.variable_path(variable).value_or(fmt::format("{}", variable));
}

}  // namespace

std::expected<void, std::string> Model::bind_variable(const std::optional<std::vector<NodeId>>& ids, Field field,
                                                      variables::Id variable) {
    auto edited = edit_store(*this, ids, [&](Variables& store, NodeId layer) {
        return store.bind(page_id, layer, field, variable);
    });
    if (!edited) return std::unexpected(edited.error());
    if (*edited) status = fmt::format("Bound {} to {}", field.name(), path_text(variables, variable));
    return {};
}

std::expected<bool, std::string> Model::unbind_variable(const std::optional<std::vector<NodeId>>& ids, Field field) {
    bool had = false;
    auto edited = edit_store(*this, ids, [&](Variables& store, NodeId layer) -> VariableResult<void> {
        if (store.unbind(page_id, layer, field)) had = true;
        return {};
    });
    if (!edited) return std::unexpected(edited.error());
    if (*edited) status = had ? "Variable detached" : "Nothing was bound";
    return had;
}

std::expected<void, std::string> Model::set_layer_mode(const std::optional<std::vector<NodeId>>& ids,
                                                       variables::Id collection, std::optional<variables::Id> mode) {
    auto edited = edit_store(*this, ids, [&](Variables& store, NodeId layer) {
        return store.set_node_mode(page_id, layer, collection, mode);
    });
    if (!edited) return std::unexpected(edited.error());
    if (!*edited) return {};
    if (!mode) {
        status = "Mode follows the parent";
        return {};
    }
    std::string collection_name;
    std::string mode_name;
    if (const auto* owner = variables.collection(collection)) {
        collection_name = owner->name;
        for (const auto& m : owner->modes) {
            if (m.id == *mode) mode_name = m.name;
        }
    }
    status = fmt::format("{} mode: {}", collection_name, mode_name);
    return {};
}

std::expected<variables::ImportReport, std::string> Model::import_tokens(std::string_view text) {
    // The file is read before anything else is asked, so that a file that is not one says so even
    // while a gesture runs.
    Variables copy = variables;
    auto imported = vorlin_variables::import::import(copy, text);
    if (!imported) {
        const auto& error = imported.error();
        if (error.kind() == vorlin_variables::import::ImportError::Kind::NotTokens) {
            return std::unexpected(fmt::format("Not a design tokens file: {}", error.to_string()));
        }
        return std::unexpected(error.to_string());
    }
    if (auto begun = begin_edit(); !begun) return std::unexpected(begun.error());
    const std::uint64_t since = editor.step_count();
    bool followed = true;
    if (!variables::same_variables(copy, variables)) followed = install_store(*this, std::move(copy), since);
    const auto& r = *imported;
    if (followed) {
        status = fmt::format("Imported {} variables ({} new) and {} styles", r.variables_created + r.variables_updated,
                             r.variables_created, r.styles);
    }
    return r;
}

std::string Model::export_tokens(std::optional<std::string_view> mode) const {
    return vorlin_variables::tokens::Json::pretty(vorlin_variables::tokens::export_tokens(variables, mode));
}

std::map<variables::Id, variables::Id> Model::modes_for(NodeId layer) const {
    std::map<variables::Id, variables::Id> modes;
    const auto page = variables.pages().find(page_id);
    if (page == variables.pages().end() || page->second.moded() == 0) return modes;
    std::optional<NodeId> at = layer;
    for (std::size_t steps = 0; at && steps < mode_walk_limit; ++steps) {
        const Node* node = scene.find(*at);
        if (!node) break;
        if (const auto* bindings = page->second.find(*at)) {
            for (const auto& [collection, mode] : bindings->modes) modes.try_emplace(collection, mode);
        }
        if (!node->parent()) break;
        at = *node->parent();
    }
    return modes;
}

std::optional<variables::Value> Model::variable_value_for(std::optional<NodeId> layer, variables::Id variable) const {
    const auto modes = layer ? modes_for(*layer) : std::map<variables::Id, variables::Id>{};
    return vorlin_variables::resolve::resolve_variable(variables, variable, modes);
}

variables::NodeTokens Model::node_tokens(NodeId layer) const {
    variables::NodeTokens tokens;
    tokens.layer = layer;
    const auto modes = modes_for(layer);
    const auto* bindings = variables.node(page_id, layer);
    if (bindings) {
        for (const auto& [field, id] : bindings->fields) {
            variables::BindingRow row;
            row.path = variables.variable_path(id);
            if (const auto* variable = variables.variable(id)) row.name = variable->name;
            row.value = vorlin_variables::resolve::resolve_variable(variables, id, modes);
            row.variable = id;
            row.field = field;
            tokens.bindings.push_back(std::move(row));
        }
        // Style rows in style id order, whatever slot holds them.
        std::map<variables::Id, variables::StyleSlot> by_style;
        for (const auto& [slot, style] : bindings->styles) by_style.emplace(style, slot);
        for (const auto& [style, slot] : by_style) {
            const auto* found = variables.style(style);
            tokens.styles.push_back({found ? found->name : std::string(), style, slot});
        }
    }
    for (const auto& [id, collection] : variables.collections()) {
        variables::ModeRow row;
        row.collection = collection.name;
        row.collection_id = id;
        row.set_here = bindings && bindings->modes.contains(id);
        const auto chosen = modes.find(id);
        const vorlin_variables::model::Mode* in_force = nullptr;
        for (const auto& mode : collection.modes) {
            if (chosen != modes.end() && mode.id == chosen->second) in_force = &mode;
        }
        if (!in_force && !collection.modes.empty()) in_force = &collection.modes.front();
        if (in_force) {
            row.mode = in_force->name;
            row.mode_id = in_force->id;
        }
        tokens.modes.push_back(std::move(row));
    }
    return tokens;
}

std::vector<Field> Model::bindable_fields(NodeId layer) const {
    std::vector<Field> fields;
    const Node* node = scene.find(layer);
    if (!node) return fields;
    const NodeKind kind = node->kind();
    const auto tag = kind.tag();
    using Tag = NodeKind::Tag;
    const bool group = tag == Tag::Group;
    const bool text = tag == Tag::Text;
    const bool frame = tag == Tag::Frame;
    const bool shape = tag == Tag::Rectangle || tag == Tag::Frame || tag == Tag::Ellipse || tag == Tag::Path;
    const bool cornered = tag == Tag::Rectangle || tag == Tag::Frame;
    for (int code = 0; code < vorlin_variables::model::named_field_count; ++code) {
        const auto named = static_cast<NamedField>(code);
        bool suits = false;
        switch (named) {
            case NamedField::Fill:
            case NamedField::ShadowColor: suits = !group; break;
            case NamedField::StrokeColor:
            case NamedField::StrokeWeight: suits = shape; break;
            case NamedField::CornerRadius: suits = cornered; break;
            case NamedField::Width:
            case NamedField::Height: suits = !text; break;
            case NamedField::Gap:
            case NamedField::PaddingTop:
            case NamedField::PaddingRight:
            case NamedField::PaddingBottom:
            case NamedField::PaddingLeft:
            case NamedField::LineGap: suits = frame; break;
            case NamedField::FontSize:
            case NamedField::TextContent:
            case NamedField::FontFamily:
            case NamedField::LetterSpacing: suits = text; break;
            case NamedField::Visible:
            case NamedField::Opacity: suits = true; break;
        }
        if (suits) fields.emplace_back(named);
    }
    if (!shape) return fields;

    const auto record = scene.node_paint(layer);
    const auto& properties = node->properties();
    const auto stops_of = [&](const std::vector<vorlin_scene::paints::Paint>& paints, PaintList list) {
        const std::size_t looked = std::min(paints.size(), stop_field_limit);
        for (std::size_t p = 0; p < looked; ++p) {
            const auto* gradient = paints[p].as_gradient();
            if (!gradient) continue;
            const std::size_t stops = std::min(gradient->stops.size(), stop_field_limit);
            for (std::size_t s = 0; s < stops; ++s) {
                for (StopPart part : {StopPart::Color, StopPart::Position}) {
                    fields.emplace_back(GradientStop{list, static_cast<std::uint8_t>(p), static_cast<std::uint8_t>(s), part});
                }
            }
        }
    };
    stops_of(vorlin_scene::paints::fill_list(node->color(), properties.image.get(), record.get()), PaintList::Fills);
    stops_of(vorlin_scene::paints::stroke_list(properties.style.stroke, record.get()), PaintList::Strokes);
    return fields;
}

std::optional<variables::SelectionBinding> Model::selection_binding(Field field) const {
    const auto& selection = editor.selection();
    if (selection.empty()) return std::nullopt;
    std::optional<std::optional<variables::Id>> agreed;
    for (NodeId id : selection) {
        std::optional<variables::Id> bound;
        if (const auto* bindings = variables.node(page_id, id)) {
            if (auto it = bindings->fields.find(field); it != bindings->fields.end()) bound = it->second;
        }
        if (agreed && *agreed != bound) return std::nullopt;
        agreed = bound;
    }
    return variables::SelectionBinding{*agreed};
}

}  // namespace vorlin_shell::model
