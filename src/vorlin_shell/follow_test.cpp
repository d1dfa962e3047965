// Following tokens after an edit: which bindings an edit breaks, what a follow folds into the
// latest undo step, and the messages of a follow that cannot run; then the component refresh.
#include <gtest/gtest.h>

#include "vorlin_shell/model.hpp"
#include "vorlin_shell/model_testing.hpp"

namespace {

using namespace vorlin_shell::model;
using namespace vorlin_shell::model::testing;
using vorlin_foundation::ErrorKind;
using vorlin_scene::node::NodeId;
using vorlin_variables::model::NamedField;
using vorlin_variables::model::PaintStyle;
using vorlin_variables::model::StyleSlot;
using vorlin_variables::model::Value;
using vorlin_variables::model::ValueType;

constexpr std::uint32_t red = 0xFF0000FFu;  // the colour make_node gives
constexpr std::uint32_t blue = 0xFFFF0000u;

// Layer 1 has its fill bound to "brand" (red) and its corner radius to "radius" (0).
struct Bound {
    Model m = model(page({make_node(4, std::nullopt, NodeKind::Rectangle, rect(600, 0, 700, 100))}));
    vorlin_variables::model::Id brand = 0;
    vorlin_variables::model::Id radius = 0;

    Bound() {
        auto [collection, mode] = must(m.variables.create_collection("Tokens"));
        brand = must(m.variables.create_variable(collection, "brand", ValueType::Color, Value::color(red)));
        radius = must(m.variables.create_variable(collection, "radius", ValueType::Number, Value::number(0)));
        must(m.variables.bind(m.page_id, 1, NamedField::Fill, brand));
        must(m.variables.bind(m.page_id, 1, NamedField::CornerRadius, radius));
    }

    // A recorded edit that replaces layer `id` with `change` applied to its spec.
    template <class F>
    void edit(NodeId id, F change) {
        const auto mark = m.scene.snapshot();
        auto spec = m.scene.find(id)->spec();
        change(spec);
        auto node = Node::create(spec);
        ASSERT_TRUE(node);
        ASSERT_TRUE(m.scene.set_node(*node));
        m.editor.record_structure(m.scene, mark, m.editor.selection(), m.editor.scope());
        m.scene_changed();
    }

