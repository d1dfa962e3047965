// Test support for the model's texts: pages holding text layers with their text and paint tables,
// text values, and a model with the test shaper installed. Used by tests and benchmarks only.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "vorlin_scene/scene_testing.hpp"
#include "vorlin_shell/model.hpp"
#include "vorlin_shell/model_testing.hpp"
#include "vorlin_text/layout/test_shaper.hpp"

namespace vorlin_shell::model::text::testing {

using vorlin_foundation::affine::Affine;
using vorlin_scene::node::NodeKind;
using vorlin_scene::node::NodeProperties;
using vorlin_scene::paints::PaintRecord;
using vorlin_scene::paints::PaintTable;
using vorlin_scene::scene::testing::make_node;
using vorlin_shell::model::testing::rect;
using vorlin_text::layout::testing::TestShaper;
using vorlin_text::style::TextStyle;

inline TextValue value(std::string content, TextSizing sizing = TextSizing::AutoWidth, double size = 10.0) {
    TextStyle style;
    style.family = "Sans";
    style.size = size;
    style.sizing = sizing;
    auto v = TextValue::create(std::move(content), style, {});
    if (!v) vorlin_foundation::fatal("test text refused");
    return std::move(*v);
}

// A page under construction: nodes with their texts and paint records.
struct Page {
    std::vector<Node> nodes;
    std::vector<std::pair<TextId, SharedValue>> texts;
    std::shared_ptr<PaintTable> paints = std::make_shared<PaintTable>();

    NodeId text(NodeId id, std::optional<NodeId> parent, TextValue v, Rect bounds, Affine transform = Affine::identity(),
                NodeProperties properties = {}) {
        const TextId text_id = texts.size();
        texts.emplace_back(text_id, std::make_shared<const TextValue>(std::move(v)));
        nodes.push_back(make_node(id, parent, NodeKind::Text(text_id), bounds, transform, properties));
        return id;
    }
    NodeId shape(NodeId id, std::optional<NodeId> parent, NodeKind kind, Rect bounds,
                 Affine transform = Affine::identity(), NodeProperties properties = {}) {
        nodes.push_back(make_node(id, parent, kind, bounds, transform, properties));
        return id;
    }
    // Properties naming a new paint record.
    NodeProperties painted(PaintRecord record, NodeProperties properties = {}) {
        const vorlin_scene::node::PaintId id = paints->size() + 1;
        paints->insert(id, std::move(record));
        properties.paint = id;
        return properties;
    }
    Scene build() const {
        auto table = vorlin_scene::text::TextTable::from_pairs(texts);
        if (!table) vorlin_foundation::fatal("test text table refused");
        auto scene = Scene::build(nodes, false, nullptr,
                                  vorlin_scene::scene::SceneTables{std::make_shared<const vorlin_scene::text::TextTable>(
                                                                       std::move(*table)),
                                                                   nullptr, paints},
                                  false);
        if (!scene) vorlin_foundation::fatal("test page refused: " + scene.error().to_string());
        return std::move(*scene);
    }
};

inline PaintRecord wrapping(float offset = 0.0f, vorlin_scene::paints::WrapAround around = vorlin_scene::paints::WrapAround::Box) {
    PaintRecord record;
    record.wrap = vorlin_scene::paints::TextWrap{offset, vorlin_scene::paints::WrapSide::Auto, around};
    return record;
}

inline PaintRecord continuing(NodeId previous) {
    PaintRecord record;
    record.continues = previous;
    return record;
}

// A model of the page with the test shaper installed (unless `shaper` is null).
inline Model text_model(const Page& page, std::shared_ptr<TestShaper> shaper = std::make_shared<TestShaper>(),
                        Services services = inert_services()) {
    Model m = vorlin_shell::model::testing::model(page.build(), std::move(services));
    if (shaper) m.set_text_services(TextServices{"Sans", shaper, nullptr});
    return m;
}

}  // namespace vorlin_shell::model::text::testing
