// Remapping an instance's per-layer data onto another component, and the label matching under it.
#include <functional>
#include <random>

#include <gtest/gtest.h>

#include "vorlin_foundation/test_seed.hpp"
#include "vorlin_scene/components/component_testing.hpp"
#include "vorlin_scene/components/matching.hpp"
#include "vorlin_scene/components/ops.hpp"

namespace vorlin_scene::components {
namespace {

using matching::MatchTree;
using scene::NodeKind;
using scene::Rect;
using scene::Scene;
using testing::make_node;

// A layer given as (id, parent, kind, name); an empty name leaves the layer unnamed.
struct Layer {
    NodeId id;
    std::optional<NodeId> parent;
    NodeKind kind;
    std::string name;
};

Override colored(std::uint32_t color) {
    Override o;
    o.color = color;
    return o;
}

TEST(Remapping, DataMovesToTheMatchingLayers) {
    // Each case: the old main 10 with instance 20, the new main 40; the instance's layer map pairs
    // old main layer 1x with instance layer 2x.
    const struct {
        const char* name;
        std::vector<Layer> old_main;   // below 10
        std::vector<Layer> new_main;   // below 40
        std::map<NodeId, Override> overrides;
        std::map<NodeId, NodeId> swaps;
        bool new_main_present;
        std::map<NodeId, NodeId> layers;        // expected layer map, root entry included
        std::map<NodeId, Override> moved;       // expected overrides
        std::map<NodeId, NodeId> moved_swaps;   // expected swaps
    } cases[] = {
        {"Icon and Label",
         {{11, 10, NodeKind::Rectangle, "Icon"}, {12, 10, NodeKind::Rectangle, "Label"}},
         {{41, 40, NodeKind::Rectangle, "Icon"}, {42, 40, NodeKind::Rectangle, "Label"}},
         {{12, colored(1)}},
         {},
         true,
         {{10, 20}, {41, 21}, {42, 22}},
         {{42, colored(1)}},
         {}},
        {"three Items into two",
         {{11, 10, NodeKind::Rectangle, "Item"}, {12, 10, NodeKind::Rectangle, "Item"}, {13, 10, NodeKind::Rectangle, "Item"}},
         {{41, 40, NodeKind::Rectangle, "Item"}, {42, 40, NodeKind::Rectangle, "Item"}},
         {{11, colored(1)}, {12, colored(2)}, {13, colored(3)}},
         {},
         true,
         {{10, 20}, {41, 21}, {42, 22}},
         {{41, colored(1)}, {42, colored(2)}},
         {}},
        {"an unnamed rectangle matches a rectangle, not an ellipse",
         {{11, 10, NodeKind::Rectangle, ""}},
         {{41, 40, NodeKind::Ellipse, ""}, {42, 40, NodeKind::Rectangle, ""}},
         {{11, colored(1)}},
         {},
         true,
         {{10, 20}, {42, 21}},
         {{42, colored(1)}},
         {}},
        {"a layer whose parent has no counterpart falls back to the first like-labelled layer",
         {{11, 10, NodeKind::Frame, "Box"}, {12, 11, NodeKind::Rectangle, "Dot"}},
         {{41, 40, NodeKind::Frame, "Other"}, {42, 41, NodeKind::Rectangle, "Dot"}},
         {{12, colored(1)}},
         {},
         true,
         {{10, 20}, {42, 22}},
         {{42, colored(1)}},
         {}},
        {"a swap onto the layer it is keyed by is dropped, others move",
         {{11, 10, NodeKind::Frame, "Slot"}, {12, 10, NodeKind::Frame, "Other"}},
         {{41, 40, NodeKind::Frame, "Slot"}, {42, 40, NodeKind::Frame, "Other"}},
         {},
         {{11, 41}, {12, 77}},
         true,
         {{10, 20}, {41, 21}, {42, 22}},
         {},
         {{42, 77}}},
        {"a main the sources lack drops everything",
         {{11, 10, NodeKind::Rectangle, "Icon"}},
         {},
         {{11, colored(1)}},
         {{11, 77}},
         false,
         {{10, 20}},
         {},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<scene::Node> nodes{make_node(10, std::nullopt, NodeKind::Frame, Rect{0, 0, 10, 10}),
                                       make_node(20, std::nullopt, NodeKind::Frame, Rect{0, 0, 10, 10})};
        std::map<NodeId, std::string> names;
        Instance instance = Instance::create(10, 20);
        for (const Layer& l : c.old_main) {
            nodes.push_back(make_node(l.id, l.parent, l.kind, Rect{0, 0, 1, 1}));
            // The instance's mirror of 1x is 2x, named differently: its main layer's label counts.
            nodes.push_back(make_node(l.id + 10, *l.parent + 10, l.kind, Rect{0, 0, 1, 1}));
            if (!l.name.empty()) names[l.id] = l.name;
            names[l.id + 10] = "renamed";
            instance.layers[l.id] = l.id + 10;
        }
        if (c.new_main_present) {
            nodes.push_back(make_node(40, std::nullopt, NodeKind::Frame, Rect{0, 0, 10, 10}));
            for (const Layer& l : c.new_main) {
                nodes.push_back(make_node(l.id, l.parent, l.kind, Rect{0, 0, 1, 1}));
                if (!l.name.empty()) names[l.id] = l.name;
            }
        }
        instance.overrides = c.overrides;
        instance.swaps = c.swaps;
        const Scene scene = testing::scene_of(nodes);
        const sources::NameLookup lookup = [&](NodeId id) -> std::optional<std::string> {
            const auto it = names.find(id);
            if (it == names.end()) return std::nullopt;
            return it->second;
        };
        const Sources sources(scene, nullptr, &lookup);
        ops::remap_node(sources, instance, 20, 40);
        EXPECT_EQ(instance.layers, c.layers);
        EXPECT_EQ(instance.overrides, c.moved);
        EXPECT_EQ(instance.swaps, c.moved_swaps);
    }
}

TEST(Remapping, NestedValuesMoveWithTheirLayer) {
    const Scene scene = testing::scene_of({make_node(10, std::nullopt, NodeKind::Frame, Rect{0, 0, 10, 10}),
                                           make_node(11, 10, NodeKind::Frame, Rect{0, 0, 1, 1}),
                                           make_node(20, std::nullopt, NodeKind::Frame, Rect{0, 0, 10, 10}),
                                           make_node(21, 20, NodeKind::Frame, Rect{0, 0, 1, 1}),
                                           make_node(40, std::nullopt, NodeKind::Frame, Rect{0, 0, 10, 10}),
                                           make_node(41, 40, NodeKind::Rectangle, Rect{0, 0, 1, 1}),
                                           make_node(42, 40, NodeKind::Frame, Rect{0, 0, 1, 1})});
    Instance instance = Instance::create(10, 20);
    instance.layers[11] = 21;
    instance.nested_values[11][3] = PropertyValue::boolean(false);
    const Sources sources(scene);
    ops::remap_node(sources, instance, 20, 40);
    EXPECT_EQ(instance.layers, (std::map<NodeId, NodeId>{{10, 20}, {42, 21}}));
    EXPECT_EQ(instance.nested_values, (std::map<NodeId, PropertyValues>{{42, {{3, PropertyValue::boolean(false)}}}}));
}

// The matching as written: parent counterparts recomputed for every layer.
std::optional<NodeId> plain_match(const MatchTree& a, const MatchTree& b, NodeId x, const std::set<NodeId>* given,
                                  int depth) {
    const auto label = [](const MatchTree& t, NodeId id) {
        const auto it = t.labels.find(id);
        return it == t.labels.end() ? std::string() : it->second;
    };
    if (depth > 256) return std::nullopt;
    const std::string name = label(a, x);
    const auto up = a.parent.find(x);
    if (up == a.parent.end()) return std::nullopt;
    const std::optional<NodeId> cp = up->second == a.root ? std::optional<NodeId>(b.root)
                                                           : plain_match(a, b, up->second, nullptr, depth + 1);
    if (cp) {
        const auto kids = b.children.find(*cp);
        if (kids != b.children.end() && !kids->second.empty()) {
            std::vector<NodeId> candidates;
            for (const NodeId k : kids->second)
                if (label(b, k) == name) candidates.push_back(k);
            std::size_t rank = 0;
            for (const NodeId s : a.children.at(up->second)) {
                if (s == x) break;
                if (label(a, s) == name) ++rank;
            }
            if (rank >= candidates.size()) return std::nullopt;
            if (given != nullptr && given->contains(candidates[rank])) return std::nullopt;
            return candidates[rank];
        }
    }
    for (const NodeId y : b.order)
        if (label(b, y) == name && (given == nullptr || !given->contains(y))) return y;
    return std::nullopt;
}

std::map<NodeId, NodeId> plain_match_layers(const MatchTree& a, const MatchTree& b, const std::set<NodeId>& layers) {
    std::map<NodeId, NodeId> out;
    std::set<NodeId> given;
    for (const NodeId x : a.order) {
        if (!layers.contains(x)) continue;
        if (const auto y = plain_match(a, b, x, &given, 0)) {
            given.insert(*y);
            out.emplace(x, *y);
        }
    }
    return out;
}

// A random tree below `root` with ids from `first`: layers hang under a random earlier layer or,
// for deep trees, mostly under the one before, so chains pass 256 levels.
MatchTree random_tree(std::mt19937_64& rng, NodeId root, NodeId first, std::size_t count, bool deep) {
    std::map<NodeId, std::vector<NodeId>> children;
    std::map<NodeId, std::string> labels;
    const char* words[] = {"A", "B", "C", ""};
    std::vector<NodeId> ids{root};
    for (std::size_t i = 0; i < count; ++i) {
        const NodeId id = first + i;
        const bool chain = deep && std::uniform_int_distribution<int>(0, 9)(rng) < 9;
        const NodeId parent = chain ? ids.back() : ids[std::uniform_int_distribution<std::size_t>(0, ids.size() - 1)(rng)];
        children[parent].push_back(id);
        labels[id] = words[std::uniform_int_distribution<int>(0, 3)(rng)];
        ids.push_back(id);
    }
    return matching::tree_of(
        root,
        [&](NodeId id) -> std::span<const NodeId> {
            const auto it = children.find(id);
            return it == children.end() ? std::span<const NodeId>() : std::span<const NodeId>(it->second);
        },
        [&](NodeId id) { return labels.at(id); });
}

TEST(Matching, MemoisedAndPlainAgreeOnRandomTrees) {
    for (const auto& s : vorlin_foundation::test_seed::seeds({1, 2, 3, 4, 5, 6, 7, 8})) {
        vorlin_foundation::test_seed::Trace trace(s);
        const std::uint64_t seed = s.value;
        std::mt19937_64 rng(seed);
        const bool deep = seed % 2 == 0;
        const MatchTree a = random_tree(rng, 1, 100, deep ? 700 : 300, deep);
        const MatchTree b = random_tree(rng, 2, 5000, deep ? 650 : 300, deep && seed % 4 == 0);
        std::set<NodeId> some;
        for (const NodeId x : a.order)
            if (std::uniform_int_distribution<int>(0, 2)(rng) != 0) some.insert(x);
        const std::set<NodeId> all(a.order.begin(), a.order.end());
        const auto pairs = matching::match_layers(a, b, all);
        EXPECT_FALSE(pairs.empty());
        EXPECT_EQ(pairs, plain_match_layers(a, b, all));
        EXPECT_EQ(matching::match_layers(a, b, some), plain_match_layers(a, b, some));
        for (const NodeId x : a.order) {
            const int depth = std::uniform_int_distribution<int>(0, 300)(rng);
            ASSERT_EQ(matching::match_layer(a, b, x, &some, depth), plain_match(a, b, x, &some, depth)) << x;
            if (x > 140) break;  // one-off lookups rebuild their tables; a sample is enough
        }
    }
}

TEST(Matching, AnAncestorPastTheDepthLimitFallsBack) {
    // A chain of 300 frames labelled "F" with a "Dot" at the bottom in both trees, B's chain under
    // an extra "Top" frame so that only the fallback can find the deep layers.
    std::map<NodeId, std::vector<NodeId>> children;
    std::map<NodeId, std::string> labels;
    NodeId parent = 1;
    for (NodeId i = 0; i < 300; ++i) {
        children[parent].push_back(100 + i);
        labels[100 + i] = "F";
        parent = 100 + i;
    }
    const auto tree = [&](NodeId root) {
        return matching::tree_of(
            root,
            [&](NodeId id) -> std::span<const NodeId> {
                const auto it = children.find(id);
                return it == children.end() ? std::span<const NodeId>() : std::span<const NodeId>(it->second);
            },
            [&](NodeId id) { return labels.at(id); });
    };
    const MatchTree a = tree(1);
    MatchTree b = a;
    b.root = 2;
    b.children[2] = b.children[1];
    b.children.erase(1);
    b.parent[100] = 2;
    // Layers within 256 levels match themselves; the deeper ones climb past the limit, fall back
    // to the first "F" (100) that is still free, and their children follow from there.
    const auto pairs = matching::match_layers(a, b, std::set<NodeId>(a.order.begin(), a.order.end()));
    EXPECT_EQ(pairs, plain_match_layers(a, b, std::set<NodeId>(a.order.begin(), a.order.end())));
    for (NodeId i = 0; i < 257; ++i) EXPECT_EQ(pairs.at(100 + i), 100 + i) << i;
    EXPECT_EQ(matching::match_layer(a, b, 399, nullptr, 0), plain_match(a, b, 399, nullptr, 0));
}

}  // namespace
}  // namespace vorlin_scene::components
