// Instance synchronisation: sweeps, the derived-swap refresh, mirroring one instance and
// installing the replaced subtrees.
#include "vorlin_scene/components/sync.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_set>

#include "vorlin_foundation/geometry.hpp"
#include "vorlin_scene/components/properties.hpp"
#include "vorlin_scene/components/queries.hpp"
#include "vorlin_scene/components/scaling.hpp"
#include "vorlin_scene/components/sources.hpp"
#include "vorlin_scene/resize.hpp"

namespace vorlin_scene::components::sync {

namespace {

using properties::BoundFields;
using properties::LayerEffect;
using scene::Node;
using scene::NodeKind;
using scene::NodeSpec;
using scene::Scene;
using vorlin_foundation::Error;
using vorlin_foundation::ErrorKind;
using vorlin_foundation::fail;
using vorlin_foundation::Result;

constexpr int max_mirror_depth = 256;
constexpr int max_derived_passes = 4;
constexpr int min_sweeps = 16;

// The text model's refusal as a shared error kind: a text that does not fit is too big, any
// other refusal an invalid value.
Error text_error(const vorlin_text::error::TextError& e) {
    return e.kind() == vorlin_text::error::TextErrorKind::ContentTooLong ? ErrorKind::Capacity
                                                                         : ErrorKind::InvalidDocument;
}

bool beyond(double v) { return std::fabs(v) > vorlin_foundation::geometry::coordinate_limit; }

// Bounds of the given size at (left, top), under the checks of a root's size.
Result<Rect> sized_bounds(double left, double top, double width, double height) {
    if (!std::isfinite(width) || !std::isfinite(height)) return fail(ErrorKind::NonFinite);
    if (width < 0.0 || height < 0.0) return fail(ErrorKind::InvalidRect);
    const double right = left + width;
    const double bottom = top + height;
    if (!std::isfinite(left) || !std::isfinite(top) || !std::isfinite(right) || !std::isfinite(bottom))
        return fail(ErrorKind::NonFinite);
    if (beyond(left) || beyond(top) || beyond(right) || beyond(bottom)) return fail(ErrorKind::CoordinateRange);
    return Rect{left, top, right, bottom};
}

Result<void> check_bounds(const Rect& r) {
    auto checked = sized_bounds(r.min_x, r.min_y, r.max_x - r.min_x, r.max_y - r.min_y);
    if (!checked) return fail(checked.error());
    return {};
}

bool strokes_apply(const NodeKind& kind) {
    using Tag = NodeKind::Tag;
    return kind.tag() == Tag::Rectangle || kind.tag() == Tag::Frame || kind.tag() == Tag::Ellipse ||
           kind.tag() == Tag::Path;
}

bool is_ancestor(const Scene& scene, NodeId candidate, NodeId of) {
    const Node* node = scene.find(of);
    for (auto up = node != nullptr ? node->parent() : scene::OptionalNodeId{}; up;) {
        if (*up == candidate) return true;
        const Node* n = scene.find(*up);
        if (n == nullptr) break;
        up = n->parent();
    }
    return false;
}

// The parent set of a variant, or none.
std::optional<NodeId> set_of(const Components& components, const Sources& sources, NodeId main) {
    const Node* node = sources.find(main);
    if (node == nullptr || !node->parent() || !components.is_set(*node->parent())) return std::nullopt;
    return *node->parent();
}

// The tables a sweep interns into: copied from the scene at the first write.
struct Tables {
    const Scene& scene;
    std::shared_ptr<scene::TextTable> texts;
    std::shared_ptr<scene::PathTable> paths;
    std::shared_ptr<scene::PaintTable> paints;

