// Test support for the model: a small page, a camera over it and a model of it. Used by tests only.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "vorlin_editing/editor_testing.hpp"
#include "vorlin_foundation/env.hpp"
#include "vorlin_shell/model.hpp"
#include "vorlin_shell/switches.hpp"
#include "vorlin_variables/error.hpp"

namespace vorlin_shell::model::testing {

using vorlin_editing::editor::EditorAccess;
using vorlin_scene::scene::testing::make_node;

inline vorlin_foundation::geometry::Rect rect(double x0, double y0, double x1, double y1) {
    auto r = vorlin_foundation::geometry::Rect::from_origin_size(x0, y0, x1 - x0, y1 - y0);
    if (!r) vorlin_foundation::fatal("test rectangle refused");
    return *r;
}

// Rectangles 1 to `count`, each 10 by 10, on a grid of 1,000 columns 20 apart: the large flat
// page of the benchmarks.
inline std::vector<Node> grid_page(NodeId count) {
    std::vector<Node> nodes;
    nodes.reserve(count);
    for (NodeId i = 0; i < count; ++i) {
        const double x = static_cast<double>(i % 1000) * 20.0;
        const double y = static_cast<double>(i / 1000) * 20.0;
        nodes.push_back(make_node(1 + i, std::nullopt, NodeKind::Rectangle, rect(x, y, x + 10, y + 10)));
    }
    return nodes;
}

// A page of rectangles `first` to `first + count - 1`, each 10 by 10 at the origin.
inline Scene rectangles(NodeId first, NodeId count) {
    std::vector<Node> nodes;
    for (NodeId i = 0; i < count; ++i) {
        nodes.push_back(make_node(first + i, std::nullopt, NodeKind::Rectangle, rect(0, 0, 10, 10)));
    }
    auto scene = Scene::from_nodes(nodes);
    if (!scene) vorlin_foundation::fatal("test page refused");
    return std::move(*scene);
}

// Rectangles 1, 2, 3 side by side (each 100 by 100, 200 apart), then any extra nodes.
inline Scene page(std::vector<Node> extra = {}) {
    std::vector<Node> nodes = {make_node(1, std::nullopt, NodeKind::Rectangle, rect(0, 0, 100, 100)),
                               make_node(2, std::nullopt, NodeKind::Rectangle, rect(200, 0, 300, 100)),
                               make_node(3, std::nullopt, NodeKind::Rectangle, rect(400, 0, 500, 100))};
    for (auto& n : extra) nodes.push_back(n);
    auto scene = Scene::from_nodes(nodes);
    if (!scene) vorlin_foundation::fatal("test page refused");
    return std::move(*scene);
}

inline Camera view(double cx = 250, double cy = 50, double zoom = 1) {
    auto c = Camera::create(cx, cy, zoom, 1000, 600);
    if (!c) vorlin_foundation::fatal("test camera refused");
    return *c;
}

inline Model model(Scene scene = page(), Services services = inert_services()) {
    ModelSettings settings;
    settings.services = std::move(services);
    auto m = Model::create(std::move(scene), view(), std::move(settings));
    if (!m) vorlin_foundation::fatal("test model refused");
    return std::move(*m);
}

// Behaviour features of one state each, named as given, as the behaviour library reads them.
inline std::vector<Feature> features(std::initializer_list<std::string_view> names) {
    std::string text = R"({"version":1,"features":[)";
    for (std::string_view name : names) {
        if (text.back() == '}') text += ',';
        text += R"({"id":")" + std::string(name) + R"(","initial":"a","states":{"a":{}}})";
    }
    text += "]}";
    auto library = vorlin_behavior::library::Library::decode(text);
    if (!library) vorlin_foundation::fatal("test features refused");
    return std::move(library->features);
}

// The view point of a world point under the model's camera.
inline Point at(const Model& m, double x, double y) { return m.camera.page_to_view({x, y}); }

// A page of an opened document kept as read, named "Page {id}".
inline LoadedPage kept_as_read(std::uint64_t id, std::shared_ptr<const vorlin_document::page_summary::StoredPage> stored) {
    LoadedPage p;
    p.id = id;
    p.name = "Page " + std::to_string(id);
    p.stored = std::move(stored);
    return p;
}

// Page 1 of an opened document, decoded to show: the scene under the default view.
inline LoadedPage showing_page(Scene scene = page()) {
    LoadedPage first;
    first.id = 1;
    first.name = "Page 1";
    first.scene = std::move(scene);
    first.camera = view();
    return first;
}

// The value of a store operation a test expects to succeed.
template <class T>
T must(vorlin_variables::error::VariableResult<T> r) {
    if (!r) vorlin_foundation::fatal("test store refused: " + r.error().to_string());
    return *r;
}
inline void must(vorlin_variables::error::VariableResult<void> r) {
    if (!r) vorlin_foundation::fatal("test store refused: " + r.error().to_string());
}

// Turns VORLIN_EDIT_TRACE on (set to the empty value) for the rest of the process: the switch is
// read once, so a test binary calls this before anything traces. Whether it is on.
inline bool turn_edit_trace_on() {
    vorlin_foundation::env::set_lookup([](std::string_view name) -> std::optional<std::string> {
        if (name == "VORLIN_EDIT_TRACE") return std::string();
        return std::nullopt;
    });
    const bool on = vorlin_shell::switches::edit_trace();
    vorlin_foundation::env::set_lookup(nullptr);
    return on;
}

}  // namespace vorlin_shell::model::testing
