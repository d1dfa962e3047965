// Test support for component code: scenes with texts, paths and paints from a few values.
// Used by tests only.
#pragma once

#include <string>
#include <vector>

#include "vorlin_scene/scene.hpp"
#include "vorlin_scene/scene_testing.hpp"

namespace vorlin_scene::components::testing {

using scene::testing::make_node;

inline vorlin_text::style::TextStyle text_style() {
    vorlin_text::style::TextStyle style;
    style.family = "Inter";
    return style;
}

inline scene::TextValue text_value(const std::string& content) {
    auto value = scene::TextValue::create(content, text_style(), {});
    if (!value) vorlin_foundation::fatal("test text refused");
    return *value;
}

// A two-point open path from (0, 0) to (x, y).
inline scene::PathValue line_path(double x, double y) {
    const vorlin_scene::path::PathPoint points[] = {{{0, 0}, {0, 0}, {0, 0}, false}, {{x, y}, {x, y}, {x, y}, false}};
    auto value = scene::PathValue::compound(points, false, {});
    if (!value) vorlin_foundation::fatal("test path refused");
    return *value;
}

// The texts, paths and paints a test scene names: text id i holds texts[i], path id i paths[i],
// paint id i paints[i].
struct Tables {
    std::vector<std::string> texts;
    std::vector<scene::PathValue> paths;
    std::vector<scene::PaintRecord> paints;
};

inline scene::SceneTables scene_tables(const Tables& t) {
    auto texts = std::make_shared<scene::TextTable>();
    for (const auto& c : t.texts)
        if (!texts->intern(text_value(c))) vorlin_foundation::fatal("test text refused");
    auto paths = std::make_shared<scene::PathTable>();
    for (const auto& p : t.paths)
        if (!paths->intern(p)) vorlin_foundation::fatal("test path refused");
    auto paints = std::make_shared<scene::PaintTable>();
    for (std::size_t i = 0; i < t.paints.size(); ++i) paints->insert(i, t.paints[i]);
    return {texts, paths, paints};
}

inline scene::Scene scene_of(const std::vector<scene::Node>& nodes, const Tables& t = {}) {
    auto built = scene::Scene::build(nodes, false, nullptr, scene_tables(t), false);
    if (!built) vorlin_foundation::fatal("test scene refused: " + built.error().debug_string());
    return std::move(*built);
}

}  // namespace vorlin_scene::components::testing