    bool changed() const { return texts || paths || paints; }
    scene::TextTable& text_table() {
        if (!texts) texts = std::make_shared<scene::TextTable>(scene.texts());
        return *texts;
    }
    scene::PathTable& path_table() {
        if (!paths) paths = std::make_shared<scene::PathTable>(scene.paths());
        return *paths;
    }
    scene::PaintTable& paint_table() {
        if (!paints) paints = std::make_shared<scene::PaintTable>(scene.paints());
        return *paints;
    }
    scene::SceneTables result() const {
        scene::SceneTables t = scene.tables();
        if (texts) t.texts = texts;
        if (paths) t.paths = paths;
        if (paints) t.paints = paints;
        return t;
    }
};

// Everything one instance's build needs and produces.
struct MirrorBuild {
    const Sources& sources;
    const Scene& scene;
    const Components& components;
    const ComponentIndex& index;
    NodeId instance_id = 0;
    const Instance& instance;
    std::map<NodeId, LayerEffect> effects;
    std::map<NodeId, NodeId> swaps;
    NodeId& next_id;
    const TextFitter* fitter = nullptr;
    double scale = 1.0;
    std::map<NodeId, scene::LocalGeometry> resized_map{};
    std::map<NodeId, NodeId> layers{};
    std::unordered_set<NodeId> given_out{};
    std::unordered_set<NodeId> old_instance_layers{};
    std::map<NodeId, std::size_t> built_children{};
    std::vector<NodeSpec> specs{};
    std::vector<std::pair<std::size_t, Record>> records{};
};

Result<NodeId> take_new_id(NodeId& next_id) {
    if (next_id == node::no_id_left) return fail(ErrorKind::Capacity);
    return next_id++;
}

bool candidate_fits(const MirrorBuild& b, NodeId id, const Node& source) {
    const Node* existing = b.scene.find(id);
    return existing != nullptr && existing->kind().tag() == source.kind().tag() && !b.given_out.contains(id);
}

// Builds one mirrored layer (steps of the layer build) and appends it. `key` is the main layer,
// `source` the layer it is built from (the replacement's root for a swapped child).
Result<void> build_layer(MirrorBuild& b, NodeId key, const Node& source, NodeSpec spec, bool is_root,
                         std::optional<double> outer_scale) {
    const Scene* holder = b.sources.holder(source.id());
    const bool foreign = b.sources.is_foreign(source.id());
    std::shared_ptr<const scene::TextValue> source_text =
        source.kind().is_text() && holder != nullptr ? holder->node_text(source.id()) : nullptr;
    std::shared_ptr<const scene::TextValue> text = source_text;
    bool text_changed = false;
    const Node* existing = b.scene.find(spec.id);

    const auto replace_characters = [&](const std::string& content) -> Result<void> {
        if (!text || text->content == content) return {};
        auto replaced = properties::retext(*text, content);
        if (!replaced) return fail(text_error(replaced.error()));
        text = std::make_shared<scene::TextValue>(std::move(*replaced));
        text_changed = true;
        return {};
    };

    // Property effects first.
    const auto effect = b.effects.find(key);
    if (effect != b.effects.end()) {
        if (effect->second.hidden) spec.properties.hidden = *effect->second.hidden;
        if (effect->second.text && spec.kind.is_text())
            if (auto r = replace_characters(*effect->second.text); !r) return r;
    }
    // Then the instance's override, part by part.
    const auto found = b.instance.overrides.find(key);
    const Override* o = found != b.instance.overrides.end() ? &found->second : nullptr;
    if (o != nullptr) {
        if (o->size && !is_root) {
            auto r = sized_bounds(spec.local_bounds.min_x, spec.local_bounds.min_y, o->size->width, o->size->height);
            if (!r) return fail(r.error());
            spec.local_bounds = *r;
        }
        if (o->paint) {
            if (!o->paint->has_value())
                spec.properties.paint.reset();
            else if (b.scene.paints().contains(**o->paint))
                spec.properties.paint = **o->paint;
        }
        if (o->text && spec.kind.is_text() && o->text->text) {
            std::shared_ptr<const scene::TextValue> over = o->text->text;
            if (text && over->style.sizing != text->style.sizing) {
                auto style = over->style;
                style.sizing = text->style.sizing;
                auto restyled = over->with_style(style);
                if (!restyled) return fail(text_error(restyled.error()));
                over = std::make_shared<scene::TextValue>(std::move(*restyled));
            }
            if (!text || !(*over == *text)) text_changed = true;
            text = over;
            if (effect != b.effects.end() && effect->second.text)
                if (auto r = replace_characters(*effect->second.text); !r) return r;
            auto r = sized_bounds(spec.local_bounds.min_x, spec.local_bounds.min_y, o->text->box.width,
                                  o->text->box.height);
            if (!r) return fail(r.error());
            spec.local_bounds = *r;
        }
        if (o->stroke && strokes_apply(spec.kind)) spec.properties.style.stroke = *o->stroke;
        if (o->image) spec.properties.image = *o->image;
        if (o->color) spec.color = *o->color;
        if (o->hidden) spec.properties.hidden = *o->hidden;
    }
    const auto fit = [&](const scene::TextValue& old_text) -> Result<void> {
        if (b.fitter == nullptr || !*b.fitter || !text) return {};
        const Rect& r = spec.local_bounds;
        const Size box{r.max_x - r.min_x, r.max_y - r.min_y};
        if (auto bounds = (*b.fitter)(old_text, box, *text, r)) {
            if (auto ok = check_bounds(*bounds); !ok) return ok;
            spec.local_bounds = *bounds;
        }
        return {};
    };
    if (text_changed && source_text)
        if (auto r = fit(*source_text); !r) return r;

    // Scale. A scaled nested instance sits in its parent's coordinates: its translation takes the
    // outer factor only, also when its own scale cancels the outer one and the product is 1.
    if (!is_root && outer_scale) {
        const double tx = spec.transform.tx;
        const double ty = spec.transform.ty;
        if (b.scale != 1.0)
            if (auto r = scaling::scale_geometry(spec, b.scale); !r) return r;
        spec.transform.tx = tx * *outer_scale;
        spec.transform.ty = ty * *outer_scale;
        if (!std::isfinite(spec.transform.tx) || !std::isfinite(spec.transform.ty)) return fail(ErrorKind::NonFinite);
    } else if (!is_root && b.scale != 1.0) {
        if (auto r = scaling::scale_geometry(spec, b.scale); !r) return r;
    }
    if (b.scale != 1.0) {
        scaling::scale_lengths(spec, b.scale);
        if (text) {
            auto scaled = text->scaled(b.scale);
            if (!scaled) return fail(text_error(scaled.error()));
            const auto before = text;
            if (!(*scaled == *text)) {
                text = std::make_shared<scene::TextValue>(std::move(*scaled));
                text_changed = true;
                if (auto r = fit(*before); !r) return r;
            }
        }
    }

    // Content ids: reuse what the scene already holds, else intern later.
    const std::size_t position = b.specs.size();
    if (spec.kind.is_path() && foreign) {
        const auto path = holder->node_path(source.id());
        if (!path) return fail(ErrorKind::MissingId);
        const auto present = existing != nullptr && existing->kind().is_path() ? b.scene.node_path(spec.id) : nullptr;
        if (present && *present == *path)
            spec.kind = existing->kind();
        else
            b.records.push_back({position, Record{path}});
    }
    if (spec.kind.is_text() && text) {
        if (!text_changed && !foreign) {
            spec.kind = source.kind();
        } else {
            const auto present =
                existing != nullptr && existing->kind().is_text() ? b.scene.node_text(spec.id) : nullptr;
            if (present && *present == *text)
                spec.kind = existing->kind();
            else
                b.records.push_back({position, Record{text}});
        }
    }
    if ((o == nullptr || !o->paint) && (foreign || b.scale != 1.0)) {
        const auto paint = holder != nullptr ? holder->node_paint(source.id()) : nullptr;
        if (!paint) {
            spec.properties.paint.reset();
        } else {
            std::shared_ptr<const scene::PaintRecord> wanted =
                b.scale != 1.0 ? std::make_shared<scene::PaintRecord>(scaling::scaled_paint(*paint, b.scale)) : paint;
            const auto present =
                existing != nullptr && existing->properties().paint ? b.scene.node_paint(spec.id) : nullptr;
            if (present && vorlin_scene::paints::equal_records(present, wanted))
                spec.properties.paint = *existing->properties().paint;
            else
                b.records.push_back({position, Record{wanted}});
        }
    }
    b.layers[key] = spec.id;
    b.given_out.insert(spec.id);
    b.specs.push_back(spec);
    return {};
}

// Builds the children of `source` (held by the sources) under the built layer `parent_id`.
Result<void> build_children(MirrorBuild& b, NodeId source_id, NodeId parent_id, int depth) {
    const auto children = b.sources.children(source_id);
    if (!children.empty() && depth > max_mirror_depth) return fail(ErrorKind::HierarchyCycle);
    for (const NodeId child : children) {
        const Node* child_node = b.sources.find(child);
        if (child_node == nullptr) return fail(ErrorKind::MissingId);
        // An instance swap builds the child from the replacement's root.
        const Node* source = child_node;
        bool swapped = false;
        if (const auto swap = b.swaps.find(child); swap != b.swaps.end()) {
            const Node* replacement = b.sources.find(swap->second);
            if (replacement != nullptr && replacement->kind() == NodeKind::Frame && swap->second != child &&
                !is_ancestor(b.scene, swap->second, b.instance_id)) {
                source = replacement;
                swapped = true;
            }
        }
        // The id: the old mirror the first time, else the existing child at the same place.
        std::size_t& built_so_far = b.built_children[parent_id];
        const std::size_t place = built_so_far++;
        std::optional<NodeId> id;
        if (!b.layers.contains(child)) {
            if (const auto old = b.instance.layers.find(child); old != b.instance.layers.end())
                if (candidate_fits(b, old->second, *source)) id = old->second;
        } else {
            const auto present = b.scene.children(parent_id);
            if (place < present.size() && candidate_fits(b, present[place], *source) &&
                !b.old_instance_layers.contains(present[place]))
                id = present[place];
        }
        if (!id) {
            auto fresh = take_new_id(b.next_id);
            if (!fresh) return fail(fresh.error());
            id = *fresh;
        }

        NodeSpec spec = source->spec();
        spec.id = *id;
        spec.parent = parent_id;
        if (const auto r = b.resized_map.find(child); r != b.resized_map.end()) {
            spec.local_bounds = r->second.bounds;
            spec.transform = r->second.transform;
        } else {
            spec.local_bounds = child_node->local_bounds();
            spec.transform = child_node->transform();
        }
        if (swapped) {
            spec.local_bounds = child_node->local_bounds();
            spec.properties.flow_item = child_node->properties().flow_item;
            spec.properties.constraints = child_node->properties().constraints;
            spec.properties.hidden = child_node->properties().hidden;
        }
        const double saved = b.scale;
        std::optional<double> outer;
        if (swapped) {
            const auto o = b.instance.overrides.find(child);
            const bool sized = o != b.instance.overrides.end() && o->second.size;
            if (!sized) {
                const auto nested = correspondence_at(b.components, b.index, b.sources, child, 0);
                if (nested && std::isfinite(nested->scale) && nested->scale >= 0.01 && nested->scale <= 100.0) {
                    outer = b.scale;
                    b.scale *= nested->scale;
                }
            }
        }
        auto built = build_layer(b, child, *source, spec, false, outer);
        if (built) built = build_children(b, source->id(), *id, depth + 1);
        b.scale = saved;
        if (!built) return built;
    }
    return {};
}

// The effects of bindings on properties of swapped nested instances that the instance leaves
// unset: the nested instance inside the main component gives the value.
void add_nested_effects(const Components& components, const Sources& sources, const Instance& instance,
                        const BoundFields& fields, std::map<NodeId, LayerEffect>& effects) {
    for (const auto& [key, bound] : fields.fields) {
        if (bound.source != properties::Bound::Source::Nested || key.second > 1) continue;
        const auto swap = fields.swaps.find(bound.layer);
        if (swap == fields.swaps.end() || bound.value(instance) != nullptr) continue;
        const Instance* nested = components.instance(bound.layer);
        if (nested == nullptr) continue;
        const auto value = nested->values.find(bound.property);
        if (value == nested->values.end()) continue;
        const auto set_a = set_of(components, sources, swap->second);
        const auto set_b = set_of(components, sources, nested->main);
        if (set_a != set_b) continue;
        LayerEffect& effect = effects[key.first];
        if (key.second == 1) {
            if (const bool* b = value->second.as_boolean(); b != nullptr && !effect.hidden) effect.hidden = !*b;
        } else if (const std::string* t = value->second.as_text(); t != nullptr && !effect.text) {
            effect.text = *t;
        }
        if (!effect.hidden && !effect.text) effects.erase(key.first);
    }
}

// The layers and components an instance's bound properties refer to.
void add_bound_ids(const BoundFields& fields, std::set<NodeId>& ids) {
    for (const auto& [key, bound] : fields.fields) {
        ids.insert(key.first);
        if (bound.source == properties::Bound::Source::Nested) ids.insert(bound.layer);
    }
    for (const auto& [k, v] : fields.shown) ids.insert(k), ids.insert(v);
    for (const auto& [k, v] : fields.swaps) ids.insert(k), ids.insert(v);
}

std::set<NodeId> closure_of(const Scene& scene, const std::set<NodeId>& scope) {
    std::set<NodeId> closure = scope;
    for (const NodeId id : scope) {
        const Node* node = scene.find(id);
        for (auto up = node != nullptr ? node->parent() : scene::OptionalNodeId{}; up;) {
            if (!closure.insert(*up).second) break;
            const Node* n = scene.find(*up);
            if (n == nullptr) break;
            up = n->parent();
        }
    }
    return closure;
}

// The size of a subtree through the child lists: a node counts 1 plus its children's counts.
std::size_t subtree_count(const Scene& scene, NodeId root) {
    std::size_t count = 0;
    std::vector<NodeId> stack{root};
    while (!stack.empty()) {
        const NodeId id = stack.back();
        stack.pop_back();
        ++count;
        for (const NodeId child : scene.children(id)) stack.push_back(child);
    }
    return count;
}

bool holds_main(const Components& components, const std::set<NodeId>& closure) {
    return std::ranges::any_of(closure, [&](NodeId id) { return components.is_main(id); });
}

// The instances a scoped sweep looks at, ascending; every other instance fails the scope test.
// Those are the instances in the closure and, when it holds a main, those whose bound properties
// (what `properties::bound` and `derived_for` read) can reach one of its layers. A layer of the
// closure that lies in a main has that main in the closure too (an ancestor), and a bound walk
// starts in the instance's main and goes on only into mains that its swaps and instance-swap
// values name or that nested instances show (by their main, swaps or derived swaps, which come
// from their own values and from the swaps of instances nested in them). So the mains reaching
// the closure are those in it, every main holding an instance that shows one of them (as the
// index lists them), and so on; the instances to look at are those showing a reaching main. None
// when the closure names an id the page does not hold (a layer of another page's main has no
// ancestors here): then every instance is looked at.
std::optional<std::set<NodeId>> scoped_candidates(const Scene& scene, const Sources& sources,
                                                  const Components& components, const std::set<NodeId>& closure) {
    std::set<NodeId> candidates;
    std::vector<NodeId> queue;
    for (const NodeId id : closure) {
        if (components.instance(id) != nullptr) candidates.insert(id);
        if (components.is_main(id)) queue.push_back(id);
    }
    if (queue.empty()) return candidates;
    if (std::ranges::any_of(closure, [&](NodeId id) { return scene.find(id) == nullptr; })) return std::nullopt;
    const auto index = components.index();
    std::set<NodeId> reaching(queue.begin(), queue.end());
    std::unordered_set<NodeId> walked;
    while (!queue.empty()) {
        const NodeId main = queue.back();
        queue.pop_back();
        for (const auto& [shown, id] : index->showing(main)) {
            candidates.insert(id);
            if (!walked.insert(id).second) continue;
            const Node* node = sources.find(id);
            for (auto up = node != nullptr ? node->parent() : scene::OptionalNodeId{}; up;) {
                if (components.is_main(*up) && reaching.insert(*up).second) queue.push_back(*up);
                const Node* n = sources.find(*up);
                if (n == nullptr) break;
                up = n->parent();
            }
        }
    }
    return candidates;
}

// Recomputes derived swaps in at most four passes, the first limited to the scope's candidates;
// answers the instances written.
std::set<NodeId> refresh_derived(const Scene& scene, const Sources& sources, Components& components,
                                 const std::set<NodeId>* scope) {
    std::set<NodeId> written;
    std::optional<std::set<NodeId>> first_pass;
    if (scope != nullptr) first_pass = scoped_candidates(scene, sources, components, closure_of(scene, *scope));
    for (int pass = 0; pass < max_derived_passes; ++pass) {
        const auto index = components.index();
        std::vector<std::pair<NodeId, std::map<NodeId, NodeId>>> changed;
        const auto visit = [&](NodeId id, const Instance& record) {
            if (scene.find(id) == nullptr) return;
            auto derived = properties::derived_for(components, *index, sources, record);
            if (derived != record.derived_swaps) changed.emplace_back(id, std::move(derived));
        };
        if (pass == 0 && first_pass) {
            for (const NodeId id : *first_pass)
                if (const Instance* record = components.instance(id)) visit(id, *record);
        } else {
            for (const auto& [id, record] : components.instances()) visit(id, *record);
        }
        if (changed.empty()) break;
        for (auto& [id, derived] : changed) {
            components.set_derived_swaps(id, std::move(derived));
            written.insert(id);
        }
    }
    return written;
}

// The main's layers laid out at the instance's size (in the main's own units) by their
// constraints, or an empty map when the instance has the main's size or when the size, the
// snapshot or the plan is refused: the layers then keep the main's geometry and a bad size is
// caught by the root's own checks.
std::map<NodeId, scene::LocalGeometry> resize_plan(const Sources& sources, const Instance& instance,
                                                   const Node& main_root, double scale) {
    const Rect& m = main_root.local_bounds();
    const double width = instance.size ? instance.size->width / scale : m.max_x - m.min_x;
    const double height = instance.size ? instance.size->height / scale : m.max_y - m.min_y;
    if (width == m.max_x - m.min_x && height == m.max_y - m.min_y) return {};
    const auto target = vorlin_foundation::geometry::checked_rect(m.min_x, m.min_y, width, height);
    if (!target) return {};
    const Scene* holder = sources.holder(main_root.id());
    if (holder == nullptr) return {};
    const auto snapshot = holder->prepare_resize(main_root.id());
    if (!snapshot) return {};
    const auto updates = snapshot->plan(
        {*target, main_root.transform(), 0.0, vorlin_scene::resize::ResizeMode::FollowConstraints});
    if (!updates) return {};
    return resized(*updates);
}

// What the sweep settles for one instance.
struct Pending {
    std::optional<std::vector<Node>> replacement;
    std::optional<std::map<NodeId, NodeId>> layers;
};

// Mirrors one instance: its built layers and layer map, compared with the scene.
Result<Pending> mirror(const Scene& scene, const Sources& sources, const Components& components,
                       const ComponentIndex& index, NodeId id, const Instance& instance, NodeId& next_id,
                       const TextFitter* fitter, Tables& tables) {
    const Node& root = *scene.find(id);
    const Node& main_root = *sources.find(instance.main);
    BoundFields fields = properties::bound(components, index, sources, instance);
    auto effects = properties::effects(fields, instance);
    add_nested_effects(components, sources, instance, fields, effects);

    MirrorBuild b{sources, scene, components, index, id, instance, std::move(effects), std::move(fields.swaps),
                  next_id, fitter};
    b.scale = effective_scale(instance.scale);
    for (const auto& [k, v] : instance.layers) b.old_instance_layers.insert(v);
    b.resized_map = resize_plan(sources, instance, main_root, b.scale);

    // The root: its own id, parent, transform, constraints and lock; a frame of the instance's size.
    const Rect& m = main_root.local_bounds();
    const double width = instance.size ? instance.size->width : (m.max_x - m.min_x) * b.scale;
    const double height = instance.size ? instance.size->height : (m.max_y - m.min_y) * b.scale;
    auto bounds = sized_bounds(m.min_x, m.min_y, width, height);
    if (!bounds) return fail(bounds.error());
    NodeSpec spec = main_root.spec();
    spec.id = id;
    spec.parent = root.parent();
    spec.transform = root.transform();
    spec.properties.constraints = root.properties().constraints;
    spec.properties.locked = root.properties().locked;
    spec.kind = NodeKind::Frame;
    spec.local_bounds = *bounds;
    if (auto r = build_layer(b, instance.main, main_root, spec, true, std::nullopt); !r) return fail(r.error());
    if (auto r = build_children(b, instance.main, id, 0); !r) return fail(r.error());

    // Intern what the tables lack, then validate every layer.
    for (auto& [position, record] : b.records) {
        NodeSpec& s = b.specs[position];
        if (const auto* t = std::get_if<std::shared_ptr<const scene::TextValue>>(&record.value)) {
            auto text_id = tables.text_table().intern(*t);
            if (!text_id) return fail(text_id.error());
            s.kind = NodeKind::Text(*text_id);
        } else if (const auto* p = std::get_if<std::shared_ptr<const scene::PathValue>>(&record.value)) {
            auto path_id = tables.path_table().intern(*p);
            if (!path_id) return fail(path_id.error());
            s.kind = NodeKind::Path(*path_id);
        } else {
            auto& paints = tables.paint_table();
            const PaintId paint_id = paints.next_id();
            paints.insert(paint_id, std::get<std::shared_ptr<const scene::PaintRecord>>(record.value));
            s.properties.paint = paint_id;
        }
    }
    std::vector<Node> built;
    built.reserve(b.specs.size());
    for (const NodeSpec& s : b.specs) {
        auto node = Node::create(s);
        if (!node) return fail(node.error());
        built.push_back(*node);
    }
    Pending pending;
    if (b.layers != instance.layers) pending.layers = std::move(b.layers);
    const std::size_t position = *scene.position_of(id);
    const auto present =
        scene.nodes().subspan(position, std::min(subtree_count(scene, id), scene.node_count() - position));
    if (!std::ranges::equal(present, built)) pending.replacement = std::move(built);
    return pending;
}

// Installs the replaced subtrees in one splice, with the texts, paths and paints interned for them.
Result<void> install(Scene& scene, const std::map<NodeId, std::vector<Node>>& replacements, const Tables& tables) {
    auto done = tables.changed() ? scene.splice_subtrees(replacements, tables.result())
                                 : scene.splice_subtrees(replacements);
    if (!done) return fail(done.error());
    return {};
}

}  // namespace

std::map<NodeId, scene::LocalGeometry> resized(std::span<const scene::GeometryUpdate> updates) {
    std::vector<std::pair<NodeId, scene::LocalGeometry>> pairs;
    pairs.reserve(updates.size());
    for (const auto& u : updates) pairs.emplace_back(u.id, u.geometry());
    std::ranges::stable_sort(pairs, {}, &std::pair<NodeId, scene::LocalGeometry>::first);
    return {pairs.begin(), pairs.end()};
}

Result<bool> synchronize_scoped(Scene& scene, const library::Library* library, Components& components,
                                const TextFitter* fitter, std::set<NodeId>* scope) {
    const std::size_t mains = components.mains().size();
    const std::size_t limit =
        std::max<std::size_t>(min_sweeps, mains > (std::numeric_limits<std::size_t>::max() - 4) / 2
                                              ? std::numeric_limits<std::size_t>::max()
                                              : 2 * mains + 4);
    std::size_t installing_sweeps = 0;
    bool changed = false;
    bool scoped = scope != nullptr;
    std::set<NodeId> working;
    if (scoped) working = *scope;
    const auto publish = [&] {
        if (scope != nullptr) *scope = working;
    };

    for (;;) {
        const Sources sources(scene, library != nullptr ? &library->scene : nullptr);
        const auto refreshed = refresh_derived(scene, sources, components, scoped ? &working : nullptr);
        if (!refreshed.empty()) changed = true;
        if (scoped) working.insert(refreshed.begin(), refreshed.end());
        const ChangeStamp mark = scene.change_stamp();
        const auto index = components.index();

        std::set<NodeId> closure;
        bool closure_main = false;
        std::optional<std::set<NodeId>> candidates;
        if (scoped) {
            closure = closure_of(scene, working);
            closure_main = holds_main(components, closure);
            candidates = scoped_candidates(scene, sources, components, closure);
        }

        NodeId next_id = scene.next_id();
        Tables tables{scene, nullptr, nullptr, nullptr};
        std::map<NodeId, std::vector<Node>> replacements;
        std::map<NodeId, std::map<NodeId, NodeId>> maps;
        const auto visit = [&](NodeId id, const Instance& record) -> Result<void> {
            const Node* node = scene.find(id);
            if (node == nullptr) return {};
            if (scoped && !closure.contains(id) && !closure.contains(record.main)) {
                bool reached = false;
                if (closure_main) {
                    std::set<NodeId> ids;
                    add_bound_ids(properties::bound(components, *index, sources, record), ids);
                    reached = std::ranges::any_of(ids, [&](NodeId x) { return closure.contains(x); });
                }
                if (!reached) return {};
            }
            const Node* main_root = sources.find(record.main);
            if (main_root == nullptr || !components.is_main(record.main)) return {};
            if (node->kind() != NodeKind::Frame || main_root->kind() != NodeKind::Frame) return {};
            if (is_ancestor(scene, record.main, id)) return {};
            auto pending = mirror(scene, sources, components, *index, id, record, next_id, fitter, tables);
            if (!pending) return fail(pending.error());
            if (pending->replacement) replacements.emplace(id, std::move(*pending->replacement));
            if (pending->layers) maps.emplace(id, std::move(*pending->layers));
            return {};
        };
        Result<void> visited;
        if (candidates) {
            for (const NodeId id : *candidates) {
                if (const Instance* record = components.instance(id)) visited = visit(id, *record);
                if (!visited) break;
            }
        } else {
            for (const auto& [id, record] : components.instances()) {
                visited = visit(id, *record);
                if (!visited) break;
            }
        }
        if (!visited) {
            publish();
            return fail(visited.error());
        }

        // A replacement inside another replaced instance waits: the outer one carries its layers.
        std::set<NodeId> dropped;
        for (const auto& [id, nodes] : replacements) {
            const Node* node = scene.find(id);
            for (auto up = node->parent(); up;) {
                if (replacements.contains(*up)) {
                    dropped.insert(id);
                    break;
                }
                const Node* n = scene.find(*up);
                if (n == nullptr) break;
                up = n->parent();
            }
        }
        for (const NodeId id : dropped) {
            replacements.erase(id);
            maps.erase(id);
        }
        scene.raise_next_id(next_id);
        if (!replacements.empty()) {
            if (auto r = install(scene, replacements, tables); !r) {
                publish();
                return fail(r.error());
            }
        }
        for (auto& [id, layers] : maps) {
            if (Instance* record = components.instance_mut(id)) record->layers = std::move(layers);
        }

        const bool replaced = !replacements.empty() || !dropped.empty();
        if (replaced) {
            changed = true;
            if (scoped) {
                const auto since = scene.changed_since(mark);
                if (since) {
                    working = std::set<NodeId>(since->begin(), since->end());
                    for (const auto& [id, layers] : maps) working.insert(id);
                    working.insert(dropped.begin(), dropped.end());
                } else {
                    scoped = false;
                    working.clear();
                }
            }
        } else if (!maps.empty()) {
            changed = true;
            std::set<NodeId> updated;
            for (const auto& [id, layers] : maps) updated.insert(id);
            const Sources after(scene, library != nullptr ? &library->scene : nullptr);
            const auto derived = refresh_derived(scene, after, components, scoped ? &updated : nullptr);
            if (derived.empty()) {
                publish();
                return true;
            }
            if (scoped) {
                working = updated;
                working.insert(derived.begin(), derived.end());
            }
        } else {
            publish();
            return changed;
        }
        if (++installing_sweeps >= limit) {
            publish();
            return fail(ErrorKind::HierarchyCycle);
        }
    }
}

}  // namespace vorlin_scene::components::sync
