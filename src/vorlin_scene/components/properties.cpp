// Bound fields, effects and derived swaps of instances; match trees, variant pairing, retext.
#include "vorlin_scene/components/properties.hpp"

#include <algorithm>
#include <set>
#include <unordered_set>

#include "vorlin_foundation/error.hpp"
#include "vorlin_foundation/utf8.hpp"
#include "vorlin_scene/components/ops_error.hpp"
#include "vorlin_scene/components/queries.hpp"

namespace vorlin_scene::components::properties {

namespace {

constexpr int max_bound_depth = 1024;
constexpr std::size_t max_bound_layers = 2'000'000;
constexpr std::size_t max_match_layers = 2'000'001;

const PropertyDefinition* definition_with(const Definitions& list, PropertyId id) {
    for (const PropertyDefinition& d : list)
        if (d.id == id) return &d;
    return nullptr;
}

// Collects the bindings of component `x`: own mode (`nested` none) or nested mode for the nested
// instance layer `*nested`.
void collect(const Components& components, const Sources& sources, const Instance& instance, NodeId x,
             std::optional<NodeId> nested, BoundFields& out) {
    const Definitions& defs = definitions_of(components, sources, x);
    if (defs.empty()) return;
    const std::map<NodeId, NodeId>* view = nullptr;
    if (nested) {
        if (const auto v = out.views.find(*nested); v != out.views.end()) view = &v->second;
    }
    const auto walk = subtree(sources, x);
    for (std::size_t i = 1; i < walk.size(); ++i) {
        const NodeId y = walk[i];
        const Binding* binding = components.binding(y);
        if (binding == nullptr) continue;
        NodeId key = y;
        if (view != nullptr) {
            const auto image = view->find(y);
            if (image == view->end()) continue;
            key = image->second;
        }
        const auto make_bound = [&](PropertyId p, int kind) {
            return nested ? Bound{Bound::Source::Nested, *nested, p, kind} : Bound{Bound::Source::Own, 0, p, kind};
        };
        for (const auto& [q, p] : binding->exposed) {
            if (const PropertyDefinition* d = definition_with(defs, p))
                out.exposed[key].try_emplace(q, make_bound(p, static_cast<int>(d->kind())));
        }
        for (int k = 0; k < 3; ++k) {
            const auto p = binding->field(k);
            if (!p) continue;
            const PropertyDefinition* d = definition_with(defs, *p);
            if (d == nullptr || static_cast<int>(d->kind()) != k) continue;
            Bound b = make_bound(*p, k);
            if (nested) {
                if (const auto e = out.exposed.find(*nested); e != out.exposed.end()) {
                    if (const auto f = e->second.find(*p); f != e->second.end() && f->second.kind == k) b = f->second;
                }
            }
            out.fields.try_emplace({key, k}, b);
            if (k != 2) continue;
            const PropertyValue* value = b.value(instance);
            const auto component = value != nullptr ? value->as_swap() : std::nullopt;
            if (component && sources.holder(*component) != nullptr && components.is_main(*component))
                out.swaps.try_emplace(key, *component);
        }
    }
}

// The set both layers sit in as variants, when they share one.
std::optional<NodeId> common_set(const Components& components, const Sources& sources, NodeId a, NodeId b) {
    const scene::Node* na = sources.find(a);
    const scene::Node* nb = sources.find(b);
    if (na == nullptr || nb == nullptr || !na->parent() || na->parent() != nb->parent()) return std::nullopt;
    if (!components.is_set(*na->parent())) return std::nullopt;
    return *na->parent();
}

}  // namespace

const PropertyValue* Bound::value(const Instance& instance) const {
    if (source == Source::Own) {
        const auto it = instance.values.find(property);
        return it == instance.values.end() ? nullptr : &it->second;
    }
    const auto nested = instance.nested_values.find(layer);
    if (nested == instance.nested_values.end()) return nullptr;
    const auto it = nested->second.find(property);
    return it == nested->second.end() ? nullptr : &it->second;
}

NodeId property_holder(const Components& components, const Sources& sources, NodeId layer) {
    if (const scene::Node* node = sources.find(layer); node != nullptr && node->parent()) {
        if (components.is_set(*node->parent())) return *node->parent();
    }
    return layer;
}

const Definitions& definitions_of(const Components& components, const Sources& sources, NodeId main) {
    return components.definitions(property_holder(components, sources, main));
}

BoundFields bound(const Components& components, const ComponentIndex& index, const Sources& sources,
                  const Instance& instance) {
    BoundFields out;
    out.swaps = instance.swaps;
    const NodeId m = instance.main;
    if (sources.holder(m) == nullptr) return out;
    collect(components, sources, instance, m, std::nullopt, out);
    std::vector<std::pair<NodeId, int>> stack;
    const auto push_children = [&](NodeId parent, int depth) {
        const auto children = sources.children(parent);
        for (auto it = children.rbegin(); it != children.rend(); ++it) stack.emplace_back(*it, depth);
    };
    push_children(m, 0);
    std::size_t processed = 0;
    while (!stack.empty()) {
        const auto [layer, depth] = stack.back();
        stack.pop_back();
        if (depth > max_bound_depth || processed >= max_bound_layers) break;
        std::optional<NodeId> shown;
        const auto swap = out.swaps.find(layer);
        const bool swapped = swap != out.swaps.end();
        if (swapped)
            shown = swap->second;
        else
            shown = source_layer(components, index, layer, 0);
        if (shown && sources.holder(*shown) != nullptr) {
            out.shown[layer] = *shown;
            const Instance* nested = components.instance(layer);
            if (swapped && nested != nullptr && !nested->swaps.empty() &&
                common_set(components, sources, nested->main, *shown)) {
                // A variant switch carries the nested instance's inner swaps over to the
                // matching layers of the new variant.
                std::set<NodeId> swapped_layers;
                for (const auto& [k, v] : nested->swaps) swapped_layers.insert(k);
                const auto pairs = matching::pair_variant_layers(match_tree(sources, nested->main),
                                                                 match_tree(sources, *shown), swapped_layers);
                for (const auto& [k, c] : pairs) out.swaps.try_emplace(c, nested->swaps.at(k));
            }
            if (!swapped) {
                if (auto view = correspondence_at(components, index, sources, layer, 0))
                    out.views[layer] = std::move(view->layers);
            }
            collect(components, sources, instance, *shown, layer, out);
        }
        push_children(swapped ? shown.value_or(0) : layer, depth + 1);
        ++processed;
    }
    return out;
}

std::map<NodeId, LayerEffect> effects(const BoundFields& fields, const Instance& instance) {
    std::map<NodeId, LayerEffect> out;
    for (const auto& [key, b] : fields.fields) {
        const PropertyValue* value = b.value(instance);
        if (value == nullptr) continue;
        if (key.second == 0) {
            if (const std::string* text = value->as_text()) out[key.first].text = *text;
        } else if (key.second == 1) {
            if (const bool* visible = value->as_boolean()) out[key.first].hidden = !*visible;
        }
    }
    return out;
}

std::map<NodeId, NodeId> derived_for(const Components& components, const ComponentIndex& index,
                                     const Sources& sources, const Instance& instance) {
    std::map<NodeId, NodeId> out;
    if (instance.values.empty() && instance.nested_values.empty()) {
        const bool nested_swaps = std::ranges::any_of(instance.swaps, [&](const auto& entry) {
            const Instance* nested = components.instance(entry.first);
            return nested != nullptr && !nested->swaps.empty();
        });
        if (!nested_swaps) return out;
    }
    const BoundFields fields = bound(components, index, sources, instance);
    for (const auto& [k, v] : fields.swaps) {
        const auto own = instance.swaps.find(k);
        if (own == instance.swaps.end() || own->second != v) out.emplace(k, v);
    }
    return out;
}

MatchTree match_tree(const Sources& sources, NodeId root) {
    MatchTree tree;
    tree.root = root;
    std::unordered_set<NodeId> visited;
    std::vector<NodeId> stack{root};
    while (!stack.empty()) {
        const NodeId layer = stack.back();
        stack.pop_back();
        if (!visited.insert(layer).second) continue;
        if (layer != root) {
            if (tree.order.size() >= max_match_layers) continue;
            tree.order.push_back(layer);
        }
        tree.labels[layer] = sources.label(layer);
        const auto children = sources.children(layer);
        tree.children[layer].assign(children.begin(), children.end());
        for (const NodeId c : children) tree.parent[c] = layer;
        for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(*it);
    }
    return tree;
}

vorlin_text::error::TextResult<TextValue> retext(const TextValue& text, std::string_view content) {
    const std::string_view old = text.content;
    std::size_t p = 0;
    while (p < old.size() && p < content.size() && old[p] == content[p]) ++p;
    while (p > 0 && !(vorlin_foundation::utf8::is_boundary(old, p) && vorlin_foundation::utf8::is_boundary(content, p))) --p;
    std::size_t s = 0;
    while (s < old.size() - p && s < content.size() - p && old[old.size() - 1 - s] == content[content.size() - 1 - s])
        ++s;
    while (s > 0 && !(vorlin_foundation::utf8::is_boundary(old, old.size() - s) && vorlin_foundation::utf8::is_boundary(content, content.size() - s))) --s;
    return text.splice(p, old.size() - s, content.substr(p, content.size() - p - s));
}

std::string variant_value(const MainMap& mains, NodeId variant, const std::string& property) {
    const auto it = mains.find(variant);
    if (it == mains.end()) vorlin_foundation::fatal("a variant is a main component");
    const auto value = it->second.values.find(property);
    return value == it->second.values.end() ? std::string() : value->second;
}

std::optional<std::string> property_name(std::string_view text) {
    auto name = ops::clean_name(text);
    if (!name) return std::nullopt;
    return std::move(*name);
}

}  // namespace vorlin_scene::components::properties

