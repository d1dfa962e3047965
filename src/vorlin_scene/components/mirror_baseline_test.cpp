// The mirror baseline: incremental retakes equal full ones through edits, new and detached
// instances, and under the check switch.
#include <gtest/gtest.h>

#include "vorlin_foundation/env.hpp"
#include "vorlin_scene/components/component_testing.hpp"
#include "vorlin_scene/components/overrides.hpp"
#include "vorlin_scene/components/sync.hpp"

namespace vorlin_scene::components {
namespace {

using scene::NodeKind;
using scene::Rect;
using scene::Scene;
using testing::make_node;

std::optional<std::string> check_switch_on(std::string_view name) {
    if (name == "VORLIN_COMPONENTS_CHECK") return std::string();
    return std::nullopt;
}

TEST(MirrorBaseline, IncrementalRetakesEqualFullOnes) {
    vorlin_foundation::env::set_lookup(check_switch_on);
    Scene scene = testing::scene_of({make_node(10, std::nullopt, NodeKind::Frame, Rect{0, 0, 50, 50}),
                                     make_node(11, 10, NodeKind::Rectangle, Rect{0, 0, 10, 10}),
                                     make_node(20, std::nullopt, NodeKind::Frame, Rect{0, 0, 1, 1}),
                                     make_node(30, std::nullopt, NodeKind::Frame, Rect{0, 0, 1, 1})});
    Components components = Components::from_parts({{10, {}}}, {}, {{20, Instance::create(10, 20)}});
    ASSERT_TRUE(sync::synchronize_scoped(scene, nullptr, components, nullptr, nullptr));
    MirrorBaseline baseline;
    baseline.retake(scene, components);
    const NodeId mirrored = components.instance(20)->layers.at(11);
    EXPECT_EQ(baseline.nodes().size(), 2u);
    EXPECT_EQ(baseline.generation(), scene.change_stamp());
    EXPECT_EQ(baseline.index(), components.index());

    // An edit of a layer nobody mirrors: nothing changes but the stamp.
    const auto nodes_before = baseline.nodes();
    scene::NodeSpec unmirrored = scene.find(30)->spec();
    unmirrored.color = 0xFF0000FFu;
    ASSERT_TRUE(scene.set_node(*scene::Node::create(unmirrored)));
    baseline.retake(scene, components);
    EXPECT_EQ(baseline.nodes(), nodes_before);
    EXPECT_EQ(baseline.generation(), scene.change_stamp());
    EXPECT_EQ(baseline.index(), components.index());

    // An edit of a mirrored layer.
    scene::NodeSpec spec = scene.find(mirrored)->spec();
    spec.color = 0xFF00FF00u;
    ASSERT_TRUE(scene.set_node(*scene::Node::create(spec)));
    baseline.retake(scene, components);
    EXPECT_EQ(baseline.nodes().at(mirrored).color(), 0xFF00FF00u);

    // A new instance appears, a detached one goes while its layers stay in the scene.
    components.insert_instance(30, Instance::create(10, 30));
    ASSERT_TRUE(sync::synchronize_scoped(scene, nullptr, components, nullptr, nullptr));
    baseline.retake(scene, components);
    EXPECT_EQ(baseline.nodes().size(), 4u);
    components.remove_instance(20);
    baseline.retake(scene, components);
    EXPECT_NE(scene.find(mirrored), nullptr);
    EXPECT_FALSE(baseline.nodes().contains(mirrored));
    EXPECT_FALSE(baseline.nodes().contains(20));
    EXPECT_EQ(baseline.nodes(), overrides::baseline(scene, components));

    // A scene whose journal cannot answer for the stored stamp: the full path.
    Scene other = testing::scene_of({make_node(30, std::nullopt, NodeKind::Frame, Rect{0, 0, 1, 1})});
    baseline.retake(other, components);
    EXPECT_EQ(baseline.nodes(), overrides::baseline(other, components));
    vorlin_foundation::env::set_lookup(nullptr);
}

}  // namespace
}  // namespace vorlin_scene::components