    const vorlin_variables::model::NodeBindings* bindings(NodeId id) const { return m.variables.node(m.page_id, id); }
};

TEST(FollowTokens, AMoveKeepsTheBindingAndARecolourUnbindsOnlyTheFill) {
    Bound b;
    b.m.pointer_down({at(b.m, 50, 50)});
    b.m.pointer_drag({at(b.m, 20, 30)});
    b.m.status.clear();
    b.m.up();
    ASSERT_NE(b.bindings(1), nullptr);
    EXPECT_TRUE(b.bindings(1)->fields.contains(NamedField::Fill));

    b.edit(1, [](vorlin_scene::node::NodeSpec& s) { s.color = blue; });
    ASSERT_NE(b.bindings(1), nullptr);
    EXPECT_FALSE(b.bindings(1)->fields.contains(NamedField::Fill));
    EXPECT_TRUE(b.bindings(1)->fields.contains(NamedField::CornerRadius));
    EXPECT_EQ(b.m.scene.find(1)->color(), blue);
    EXPECT_EQ(b.m.status, "");
    // The unbinding is part of the recolour: one undo takes both back.
    b.m.undo_move();
    EXPECT_EQ(b.m.scene.find(1)->color(), red);
    EXPECT_TRUE(b.bindings(1)->fields.contains(NamedField::Fill));
}

TEST(FollowTokens, SettingABoundNumberToTheValueItHadKeepsItsBinding) {
    Bound b;
    b.edit(1, [](vorlin_scene::node::NodeSpec& s) { s.properties.style.corner_radius = 0.0f; s.color = blue; });
    EXPECT_TRUE(b.bindings(1)->fields.contains(NamedField::CornerRadius));
}

TEST(FollowTokens, AFillStyleIsDetachedByAFillChangeNotByAStrokeChange) {
    Bound b;
    const auto style = must(b.m.variables.create_style("Primary", PaintStyle{red, std::nullopt}));
    must(b.m.variables.apply_style(b.m.page_id, 2, StyleSlot::Fill, style));
    b.edit(2, [](vorlin_scene::node::NodeSpec& s) { s.properties.style.stroke = vorlin_scene::style::Stroke{}; });
    ASSERT_NE(b.bindings(2), nullptr);
    EXPECT_TRUE(b.bindings(2)->styles.contains(StyleSlot::Fill));
    b.edit(2, [](vorlin_scene::node::NodeSpec& s) { s.color = blue; });
    const auto* after = b.bindings(2);
    EXPECT_TRUE(after == nullptr || !after->styles.contains(StyleSlot::Fill));
    EXPECT_EQ(b.m.scene.find(2)->color(), blue);
}

TEST(FollowTokens, AThreeLayerFollowFoldsIntoTheLatestStepAndOneUndoRestoresAllFour) {
    Bound b;
    b.m.services.follow = [](Model& m, vorlin_shell::model::Variables&, FollowContext&,
                             const std::optional<std::set<NodeId>>&) -> vorlin_foundation::Result<bool> {
        std::vector<Node> recoloured;
        for (NodeId id : {2, 3, 4}) {
            auto spec = m.scene.find(id)->spec();
            spec.color = blue;
            recoloured.push_back(*Node::create(spec));
        }
        if (auto applied = m.scene.apply_nodes(recoloured); !applied) return std::unexpected(applied.error());
        return true;
    };
    b.m.pointer_down({at(b.m, 50, 50)});
    b.m.pointer_drag({at(b.m, 10, 10)});
    b.m.up();
    ASSERT_EQ(b.m.editor.undo_stack().size(), 1u);
    EXPECT_EQ(b.m.editor.undo_stack().back()->delta.after.size(), 4u);
    EXPECT_EQ(b.m.editor.expected_revision(), b.m.scene.revision().value);
    for (NodeId id : {2, 3, 4}) EXPECT_EQ(b.m.scene.find(id)->color(), blue);

    b.m.undo_move();
    EXPECT_EQ(b.m.scene.get(1)->rect.min().x, 0);
    for (NodeId id : {2, 3, 4}) EXPECT_EQ(b.m.scene.find(id)->color(), red);
}

TEST(FollowTokens, AFollowThatChangesNothingLeavesTheEntryAsItWas) {
    Bound b;
    b.m.pointer_down({at(b.m, 50, 50)});
    b.m.pointer_drag({at(b.m, 10, 10)});
    const auto before = b.m.editor.step_count();
    b.m.up();
    ASSERT_EQ(b.m.editor.step_count(), before + 1);
    EXPECT_EQ(b.m.editor.undo_stack().back()->delta.after.size(), 1u);
}

TEST(FollowTokens, AStaleOrFailingFollowIsReportedAndTheEditStays) {
    Bound b;
    Bound c;
    const auto mark = c.m.scene.snapshot();
    ASSERT_TRUE(c.m.scene.move_by(2, {1, 1}));
    c.m.editor.record_structure(c.m.scene, mark, {}, std::nullopt);
    ASSERT_TRUE(c.m.scene.move_by(3, {5, 5}));  // outside the editor
    const auto revision = c.m.scene.revision();
    c.m.scene_changed();
    EXPECT_EQ(c.m.status, "Layers could not follow their tokens: VORLIN_StaleRevision");
    EXPECT_EQ(c.m.scene.revision(), revision);

    Bound d;
    d.m.services.follow = [](Model& m, vorlin_shell::model::Variables&, FollowContext&,
                             const std::optional<std::set<NodeId>>&) -> vorlin_foundation::Result<bool> {
        (void)m.scene.move_by(3, {50, 50});
        return vorlin_foundation::fail(ErrorKind::Capacity);
    };
    d.edit(2, [](vorlin_scene::node::NodeSpec& s) { s.color = blue; });
    EXPECT_EQ(d.m.status, "Layers could not follow their tokens: VORLIN_Capacity");
    EXPECT_EQ(d.m.scene.get(3)->rect.min().x, 400);  // the follow's change is taken back
    EXPECT_EQ(d.m.scene.find(2)->color(), blue);     // the edit stays
    EXPECT_EQ(d.m.editor.undo_stack().size(), 1u);
    EXPECT_EQ(d.m.editor.expected_revision(), d.m.scene.revision().value);
}

TEST(FollowTokens, DuplicatedBindingsGoWithTheDuplicateStep) {
    Bound b;
    vorlin_editing::editor::ForestRequest request;
    vorlin_scene::node::ForestNode copy;
    copy.kind = NodeKind::Rectangle;
    copy.local_bounds = rect(0, 200, 100, 300);
    copy.color = red;
    request.nodes.push_back(copy);
    auto inserted = b.m.insert_forest(request);
    ASSERT_TRUE(inserted);
    const NodeId id = inserted->front();
    const std::pair<NodeId, NodeId> pairs[] = {{1, id}};
    b.m.copy_bindings(pairs);
    ASSERT_NE(b.bindings(id), nullptr);
    EXPECT_EQ(b.bindings(id)->fields, b.bindings(1)->fields);
    b.m.undo_move();
    EXPECT_EQ(b.m.scene.find(id), nullptr);
    EXPECT_EQ(b.bindings(id), nullptr);
}

TEST(FollowTokens, AnInstanceLayerChangingAnInheritedFieldRecordsItAsOverridden) {
    Bound b;
    using vorlin_scene::components::Components;
    using vorlin_scene::components::Instance;
    Instance instance = Instance::create(1, 2);
    b.m.adopt_components(Components::from_parts({{1, {}}}, {}, {{2, instance}}));
    b.m.variables.unbind(b.m.page_id, 1, NamedField::CornerRadius);

    const auto run = [&](auto change) {
        const auto mark = b.m.scene.snapshot();
        auto spec = b.m.scene.find(2)->spec();
        change(spec);
        EXPECT_TRUE(b.m.scene.set_node(*Node::create(spec)));
        b.m.editor.record_structure(b.m.scene, mark, {}, std::nullopt);
        vorlin_shell::model::Variables working = b.m.variables;
        FollowContext context;
        context.page = b.m.page_id;
        EXPECT_TRUE(b.m.follow_latest(working, context));
        EXPECT_TRUE(context.ran);
        return context.overridden;
    };
    EXPECT_TRUE(run([](vorlin_scene::node::NodeSpec& s) { s.transform = vorlin_foundation::affine::Affine::translate(5, 5); }).empty());
    const auto overridden = run([](vorlin_scene::node::NodeSpec& s) { s.color = blue; });
    ASSERT_TRUE(overridden.contains(2));
    EXPECT_TRUE(overridden.at(2).contains(NamedField::Fill));
}

// ---- Component refresh --------------------------------------------------------------------------

TEST(ComponentRefresh, AChainThatKeepsChangingStopsAfterFourPasses) {
    Model m = model();
    using vorlin_scene::components::Components;
    using vorlin_scene::components::Instance;
    m.components = Components::from_parts({{1, {}}}, {}, {{2, Instance::create(1, 2)}});
    int calls = 0;
    m.services.derived_for = [&calls](const Model&, NodeId) {
        ++calls;
        return std::map<NodeId, NodeId>{{100, static_cast<NodeId>(100 + calls)}};
    };
    EXPECT_TRUE(m.recompute_derived());
    EXPECT_EQ(calls, 4);

    Model plain = model();
    int none = 0;
    plain.services.derived_for = [&none](const Model&, NodeId) {
        ++none;
        return std::map<NodeId, NodeId>{};
    };
    EXPECT_FALSE(plain.recompute_derived());
    EXPECT_EQ(none, 0);  // a document without instances derives nothing
}

TEST(ComponentRefresh, AMainLayerChangeWidensThePendingScopeByItsMirrors) {
    Model m = model();
    using vorlin_scene::components::Components;
    using vorlin_scene::components::Instance;
    m.adopt_components(Components::from_parts({{1, {}}}, {}, {}));
    m.follow_pending = FollowScope{false, {3}};
    m.components.insert_instance(2, Instance::create(1, 2));
    m.refresh_mirrors();
    ASSERT_TRUE(m.follow_pending);
    EXPECT_FALSE(m.follow_pending->everything);
    EXPECT_EQ(m.follow_pending->layers, (std::set<NodeId>{2, 3}));

    m.widen_follow_scope(std::nullopt);
    EXPECT_TRUE(m.follow_pending->everything);
}

TEST(ComponentRefresh, AMovedPlainLayerLeavesTheBaselineAlone) {
    Model m = model();
    using vorlin_scene::components::Components;
    using vorlin_scene::components::Instance;
    m.adopt_components(Components::from_parts({{1, {}}}, {}, {{2, Instance::create(1, 2)}}));
    ASSERT_TRUE(m.scene.move_by(3, {5, 5}));
    m.editor.adopt_scene(m.scene);
    EXPECT_TRUE(m.components_untouched());
    ASSERT_TRUE(m.scene.move_by(2, {5, 5}));
    EXPECT_FALSE(m.components_untouched());
}

TEST(ComponentRefresh, AFailingLibraryBuildLeavesAnEmptyLibraryAndEverythingToFollow) {
    Model m = model();
    using vorlin_scene::components::Components;
    m.follow_pending = FollowScope{false, {1}};
    m.services.build_library = [](std::span<const vorlin_scene::components::Doc>)
        -> vorlin_foundation::Result<vorlin_scene::components::library::Library> {
        return vorlin_foundation::fail(ErrorKind::InvalidDocument);
    };
    m.refresh_components();
    EXPECT_EQ(m.status, "Components on other pages are unavailable: VORLIN_InvalidDocument");
    EXPECT_TRUE(m.library.components.mains().empty());
    EXPECT_TRUE(m.follow_pending->everything);
}

}  // namespace
