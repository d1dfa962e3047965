// Speed of instance synchronisation after one edit, against the full build of the same page: a page
// of 400,000 nodes holding 1,000 card components (frame, rectangle, text bound to a text property,
// ellipse), 20 instances of each, and plain content: 3,160 frames of 9 groups of 10 layers, one of
// them a text of its own.
#include <benchmark/benchmark.h>

#include <string>

#include "vorlin_scene/components/sync.hpp"
#include "vorlin_scene/scene.hpp"

namespace vorlin_scene::components::sync {
namespace {

using scene::Node;
using scene::NodeKind;
using scene::NodeSpec;
using scene::Scene;
using vorlin_foundation::affine::Affine;

constexpr std::size_t cards = 1'000;
constexpr std::size_t instances_per_card = 20;
constexpr std::size_t content_frames = 3'160;
constexpr std::size_t groups_per_frame = 9;
constexpr std::size_t leaves_per_group = 10;
constexpr PropertyId label_property = 1;

Node make(NodeId id, std::optional<NodeId> parent, NodeKind kind, const Rect& bounds, const Affine& transform,
          std::uint32_t color = 0xFF336699u) {
    NodeSpec spec;
    spec.id = id;
    spec.parent = parent ? scene::OptionalNodeId{*parent} : scene::OptionalNodeId{};
    spec.kind = kind;
    spec.local_bounds = bounds;
    spec.transform = transform;
    spec.color = color;
    auto node = Node::create(spec);
    if (!node) vorlin_foundation::fatal("bench node refused");
    return *node;
}

scene::TextValue text(const std::string& content) {
    vorlin_text::style::TextStyle style;
    style.family = "Inter";
    auto value = scene::TextValue::create(content, style, {});
    if (!value) vorlin_foundation::fatal("bench text refused");
    return *value;
}

// Card k: main root, rectangle, text, ellipse.
NodeId card_root(std::size_t k) { return 1 + 4 * k; }
NodeId card_rect(std::size_t k) { return card_root(k) + 1; }
NodeId card_text(std::size_t k) { return card_root(k) + 2; }
// Instance i of card k (its root; the sync gives its layers the ids after every page node).
NodeId instance_root(std::size_t k, std::size_t i) { return 1 + 4 * cards + k * instances_per_card + i; }

// The page with mirrored instances, as one full synchronisation leaves it.
struct Page {
    Scene scene;
    Components components;
};

const Page& page() {
    static const Page built = [] {
        std::vector<Node> nodes;
        nodes.reserve(400'000);
        auto texts = std::make_shared<scene::TextTable>();
        const auto intern = [&](const std::string& content) {
            auto id = texts->intern(text(content));
            if (!id) vorlin_foundation::fatal("bench text refused");
            return *id;
        };
        MainMap mains;
        std::map<NodeId, Instance> instances;
        DefinitionMap definitions;
        BindingMap bindings;
        for (std::size_t k = 0; k < cards; ++k) {
            const Affine at = Affine::translate(static_cast<double>(k % 40) * 300.0, -20'000.0 - 200.0 * (k / 40));
            nodes.push_back(make(card_root(k), std::nullopt, NodeKind::Frame, Rect{0, 0, 240, 120}, at));
            nodes.push_back(make(card_rect(k), card_root(k), NodeKind::Rectangle, Rect{0, 0, 240, 40}, Affine::identity()));
            nodes.push_back(make(card_text(k), card_root(k), NodeKind::Text(intern("Card " + std::to_string(k))),
                                 Rect{10, 50, 200, 70}, Affine::identity()));
            nodes.push_back(make(card_root(k) + 3, card_root(k), NodeKind::Ellipse, Rect{200, 80, 230, 110},
                                 Affine::identity()));
            mains.emplace(card_root(k), MainComponent{});
            definitions[card_root(k)] = {PropertyDefinition{label_property, "Label", PropertyValue::text("Card"), {}}};
            bindings[card_text(k)] = Binding{label_property, std::nullopt, std::nullopt, {}, 0};
        }
        for (std::size_t k = 0; k < cards; ++k) {
            for (std::size_t i = 0; i < instances_per_card; ++i) {
                const NodeId id = instance_root(k, i);
                const Affine at = Affine::translate(static_cast<double>(i) * 260.0, -60'000.0 - 140.0 * k);
                nodes.push_back(make(id, std::nullopt, NodeKind::Frame, Rect{0, 0, 1, 1}, at));
                Instance record = Instance::create(card_root(k), id);
                record.values[label_property] = PropertyValue::text("Item " + std::to_string(i));
                instances.emplace(id, std::move(record));
            }
        }
        NodeId id = instance_root(cards, 0);
        for (std::size_t f = 0; f < content_frames; ++f) {
            const NodeId frame = id++;
            const Affine at = Affine::translate(static_cast<double>(f % 80) * 1200.0, static_cast<double>(f / 80) * 400.0);
            nodes.push_back(make(frame, std::nullopt, NodeKind::Frame, Rect{0, 0, 1100, 300}, at));
            for (std::size_t g = 0; g < groups_per_frame; ++g) {
                const NodeId group = id++;
                nodes.push_back(make(group, frame, NodeKind::Group, Rect{0, 0, 100, 280},
                                     Affine::translate(10.0 + 120.0 * static_cast<double>(g), 10)));
                nodes.push_back(make(id++, group, NodeKind::Text(intern("Note " + std::to_string(group))),
                                     Rect{0, 0, 100, 20}, Affine::identity()));
                for (std::size_t l = 1; l < leaves_per_group; ++l)
                    nodes.push_back(make(id++, group, NodeKind::Rectangle, Rect{0, 0, 100, 20},
                                         Affine::translate(0, 28.0 * static_cast<double>(l))));
            }
        }
        auto scene = Scene::build(nodes, false, nullptr, scene::SceneTables{texts, nullptr, nullptr}, false);
        if (!scene) vorlin_foundation::fatal("bench page refused");
        Page out{std::move(*scene),
                 Components::with_properties(Components::from_parts(std::move(mains), {}, std::move(instances)),
                                             std::move(definitions), std::move(bindings))};
        auto mirrored = synchronize_scoped(out.scene, nullptr, out.components, nullptr, nullptr);
        if (!mirrored || !*mirrored) vorlin_foundation::fatal("bench page did not mirror");
        return out;
    }();
    return built;
}

void report(benchmark::State& state, const Scene& scene) { state.counters["nodes"] = double(scene.node_count()); }

void BM_FullBuildOfThePageWithInstances(benchmark::State& state) {
    const Page& p = page();
    const std::vector<Node> nodes(p.scene.nodes().begin(), p.scene.nodes().end());
    std::optional<Scene> scene;
    for (auto _ : state) {
        scene.reset();
        auto built = Scene::build(nodes, false, nullptr, p.scene.tables(), false);
        if (!built) {
            state.SkipWithError("build failed");
            return;
        }
        scene.emplace(std::move(*built));
    }
    report(state, *scene);
}
BENCHMARK(BM_FullBuildOfThePageWithInstances)->Unit(benchmark::kMillisecond)->Iterations(3);

// The colour of one card's rectangle changes; the sync, scoped to the rectangle, brings the card's
// 20 instances in step. Only the sync is timed.
void BM_SyncAfterAColourEditOfOneMainLayer(benchmark::State& state) {
    Scene scene = scene::clone_scene(page().scene);
    Components components = page().components;
    const NodeId rect = card_rect(cards / 2);
    std::uint32_t turn = 0;
    for (auto _ : state) {
        state.PauseTiming();
        NodeSpec spec = scene.find(rect)->spec();
        spec.color = 0xFF000000u | ++turn;
        if (!scene.set_node(*Node::create(spec))) {
            state.SkipWithError("edit failed");
            return;
        }
        std::set<NodeId> scope{rect};
        state.ResumeTiming();
        auto synced = synchronize_scoped(scene, nullptr, components, nullptr, &scope);
        if (!synced || !*synced) {
            state.SkipWithError("sync failed");
            return;
        }
    }
    report(state, scene);
}
BENCHMARK(BM_SyncAfterAColourEditOfOneMainLayer)->Unit(benchmark::kMillisecond);

// One instance sets a new value of its card's text property: its text layer needs a text the
// page's table does not hold yet. Only the sync is timed.
void BM_SyncAfterATextPropertyChangeOfOneInstance(benchmark::State& state) {
    Scene scene = scene::clone_scene(page().scene);
    Components components = page().components;
    const NodeId instance = instance_root(cards / 2, instances_per_card / 2);
    std::size_t turn = 0;
    for (auto _ : state) {
        state.PauseTiming();
        components.instance_mut(instance)->values[label_property] = PropertyValue::text("Value " + std::to_string(++turn));
        std::set<NodeId> scope{instance};
        state.ResumeTiming();
        auto synced = synchronize_scoped(scene, nullptr, components, nullptr, &scope);
        if (!synced || !*synced) {
            state.SkipWithError("sync failed");
            return;
        }
    }
    report(state, scene);
}
BENCHMARK(BM_SyncAfterATextPropertyChangeOfOneInstance)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vorlin_scene::components::sync
