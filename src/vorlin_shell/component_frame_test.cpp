// The component edit frame through test rules (a records-only change, a scene change): refusals,
// one undo step with its components change, the mirror refresh folded into that step or recorded
// on its own, failed refreshes, the scope and the two switches; and the shared lookups.
#include <gtest/gtest.h>

#include <cstdlib>

#include "vorlin_foundation/env.hpp"
#include "vorlin_shell/model_testing.hpp"
#include "vorlin_shell/text_testing.hpp"

namespace {

using namespace vorlin_shell::model;
using namespace vorlin_shell::model::testing;
using vorlin_editing::editor::Gesture;
using vorlin_foundation::affine::Affine;
using vorlin_scene::components::ComponentSet;
using vorlin_scene::components::Instance;
using vorlin_scene::components::MainComponent;
using vorlin_scene::components::PropertyDefinition;
using vorlin_scene::components::PropertyValue;
using vorlin_scene::components::Sources;
using vorlin_scene::components::ops::ComponentResult;
using vorlin_shell::components::ComponentEdit;
using vorlin_shell::components::MirrorRequest;
using vorlin_shell::timeline::Stamped;

// What the refresh hook saw, and what it does: move a layer, fail, or both.
struct Refresh {
    int runs = 0;
    std::optional<MirrorRequest> request;
    std::optional<NodeId> move;
    std::optional<std::string> fail;
    int checks = 0;
};

Services with_refresh(Refresh& r) {
    Services s = inert_services();
    s.mirror_instances = [&r](Model& m, Components&, const MirrorRequest& request) -> std::expected<void, std::string> {
        ++r.runs;
        r.request = request;
        if (r.move && !m.scene.move_by(*r.move, {0, 7})) return std::unexpected(std::string("move refused"));
        if (r.fail) return std::unexpected(*r.fail);
        return {};
    };
    s.check_mirrors = [&r](Model&) { ++r.checks; };
    return s;
}

// Rules: a records-only change (layer 1 becomes a main) and a scene change (layer 2 moves).
ComponentResult<void> make_main(ComponentEdit& e) {
    e.working.mains_mut()[1] = MainComponent{};
    e.wording = "Main made";
    return {};
}

ComponentResult<void> move_and_mark(ComponentEdit& e) {
    if (auto moved = e.scene.move_by(2, {30, 0}); !moved) return std::unexpected(moved.error());
    e.working.mains_mut()[2] = MainComponent{{{"size", "large"}}};
    e.selection = {2};
    e.wording = "Moved and marked";
    return {};
}

Affine placed(const Model& m, NodeId id) { return m.scene.find(id)->transform(); }

TEST(ComponentFrame, RefusalsLeaveEverythingAsItWas) {
    struct Case {
        const char* name;
        std::function<void(Model&)> arrange;
        ComponentResult<void> (*rule)(ComponentEdit&);
        const char* message;
        bool rule_runs;
    };
    const auto other_page_change = [](ComponentEdit& e) -> ComponentResult<void> {
        if (auto moved = e.scene.move_by(1, {5, 5}); !moved) return std::unexpected(moved.error());
        e.working.mains_mut()[50].values["state"] = "on";
        return {};
    };
    const auto other_page_removal = [](ComponentEdit& e) -> ComponentResult<void> {
        if (auto moved = e.scene.move_by(1, {5, 5}); !moved) return std::unexpected(moved.error());
        e.working.mains_mut().erase(50);
        return {};
    };
    const auto own_refusal = [](ComponentEdit& e) -> ComponentResult<void> {
        if (auto moved = e.scene.move_by(1, {5, 5}); !moved) return std::unexpected(moved.error());
        return vorlin_scene::components::ops::refuse(vorlin_scene::components::ops::ComponentError::Kind::NotInstance);
    };
    const auto keep_other_page = [](Model& m) {
        vorlin_scene::components::MainMap mains{{50, MainComponent{}}};
        m.held_apart = Components::from_parts(std::move(mains), {}, {});
    };
    const Case cases[] = {
        {"during a gesture", [](Model& m) { EditorAccess::gesture(m.editor) = Gesture::Move(1); }, make_main,
         "Finish the current gesture first", false},
        {"stale editor", [](Model& m) { EditorAccess::expected_revision(m.editor) = 999; }, make_main,
         "VORLIN_StaleRevision", false},
        {"a main of another page changed", keep_other_page, +other_page_change,
         "The main component is on another page; edit it there", true},
        {"a main of another page removed", keep_other_page, +other_page_removal,
         "The main component is on another page; edit it there", true},
        {"the rule's own refusal", [](Model&) {}, +own_refusal, "Select an instance", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Refresh r;
        Model m = model(page(), with_refresh(r));
        ASSERT_TRUE(m.editor.select(m.scene, std::vector<NodeId>{3}));
        c.arrange(m);
        m.status = "Earlier outcome";
        const Affine before = placed(m, 1);
        const auto undo = m.timeline.undo.size();
        const auto steps = m.editor.step_count();
        bool ran = false;
        auto result = m.component_edit([&](ComponentEdit& e) {
            ran = true;
            return c.rule(e);
        });
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), c.message);
        EXPECT_EQ(ran, c.rule_runs);
        EXPECT_EQ(m.status, "Earlier outcome");
        EXPECT_EQ(placed(m, 1), before);
        EXPECT_EQ(m.timeline.undo.size(), undo);
        EXPECT_EQ(m.editor.step_count(), steps);
        EXPECT_EQ(m.editor.selection(), std::vector<NodeId>{3});
        EXPECT_FALSE(m.components.is_main(1));
        EXPECT_FALSE(m.components.is_main(50));  // the other page's main never joins the page's own
        EXPECT_EQ(r.runs, 0);
        if (c.rule_runs) {
            EXPECT_TRUE(m.editor.check_revision(m.scene));  // pinned after the revert
        }
    }
}