namespace vorlin_scene::components::matching {

namespace {

constexpr std::size_t max_pair_levels = 256;

}  // namespace

std::map<NodeId, NodeId> pair_variant_layers(const MatchTree& a, const MatchTree& b, const std::set<NodeId>& layers) {
    const auto label_of = [](const MatchTree& t, NodeId id) -> const std::string* {
        const auto it = t.labels.find(id);
        return it == t.labels.end() ? nullptr : &it->second;
    };
    const auto counterpart = [&](NodeId layer) -> std::optional<NodeId> {
        // The chain from the layer up to a's root, at most 256 parent levels.
        std::vector<NodeId> chain{layer};
        while (chain.back() != a.root) {
            if (chain.size() > max_pair_levels) return std::nullopt;
            const auto up = a.parent.find(chain.back());
            if (up == a.parent.end()) return std::nullopt;
            chain.push_back(up->second);
        }
        NodeId here = b.root;
        for (std::size_t i = chain.size() - 1; i-- > 0;) {
            const NodeId child = chain[i];
            const NodeId parent = chain[i + 1];
            const std::string* label = label_of(a, child);
            const auto siblings = a.children.find(parent);
            const auto targets = b.children.find(here);
            if (label == nullptr || siblings == a.children.end() || targets == b.children.end()) return std::nullopt;
            std::size_t rank = 0;
            for (const NodeId s : siblings->second) {
                if (s == child) break;
                if (const std::string* l = label_of(a, s); l != nullptr && *l == *label) ++rank;
            }
            std::optional<NodeId> found;
            for (const NodeId t : targets->second) {
                const std::string* l = label_of(b, t);
                if (l == nullptr || *l != *label) continue;
                if (rank == 0) {
                    found = t;
                    break;
                }
                --rank;
            }
            if (!found) return std::nullopt;
            here = *found;
        }
        return here;
    };
    std::map<NodeId, NodeId> out;
    std::set<NodeId> taken;
    for (const NodeId layer : layers) {
        const auto c = counterpart(layer);
        if (!c || !taken.insert(*c).second) continue;
        out.emplace(layer, *c);
    }
    return out;
}

}  // namespace vorlin_scene::components::matching

namespace vorlin_scene::components {

std::optional<PropertyValue> Components::field_value(const Sources& sources, NodeId layer, int kind) const {
    const scene::Scene* holder = sources.holder(layer);
    if (holder == nullptr) return std::nullopt;
    switch (kind) {
    case 0:
        if (const auto text = holder->node_text(layer)) return PropertyValue::text(text->content);
        return std::nullopt;
    case 1:
        return PropertyValue::boolean(!holder->find(layer)->properties().hidden);
    case 2:
        if (const auto shown = source_layer(*this, *index(), layer, 0)) return PropertyValue::swap(*shown);
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

}  // namespace vorlin_scene::components
