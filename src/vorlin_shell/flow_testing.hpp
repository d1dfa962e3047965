// Test support for flow settling: pages with frames, auto-height texts, wrapping layers and story
// boxes, text steps that follow a simple rule instead of laying text out, and edits recorded as
// undo steps. Used by tests only.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "vorlin_scene/scene.hpp"
#include "vorlin_scene/text_table.hpp"
#include "vorlin_shell/model.hpp"

namespace vorlin_shell::model::flow_testing {

using vorlin_foundation::affine::Affine;
using vorlin_foundation::geometry::Rect;
using vorlin_scene::node::NodeId;
using vorlin_scene::node::NodeKind;
using vorlin_scene::node::NodeSpec;
using vorlin_scene::scene::Node;
using vorlin_scene::scene::Scene;

// Text 0 has an auto height, text 1 a fixed box.
inline constexpr vorlin_scene::node::TextId auto_text = 0;
inline constexpr vorlin_scene::node::TextId fixed_text = 1;
// Paint 1 makes text wrap around its layer; paint 100 + k continues the story of box k.
inline constexpr vorlin_scene::node::PaintId wrap_paint = 1;
inline constexpr vorlin_scene::node::PaintId continues_paint(NodeId box) { return 100 + box; }

inline NodeSpec spec(NodeId id, std::optional<NodeId> parent, NodeKind kind, Rect bounds, double x = 0,
                     double y = 0) {
    NodeSpec s;
    s.id = id;
    s.parent = parent ? vorlin_scene::node::OptionalNodeId{*parent} : vorlin_scene::node::OptionalNodeId{};
    s.kind = kind;
    s.local_bounds = bounds;
    s.transform = Affine::translate(x, y);
    s.color = 0xFF808080u;
    return s;
}

inline Node made(const NodeSpec& s) {
    auto n = Node::create(s);
    if (!n) vorlin_foundation::fatal("test node refused: " + n.error().debug_string());
    return *n;
}

inline NodeSpec with_paint(NodeSpec s, vorlin_scene::node::PaintId paint) {
    s.properties.paint = paint;
    return s;
}

// A page of the nodes, with both texts, the wrap record and a continuation record for each of
// `boxes`.
inline Scene page_of(const std::vector<NodeSpec>& specs, const std::vector<NodeId>& boxes = {}) {
    std::vector<Node> nodes;
    for (const auto& s : specs) nodes.push_back(made(s));
    vorlin_scene::text::TextValue grows;
    grows.content = "grows";
    grows.style.sizing = vorlin_text::style::TextSizing::AutoHeight;
    vorlin_scene::text::TextValue fixed;
    fixed.content = "fixed";
    fixed.style.sizing = vorlin_text::style::TextSizing::Fixed;
    auto texts = vorlin_scene::text::TextTable::from_pairs(
        {{auto_text, std::make_shared<const vorlin_scene::text::TextValue>(grows)},
         {fixed_text, std::make_shared<const vorlin_scene::text::TextValue>(fixed)}});
    if (!texts) vorlin_foundation::fatal("test text table refused");
    auto paints = std::make_shared<vorlin_scene::paints::PaintTable>();
    vorlin_scene::paints::PaintRecord wrap;
    wrap.wrap = vorlin_scene::paints::TextWrap{};
    paints->insert(wrap_paint, wrap);
    for (NodeId box : boxes) {
        vorlin_scene::paints::PaintRecord record;
        record.continues = box;
        paints->insert(continues_paint(box), record);
    }
    vorlin_scene::scene::SceneTables tables;
    tables.texts = std::make_shared<const vorlin_scene::text::TextTable>(std::move(*texts));
    tables.paints = paints;
    auto scene = Scene::build(nodes, false, nullptr, tables, false);
    if (!scene) vorlin_foundation::fatal("test page refused: " + scene.error().debug_string());
    return std::move(*scene);
}

inline double height_of(const Scene& scene, NodeId id) {
    const Node* n = scene.find(id);
    if (!n) vorlin_foundation::fatal("test node missing");
    return n->local_bounds().max_y - n->local_bounds().min_y;
}

inline Node with_height(const Node& n, double height) {
    NodeSpec s = n.spec();
    s.local_bounds.max_y = s.local_bounds.min_y + height;
    return made(s);
}

inline std::size_t wrapping_siblings(const Scene& scene, NodeId id) {
    const Node* n = scene.find(id);
    if (!n) return 0;
    const auto siblings = n->parent() ? scene.children(*n->parent()) : scene.roots();
    std::size_t count = 0;
    for (NodeId s : siblings) {
        const Node* sn = scene.find(s);
        if (sn && flow::is_wrapping(scene, *sn)) ++count;
    }
    return count;
}

// Text steps by rule: an auto-height text is 20 high plus 30 for each wrapping sibling (plus
// `drift` times the number of fits asked so far); a story box is as high as the box before it plus
// 10 for each wrapping sibling of its own.
class RuleText final : public flow::TextSteps {
public:
    double drift = 0.0;
    double jitter = 0.0;  // added to every fitted height
    std::optional<vorlin_foundation::Error> refit_error;
    std::optional<vorlin_foundation::Error> pour_error;
    int fits = 0;
    int refits = 0;
    int pours = 0;

