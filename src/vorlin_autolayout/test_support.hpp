// Test support for auto layout: node descriptions with flow settings, scenes built from them,
// boxes read back from an arrangement, a scripted baseline measurer and switch values for tests.
// Used by tests and benchmarks only.
#pragma once

#include <cmath>
#include <map>
#include <memory>
#include <numbers>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "vorlin_autolayout/order.hpp"
#include "vorlin_foundation/env.hpp"
#include "vorlin_foundation/error.hpp"
#include "vorlin_scene/scene.hpp"

namespace vorlin_autolayout::testing {

using vorlin_foundation::affine::Affine;
using vorlin_foundation::geometry::Rect;
using vorlin_layout::auto_layout::CrossAlign;
using vorlin_layout::auto_layout::FlowAlign;
using vorlin_layout::auto_layout::FlowDirection;
using vorlin_layout::auto_layout::FlowItem;
using vorlin_layout::auto_layout::FlowLayout;
using vorlin_layout::auto_layout::GridTrack;
using vorlin_layout::auto_layout::GridTracks;
using vorlin_layout::auto_layout::Inset;
using vorlin_layout::auto_layout::Sizing;
using vorlin_layout::auto_layout::TrackKind;
using vorlin_scene::node::Node;
using vorlin_scene::node::NodeId;
using vorlin_scene::node::NodeKind;
using vorlin_scene::node::NodeSpec;
using vorlin_scene::scene::Scene;

inline NodeSpec spec(NodeId id, std::optional<NodeId> parent, NodeKind kind, Rect bounds,
                     Affine transform = Affine::identity()) {
    NodeSpec s;
    s.id = id;
    s.parent = parent ? vorlin_scene::node::OptionalNodeId{*parent} : vorlin_scene::node::OptionalNodeId{};
    s.kind = kind;
    s.local_bounds = bounds;
    s.transform = transform;
    s.color = 0xFF808080u;
    return s;
}

// A frame with a flow.
inline NodeSpec flow_frame(NodeId id, std::optional<NodeId> parent, Rect bounds, FlowLayout flow,
                           Affine transform = Affine::identity()) {
    NodeSpec s = spec(id, parent, NodeKind::Frame, bounds, transform);
    s.properties.flow = flow;
    return s;
}

inline NodeSpec rect(NodeId id, NodeId parent, double width, double height, double x = 0, double y = 0) {
    return spec(id, parent, NodeKind::Rectangle, Rect{0, 0, width, height}, Affine::translate(x, y));
}

inline FlowLayout flow(FlowDirection direction = FlowDirection::Horizontal, float gap = 0.0f) {
    FlowLayout f;
    f.direction = direction;
    f.gap = gap;
    return f;
}

inline FlowLayout grid(std::vector<GridTrack> tracks, float gap = 0.0f) {
    FlowLayout f;
    auto made = GridTracks::create(tracks);
    if (!made) vorlin_foundation::fatal("test grid refused");
    f.grid = *made;
    f.gap = gap;
    return f;
}

// Insets in the order top, right, bottom, left; none leaves a side free.
inline Inset inset(std::optional<float> top, std::optional<float> right, std::optional<float> bottom,
                   std::optional<float> left) {
    Inset sides;
    sides.top = top;
    sides.right = right;
    sides.bottom = bottom;
    sides.left = left;
    return sides;
}

inline NodeSpec sized(NodeSpec s, Sizing width, Sizing height) {
    s.properties.flow_item.sizing = {width, height};
    return s;
}

inline Affine rotation_degrees(double degrees, double x = 0, double y = 0) {
    Affine r = Affine::rotate(degrees * std::numbers::pi / 180.0);
    r.tx = x;
    r.ty = y;
    return r;
}

inline Node made(const NodeSpec& s) {
    auto node = Node::create(s);
    if (!node) vorlin_foundation::fatal("test node refused: " + node.error().debug_string());
    return *node;
}

// The text every test text layer shows (`NodeKind::Text(text_id)`).
inline constexpr vorlin_scene::node::TextId text_id = 0;

// A scene of the nodes, with a text table holding one text under `text_id`.
inline Scene scene_of(const std::vector<NodeSpec>& specs) {
    std::vector<Node> nodes;
    nodes.reserve(specs.size());
    for (const auto& s : specs) nodes.push_back(made(s));
    vorlin_scene::text::TextValue text;
    text.content = "Text";
    auto texts = vorlin_scene::text::TextTable::from_pairs(
        {{text_id, std::make_shared<const vorlin_scene::text::TextValue>(std::move(text))}});
    if (!texts) vorlin_foundation::fatal("test text table refused");
    vorlin_scene::scene::SceneTables tables;
    tables.texts = std::make_shared<const vorlin_scene::text::TextTable>(std::move(*texts));
    auto scene = Scene::build(nodes, false, nullptr, tables, false);
    if (!scene) vorlin_foundation::fatal("test scene refused: " + scene.error().debug_string());
    return std::move(*scene);
}

// A node's box in its parent's space as the context holds it.
inline Rect box_of(const ArrangeContext& context, NodeId id) {
    const Node* node = context.current(id);
    if (node == nullptr) vorlin_foundation::fatal("test node missing");
    auto box = order::transformed_box(node->transform(), node->local_bounds());
    if (!box) vorlin_foundation::fatal("test box refused");
    return *box;
}

inline Rect box_in(const Scene& scene, NodeId id) {
    const Node* node = scene.find(id);
    if (node == nullptr) vorlin_foundation::fatal("test node missing");
    auto box = order::transformed_box(node->transform(), node->local_bounds());
    if (!box) vorlin_foundation::fatal("test box refused");
    return *box;
}

// Baselines from a table, counting the questions.
class ScriptedBaselines final : public order::Baselines {
public:
    std::map<NodeId, double> values;
    int asked = 0;

    std::optional<double> first(const Scene&, NodeId id) override {
        ++asked;
        auto it = values.find(id);
        if (it == values.end()) return std::nullopt;
        return it->second;
    }
};

// Runs `work` on a thread of its own, so that it starts with empty solver caches.
template <class F>
void on_fresh_thread(F&& work) {
    std::thread thread(std::forward<F>(work));
    thread.join();
}

// Switch values a test binary sees in place of the process environment. Install before the first
// switch is read (once-per-process switches keep their first answer).
struct SwitchValues {
    static std::map<std::string, std::string, std::less<>>& table() {
        static std::map<std::string, std::string, std::less<>> values;
        return values;
    }
    static std::optional<std::string> lookup(std::string_view name) {
        auto it = table().find(name);
        if (it == table().end()) return std::nullopt;
        return it->second;
    }
    static bool install(std::initializer_list<std::pair<const char*, const char*>> values) {
        for (const auto& [name, value] : values) table()[name] = value;
        vorlin_foundation::env::set_lookup(&SwitchValues::lookup);
        return true;
    }
};

}  // namespace vorlin_autolayout::testing