TEST(ComponentFrame, RecordsOnlyChangeIsOneStepOfItsOwn) {
    Refresh r;
    Model m = model(page(), with_refresh(r));
    const auto steps = m.editor.step_count();
    ASSERT_TRUE(m.component_edit(make_main));
    EXPECT_EQ(m.status, "Main made");
    EXPECT_TRUE(m.components.is_main(1));
    EXPECT_EQ(m.editor.step_count(), steps);
    ASSERT_EQ(m.timeline.undo.size(), 1u);
    EXPECT_EQ(m.timeline.undo.back().kind(), Stamped::Kind::ModelChange);
    EXPECT_EQ(r.runs, 1);

    m.undo_move();
    EXPECT_FALSE(m.components.is_main(1));
    EXPECT_TRUE(m.timeline.undo.empty());
    m.redo();
    EXPECT_TRUE(m.components.is_main(1));
}

TEST(ComponentFrame, SceneChangeCarriesItsComponentsChange) {
    Refresh r;
    Model m = model(page(), with_refresh(r));
    const Affine before = placed(m, 2);
    ASSERT_TRUE(m.component_edit(move_and_mark));
    EXPECT_EQ(m.status, "Moved and marked");
    EXPECT_EQ(m.editor.selection(), std::vector<NodeId>{2});
    ASSERT_EQ(m.timeline.undo.size(), 1u);
    ASSERT_EQ(m.timeline.undo.back().kind(), Stamped::Kind::EditorStep);
    const auto& changes = std::get<std::optional<vorlin_shell::timeline::ModelChanges>>(m.timeline.undo.back().payload);
    ASSERT_TRUE(changes && changes->components);
    EXPECT_TRUE(m.editor.check_revision(m.scene));

    m.undo_move();
    EXPECT_EQ(placed(m, 2), before);
    EXPECT_FALSE(m.components.is_main(2));
    m.redo();
    EXPECT_NE(placed(m, 2), before);
    EXPECT_TRUE(m.components.is_main(2));
}

