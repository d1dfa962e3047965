// Instance synchronisation on random pages of nested and swapped components: after each random
// edit, a sync scoped to what the edit touched gives the same page and state as a sync without a
// scope. Fixed seeds plus one fresh seed per run; VORLIN_TEST_SEED replays one seed.
#include <cstdlib>
#include <random>
#include <string>

#include <fmt/core.h>
#include <gtest/gtest.h>

#include "vorlin_foundation/test_seed.hpp"

#include "vorlin_scene/components/component_testing.hpp"
#include "vorlin_scene/components/delta.hpp"
#include "vorlin_scene/components/sync.hpp"

namespace vorlin_scene::components::sync {
namespace {

using scene::NodeKind;
using scene::Rect;
using scene::Scene;
using testing::make_node;
using vorlin_foundation::affine::Affine;

struct Page {
    Scene scene;
    Components components;
    std::vector<NodeId> mains;                 // in creation order: a main nests only earlier ones
    std::vector<std::vector<NodeId>> leaves;   // per main, its rectangles
    std::vector<std::vector<NodeId>> nested;   // per main, its nested instances
    std::vector<NodeId> instances;             // page instances
};

class Random {
public:
    explicit Random(std::uint64_t seed) : engine_(seed) {}
    std::size_t below(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(engine_); }
    bool chance(int percent) { return below(100) < static_cast<std::size_t>(percent); }

private:
    std::mt19937_64 engine_;
};

Page random_page(Random& r) {
    std::vector<scene::Node> nodes;
    MainMap mains;
    std::map<NodeId, Instance> instances;
    Page page;
    NodeId next = 1;
    const std::size_t main_count = 3 + r.below(4);
    for (std::size_t m = 0; m < main_count; ++m) {
        const NodeId root = next++;
        nodes.push_back(make_node(root, std::nullopt, NodeKind::Frame, Rect{0, 0, 100, 100},
                                  Affine::translate(200.0 * static_cast<double>(m), -500)));
        mains.emplace(root, MainComponent{});
        page.mains.push_back(root);
        page.leaves.emplace_back();
        page.nested.emplace_back();
        for (std::size_t k = 1 + r.below(3); k > 0; --k) {
            const NodeId leaf = next++;
            nodes.push_back(make_node(leaf, root, NodeKind::Rectangle, Rect{0, 0, 10, 10},
                                      Affine::translate(10.0 * static_cast<double>(k), 5), {}, 0xFF000000u | leaf));
            page.leaves.back().push_back(leaf);
        }
        if (m > 0 && r.chance(70)) {
            const NodeId inner = next++;
            nodes.push_back(make_node(inner, root, NodeKind::Frame, Rect{0, 0, 1, 1}, Affine::translate(40, 40)));
            Instance record = Instance::create(page.mains[r.below(m)], inner);
            if (r.chance(30)) record.scale = 0.5;
            instances.emplace(inner, std::move(record));
            page.nested.back().push_back(inner);
        }
    }
    for (std::size_t i = 4 + r.below(5); i > 0; --i) {
        const NodeId id = next++;
        nodes.push_back(make_node(id, std::nullopt, NodeKind::Frame, Rect{0, 0, 1, 1},
                                  Affine::translate(150.0 * static_cast<double>(i), 500)));
        instances.emplace(id, Instance::create(page.mains[r.below(main_count)], id));
        page.instances.push_back(id);
    }
    page.scene = testing::scene_of(nodes);
    page.components = Components::from_parts(std::move(mains), {}, std::move(instances));
    return page;
}

// The index of a main in creation order.
std::size_t main_index(const Page& page, NodeId main) {
    return static_cast<std::size_t>(std::find(page.mains.begin(), page.mains.end(), main) - page.mains.begin());
}

// One random edit of the page; answers the scope that names what it touched.
std::set<NodeId> random_edit(Random& r, Page& page, std::string& what) {
    const std::size_t m = r.below(page.mains.size());
    switch (r.below(4)) {
        case 0: {
            const auto& leaves = page.leaves[m];
            const NodeId leaf = leaves[r.below(leaves.size())];
            scene::NodeSpec spec = page.scene.find(leaf)->spec();
            spec.color = 0xFF000000u | static_cast<std::uint32_t>(r.below(1u << 24));
            if (!page.scene.set_node(*scene::Node::create(spec))) vorlin_foundation::fatal("test edit refused");
            what = fmt::format("recolour {}", leaf);
            return {leaf};
        }
        case 1: {
            scene::NodeSpec spec = make_node(999'999, page.mains[m], NodeKind::Ellipse, Rect{50, 50, 60, 60}).spec();
            const auto added = page.scene.insert_node(spec);
            if (!added) vorlin_foundation::fatal("test insert refused");
            page.leaves[m].push_back(*added);
            what = fmt::format("add {} to main {}", *added, page.mains[m]);
            return {*added};
        }
        case 2: {
            // Swap a nested instance of the instance's main for an earlier main, or take it back.
            const NodeId id = page.instances[r.below(page.instances.size())];
            const std::size_t of = main_index(page, page.components.instance(id)->main);
            Instance* record = page.components.instance_mut(id);
            if (!page.nested[of].empty() && r.chance(70)) {
                const NodeId layer = page.nested[of].front();
                record->swaps[layer] = page.mains[r.below(of)];
            } else {
                record->swaps.clear();
            }
            what = fmt::format("swaps of {}", id);
            return {id};
        }
        default: {
            const NodeId id = page.instances[r.below(page.instances.size())];
            page.components.instance_mut(id)->scale = r.chance(50) ? 1.0 : 2.0;
            what = fmt::format("scale of {}", id);
            return {id};
        }
    }
}

std::string run(std::uint64_t seed) {
    Random r(seed);
    Page page = random_page(r);
    if (auto first = synchronize_scoped(page.scene, nullptr, page.components, nullptr, nullptr); !first)
        return fmt::format("seed {}: first sync failed: {}", seed, first.error().debug_string());
    for (int e = 0; e < 40; ++e) {
        std::string what;
        std::set<NodeId> scope = random_edit(r, page, what);
        Scene unscoped_scene = scene::clone_scene(page.scene);
        Components unscoped = page.components;
        const auto scoped_result = synchronize_scoped(page.scene, nullptr, page.components, nullptr, &scope);
        const auto unscoped_result = synchronize_scoped(unscoped_scene, nullptr, unscoped, nullptr, nullptr);
        const std::string where = fmt::format("seed {} edit {} ({}): ", seed, e, what);
        if (scoped_result.has_value() != unscoped_result.has_value())
            return where + "one sync failed, the other did not";
        if (!scoped_result) continue;
        if (!std::ranges::equal(page.scene.nodes(), unscoped_scene.nodes()))
            return where + "the scoped sync left another page";
        if (!ComponentsDelta::between(page.components, unscoped).is_empty())
            return where + "the scoped sync left another components state";
    }
    return {};
}

TEST(InstanceSyncRandom, AScopedSyncGivesWhatAnUnscopedOneGives) {
    for (const auto seed : vorlin_foundation::test_seed::seeds({20261217, 2, 5, 14, 16})) {
        const vorlin_foundation::test_seed::Trace trace(seed);
        EXPECT_EQ(run(seed.value), "");
    }
}

}  // namespace
}  // namespace vorlin_scene::components::sync