    vorlin_autolayout::order::Baselines& baselines() override { return none_; }

    std::optional<Rect> fit_auto_height(const Scene& scene, NodeId id) override {
        ++fits;
        const Node* n = scene.find(id);
        if (!n) return std::nullopt;
        Rect r = n->local_bounds();
        r.max_y = r.min_y + height(scene, id) + jitter;
        return r;
    }

    vorlin_foundation::Result<bool> refit_auto_heights(Scene& scene,
                                                       const std::map<NodeId, double>& widths) override {
        ++refits;
        if (refit_error) return std::unexpected(*refit_error);
        std::vector<Node> changed;
        for (const auto& [id, width] : widths) {
            const Node* n = scene.find(id);
            if (!n || std::abs(height_of(scene, id) - height(scene, id)) <= flow::height_tolerance) continue;
            changed.push_back(with_height(*n, height(scene, id)));
        }
        if (changed.empty()) return false;
        return scene.apply_nodes(changed);
    }

    vorlin_foundation::Result<std::optional<bool>> pour(Scene& scene, NodeId box, NodeId next) override {
        ++pours;
        if (pour_error) return std::unexpected(*pour_error);
        const Node* b = scene.find(box);
        const Node* n = scene.find(next);
        if (!b || !n) return std::optional<bool>();
        const double wanted = height_of(scene, box) + 10.0 * static_cast<double>(wrapping_siblings(scene, next));
        if (height_of(scene, next) == wanted) return std::optional<bool>(false);
        const Node updated = with_height(*n, wanted);
        auto applied = scene.apply_nodes(std::span<const Node>(&updated, 1));
        if (!applied) return std::unexpected(applied.error());
        return std::optional<bool>(*applied);
    }

private:
    double height(const Scene& scene, NodeId id) const {
        return 20.0 + 30.0 * static_cast<double>(wrapping_siblings(scene, id)) + drift * fits;
    }

    vorlin_autolayout::order::NoBaselines none_;
};

inline Services with_text(std::shared_ptr<RuleText> text) {
    Services s = inert_services();
    s.text_steps = [text](Model&) -> std::shared_ptr<flow::TextSteps> { return text; };
    return s;
}

// Runs `change` on the scene as one undo step and refreshes the model as every edit does.
template <class F>
void edit(Model& m, F change) {
    const auto mark = m.scene.snapshot();
    const auto selection = m.editor.selection();
    change(m.scene);
    m.editor.record_structure(m.scene, mark, selection, m.editor.scope());
    m.scene_changed();
}

}  // namespace vorlin_shell::model::flow_testing