TEST(ComponentFrame, RefreshThatWritesJoinsTheStep) {
    struct Case {
        const char* name;
        ComponentResult<void> (*rule)(ComponentEdit&);
        std::size_t editor_steps;  // entries the operation leaves
    };
    const Case cases[] = {
        {"scene change: the refresh widens the operation's entry", move_and_mark, 1},
        {"records only: the refresh records an entry of its own", make_main, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Refresh r;
        r.move = 3;
        Model m = model(page(), with_refresh(r));
        const Affine two = placed(m, 2);
        const Affine three = placed(m, 3);
        const auto steps = m.editor.step_count();
        m.redraw = m.replan = false;
        ASSERT_TRUE(m.component_edit(c.rule));
        EXPECT_EQ(m.editor.step_count(), steps + c.editor_steps);
        ASSERT_EQ(m.timeline.undo.size(), 1u);
        EXPECT_EQ(m.timeline.undo.back().kind(), Stamped::Kind::EditorStep);
        EXPECT_NE(placed(m, 3), three);
        EXPECT_TRUE(m.redraw && m.replan);
        EXPECT_TRUE(m.editor.check_revision(m.scene));
        EXPECT_FALSE(m.last_follow_failure);

        m.undo_move();
        EXPECT_EQ(placed(m, 3), three);
        EXPECT_EQ(placed(m, 2), two);
        EXPECT_FALSE(m.components.is_main(1));
        EXPECT_FALSE(m.components.is_main(2));
        EXPECT_TRUE(m.timeline.undo.empty());
    }
}

TEST(ComponentFrame, NodeMapOnlyChangeRecordsNoStep) {
    Refresh r;
    Model m = model(page(), with_refresh(r));
    std::map<NodeId, Instance> instances{{3, Instance::create(1, 3)}};
    m.adopt_components(Components::from_parts({{1, MainComponent{}}}, {}, std::move(instances)));
    ASSERT_TRUE(m.component_edit([](ComponentEdit& e) -> ComponentResult<void> {
        e.working.instance_mut(3)->layers[1] = 3;
        e.wording = "Renamed a map";
        return {};
    }));
    EXPECT_EQ(m.status, "Renamed a map");
    EXPECT_EQ(m.components.instance(3)->layers.at(1), 3u);
    EXPECT_TRUE(m.timeline.undo.empty());
}

TEST(ComponentFrame, FailedRefreshKeepsTheEditAndSaysSo) {
    struct Case {
        const char* name;
        ComponentResult<void> (*rule)(ComponentEdit&);
        std::optional<NodeId> refresh_moves;
    };
    const Case cases[] = {
        {"records only", make_main, std::nullopt},
        {"records only, refresh wrote first", make_main, 3},
        {"scene change, refresh wrote first", move_and_mark, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Refresh r;
        r.fail = "mains unreadable";
        r.move = c.refresh_moves;
        Model m = model(page(), with_refresh(r));
        const Affine three = placed(m, 3);
        ASSERT_TRUE(m.component_edit(c.rule));
        // The success value stands, and so does the sentence about the instances.
        EXPECT_EQ(m.status, "Instances could not follow their main components: mains unreadable");
        EXPECT_EQ(m.last_follow_failure, "mains unreadable");
        EXPECT_EQ(placed(m, 3), three);  // what the refresh wrote is taken back
        EXPECT_FALSE(m.change_mark);     // the next edit refreshes every instance
        EXPECT_EQ(m.timeline.undo.size(), 1u);
        EXPECT_TRUE(m.editor.check_revision(m.scene));

        // The next good edit clears the failure and says its own outcome.
        r.fail.reset();
        r.move.reset();
        ASSERT_TRUE(m.component_edit([](ComponentEdit& e) -> ComponentResult<void> {
            e.working.mains_mut()[3] = MainComponent{};
            e.wording = "Third main";
            return {};
        }));
        EXPECT_EQ(m.status, "Third main");
        EXPECT_FALSE(m.last_follow_failure);
        EXPECT_FALSE(r.request->scope);  // after a failure every instance is refreshed
    }
}

TEST(ComponentFrame, RefreshTheJournalCannotListLeavesAConsistentStep) {
    // A refresh that commits without a delta: its change can neither join the entry nor be taken
    // back, so the entry keeps the edit alone and the refresh counts as failed.
    Services s = inert_services();
    s.mirror_instances = [](Model& m, Components&, const MirrorRequest&) -> std::expected<void, std::string> {
        Scene edited = m.scene;
        if (!edited.move_by(3, {0, 9})) return std::unexpected(std::string("move refused"));
        if (auto done = m.scene.commit(std::move(edited), {3}, std::nullopt); !done) {
            return std::unexpected(error_text(done.error()));
        }
        return {};
    };
    Model m = model(page(), std::move(s));
    const Affine two = placed(m, 2);
    ASSERT_TRUE(m.component_edit(move_and_mark));
    EXPECT_EQ(m.status, "Instances could not follow their main components: VORLIN_StaleRevision");
    EXPECT_TRUE(m.editor.check_revision(m.scene));
    EXPECT_FALSE(m.change_mark);
    ASSERT_EQ(m.timeline.undo.size(), 1u);
    m.undo_move();
    EXPECT_EQ(placed(m, 2), two);
    EXPECT_FALSE(m.components.is_main(2));
}

TEST(ComponentFrame, ScopeCoversWhatTheEditReached) {
    // Frame 10 is a component set of the variants 11 and 12.
    Scene scene = page({make_node(10, std::nullopt, NodeKind::Frame, rect(0, 200, 300, 300)),
                        make_node(11, 10, NodeKind::Frame, rect(0, 0, 100, 100)),
                        make_node(12, 10, NodeKind::Frame, rect(150, 0, 250, 100))});
    struct Case {
        const char* name;
        bool scoped;
        std::function<ComponentResult<void>(ComponentEdit&)> rule;
        std::optional<std::set<NodeId>> scope;
    };
    const Case cases[] = {
        {"a moved layer and a new main", true, move_and_mark, std::set<NodeId>{2}},
        {"a new main only", true, make_main, std::set<NodeId>{1}},
        {"a set's definitions reach its variants", true,
         [](ComponentEdit& e) -> ComponentResult<void> {
             PropertyDefinition d;
             d.id = 1;
             d.name = "Label";
             d.default_value = PropertyValue::text("Go");
             e.working.definitions_mut()[10] = {d};
             return {};
         },
         std::set<NodeId>{10, 11, 12}},
        {"scoping off", false, make_main, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Refresh r;
        Model m = model(scene, with_refresh(r));
        m.adopt_components(Components::from_parts({{11, MainComponent{}}, {12, MainComponent{}}},
                                                  {{10, ComponentSet{}}}, {}));
        m.scoped_components = c.scoped;
        ASSERT_TRUE(m.change_mark);
        ASSERT_TRUE(m.component_edit(c.rule));
        ASSERT_EQ(r.runs, 1);
        EXPECT_EQ(r.request->scope, c.scope);
        EXPECT_EQ(r.request->foreign, &m.library.scene);
        EXPECT_TRUE(m.change_mark);  // re-armed by the refresh
    }
}

std::map<std::string, std::string>& fake_env() {
    static auto* values = new std::map<std::string, std::string>;
    return *values;
}

std::optional<std::string> from_fake_env(std::string_view name) {
    auto it = fake_env().find(std::string(name));
    if (it == fake_env().end()) return std::nullopt;
    return it->second;
}

TEST(ComponentFrame, CheckRunsWhenTheSwitchIsPresentEvenEmpty) {
    struct Case {
        const char* name;
        std::optional<std::string> value;
        std::uint32_t holds;
        bool scoped;
        int checks;
    };
    const Case cases[] = {
        {"absent", std::nullopt, 0, true, 0},
        {"present but empty", "", 0, true, 1},
        {"0 counts as present", "0", 0, true, 1},
        {"a layout hold skips it", "", 1, true, 0},
        {"a full refresh has nothing to check", "", 0, false, 0},
    };
    vorlin_foundation::env::set_lookup(&from_fake_env);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fake_env().clear();
        if (c.value) fake_env()["VORLIN_COMPONENTS_CHECK"] = *c.value;
        Refresh r;
        Model m = model(page(), with_refresh(r));
        m.refresh_mirrors();  // arms the change mark, so that the refresh can be scoped
        m.layout_holds = c.holds;
        m.scoped_components = c.scoped;
        ASSERT_TRUE(m.component_edit(make_main));
        EXPECT_EQ(r.checks, c.checks);
        EXPECT_EQ(r.request->skip_check, c.holds != 0);
    }
    fake_env().clear();
    vorlin_foundation::env::set_lookup(nullptr);
}

// In a fresh process (the switch is read once): whether the model scopes its refresh.
int scoped_in_child(const char* value) {
    fake_env()["VORLIN_COMPONENTS_SCOPED"] = value;
    vorlin_foundation::env::set_lookup(&from_fake_env);
    Refresh r;
    Model m = model(page(), with_refresh(r));
    m.refresh_mirrors();
    if (!m.component_edit(make_main) || !r.request) return 3;
    return r.request->scope ? 1 : 0;
}

TEST(ComponentFrameSwitch, OnlyZeroTurnsScopingOff) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::_Exit(scoped_in_child("0")), ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(std::_Exit(scoped_in_child("false")), ::testing::ExitedWithCode(1), "");
    EXPECT_EXIT(std::_Exit(scoped_in_child("no")), ::testing::ExitedWithCode(1), "");
}

TEST(ComponentFrame, HeldTextsAreArrangedFirst) {
    int arranged = 0;
    Services s = inert_services();
    s.arrange_held = [&](Model&) { ++arranged; };
    Model m = model(page(), std::move(s));
    ASSERT_TRUE(m.component_edit(make_main));
    EXPECT_EQ(arranged, 0);
    m.held_texts[1] = 120.0;
    EditorAccess::gesture(m.editor) = Gesture::Move(1);
    // Arranging comes before the gesture refusal.
    EXPECT_FALSE(m.component_edit(make_main));
    EXPECT_EQ(arranged, 1);
}

TEST(ComponentFrame, LabelsAndCaptures) {
    Model m = model();
    ASSERT_TRUE(m.rename_layer(1, "Card"));
    m.second_names[70] = "Kept elsewhere";
    const auto first = m.capture_edit_labels();
    const auto second = m.capture_edit_labels();
    EXPECT_GE(first.capture, 1u);
    EXPECT_EQ(second.capture, first.capture + 1);
    EXPECT_EQ(first.label(1), "Card");
    EXPECT_EQ(first.label(70), "Kept elsewhere");
    EXPECT_EQ(first.label(2), std::nullopt);
    // The capture is a copy: a later rename does not reach it.
    ASSERT_TRUE(m.rename_layer(1, "Tile"));
    EXPECT_EQ(first.label(1), "Card");
}

TEST(ComponentFrame, ShaperHandleSharesTheInstalledShaper) {
    Model m = model();
    EXPECT_EQ(m.shaper_handle(), nullptr);
    auto shaper = std::make_shared<vorlin_shell::model::text::testing::TestShaper>();
    m.set_text_services(vorlin_shell::model::text::TextServices{"Sans", shaper, nullptr});
    EXPECT_EQ(m.shaper_handle().get(), shaper.get());
}

TEST(ComponentFrame, MainPageNamesAPageWithoutEntry) {
    Model m = model();
    m.library.origins[40] = 1;
    m.library.origins[41] = 7;
    EXPECT_EQ(m.main_page(40), (std::pair<std::uint64_t, std::string>{1, "Page 1"}));
    EXPECT_EQ(m.main_page(41), (std::pair<std::uint64_t, std::string>{7, "Page 7"}));
    EXPECT_EQ(m.main_page(42), std::nullopt);
}

TEST(ComponentFrame, OwnerOfLayersInsideMains) {
    // Main 10 holds 11 and the instance 12 (of main 20, elsewhere on the page) with its copy 13.
    Scene scene = page({make_node(10, std::nullopt, NodeKind::Frame, rect(0, 200, 300, 300)),
                        make_node(11, 10, NodeKind::Rectangle, rect(0, 0, 50, 50)),
                        make_node(12, 10, NodeKind::Frame, rect(100, 0, 200, 50)),
                        make_node(13, 12, NodeKind::Rectangle, rect(0, 0, 20, 20)),
                        make_node(20, std::nullopt, NodeKind::Frame, rect(0, 400, 100, 450)),
                        make_node(21, 20, NodeKind::Rectangle, rect(0, 0, 20, 20))});
    Model m = model(std::move(scene));
    Instance copy = Instance::create(20, 12);
    copy.layers[21] = 13;
    vorlin_scene::components::BindingMap bindings;
    bindings[11].visible = 4;
    PropertyDefinition shown;
    shown.id = 4;
    shown.name = "Shown";
    shown.default_value = PropertyValue::boolean(true);
    m.adopt_components(Components::with_properties(
        Components::from_parts({{10, MainComponent{}}, {20, MainComponent{}}}, {}, {{12, copy}}),
        {{10, {shown}}}, std::move(bindings)));

    const auto inside = m.layer_owner(11);
    ASSERT_TRUE(inside);
    EXPECT_EQ(inside->main, 10u);
    EXPECT_EQ(inside->component, 10u);
    EXPECT_EQ(inside->visible, 4u);
    ASSERT_EQ(inside->definitions.size(), 1u);
    EXPECT_EQ(inside->definitions[0].name, "Shown");
    EXPECT_EQ(inside->definitions[0].bound, (std::vector<std::pair<NodeId, int>>{{11, 1}}));
    EXPECT_EQ(inside->definitions[0].default_value, PropertyValue::boolean(true));

    EXPECT_EQ(m.layer_owner(12)->main, 10u);  // the instance itself lies in the main
    EXPECT_EQ(m.layer_owner(13), std::nullopt);  // directly inside the instance's copy
    EXPECT_EQ(m.layer_owner(10), std::nullopt);  // a root
    EXPECT_EQ(m.layer_owner(2), std::nullopt);
    EXPECT_EQ(m.layer_owner(99), std::nullopt);

    const Sources sources(m.scene, &m.library.scene);
    EXPECT_TRUE(vorlin_shell::components::contains_instance_of(sources, m.kept_components, 10, 20));
    EXPECT_TRUE(vorlin_shell::components::contains_instance_of(sources, m.kept_components, 10, 10));
    EXPECT_FALSE(vorlin_shell::components::contains_instance_of(sources, m.kept_components, 20, 10));
}

}  // namespace
