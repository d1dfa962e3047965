// Timeline records: folding model-side changes into the latest editor step or a step of their own,
// and keeping the editor entries in step with the editor's history.
#include "vorlin_shell/timeline.hpp"

#include <gtest/gtest.h>

#include "vorlin_shell/model_testing.hpp"

namespace {

using namespace vorlin_shell::timeline;
using namespace vorlin_shell::model::testing;
using vorlin_shell::model::Components;

// Moves layer 1 sideways by ten times `dx` in one recorded gesture: press inside it, drag, release.
void move_once(vorlin_shell::model::Model& m, double dx) {
    const auto r = m.scene.get(1)->rect;
    m.pointer_down({at(m, r.min().x + 10, r.min().y + 10)});
    m.pointer_drag({at(m, r.min().x + 10 + 10 * dx, r.min().y + 10)});
    m.up();
}

ModelChanges renamed(NodeId layer, std::string to) {
    ModelChanges c;
    c.renames.push_back({{}, {}, std::nullopt, std::move(to), layer});
    return c;
}

TEST(Fold, IntoTheLatestEditorStepOrAStepOfItsOwn) {
    Timeline t;
    t.undo.push_back(Stamped::editor_step(1));
    t.redo.push_back(Stamped::editor_step(0));
    fold_into_last_step(t, renamed(1, "a"), {});
    ModelChanges second = renamed(2, "b");
    second.text_styles = std::pair{std::make_shared<const TextStyleLibrary>(), std::make_shared<const TextStyleLibrary>()};
    const auto after = second.text_styles->second;
    fold_into_last_step(t, second, {});
    ModelChanges third;
    third.text_styles = std::pair{std::make_shared<const TextStyleLibrary>(), std::make_shared<const TextStyleLibrary>()};
    const auto latest = third.text_styles->second;
    fold_into_last_step(t, third, {});
    ASSERT_EQ(t.undo.size(), 1u);
    const auto& held = std::get<std::optional<ModelChanges>>(t.undo.back().payload);
    ASSERT_TRUE(held);
    ASSERT_EQ(held->renames.size(), 2u);
    EXPECT_EQ(held->renames[1].layer, 2u);
    // The pair keeps the first step's before and takes the newest after.
    EXPECT_NE(held->text_styles->second, after);
    EXPECT_EQ(held->text_styles->second, latest);
    // A fold made while something waits to be redone is a new edit: the undone step cannot come back
    // over it.
    EXPECT_TRUE(t.redo.empty());

    t.undo.push_back(Stamped{Rename{{}, {}, std::nullopt, std::string("x"), 3}, 2});
    t.stamp = 5;
    fold_into_last_step(t, renamed(4, "c"), {7});
    ASSERT_EQ(t.undo.size(), 3u);
    EXPECT_EQ(t.undo.back().kind(), Stamped::Kind::ModelChange);
    EXPECT_EQ(t.undo.back().stamp, 5u);
    EXPECT_EQ(std::get<ModelChangeStep>(t.undo.back().payload).selection_before, std::vector<NodeId>{7});
    EXPECT_TRUE(t.redo.empty());
}

TEST(Sync, EditorEntriesFollowTheEditorsHistory) {
    auto m = model();
    Timeline& t = m.timeline;
    for (int i = 0; i < 3; ++i) move_once(m, 1 + i);
    EXPECT_EQ(t.editor_entries, 3u);
    EXPECT_EQ(t.undo.size(), 3u);
    const auto stamp = t.stamp;
    t.sync(m.editor);
    EXPECT_EQ(t.stamp, stamp + 1);
    EXPECT_EQ(t.undo.size(), 3u);

    // A reset editor counts from zero again: the timeline starts afresh.
    t.redo.push_back(Stamped::editor_step(1));
    t.unlimited = true;
    m.editor.reset();
    t.sync(m.editor);
    EXPECT_TRUE(t.undo.empty());
    EXPECT_TRUE(t.redo.empty());
    EXPECT_FALSE(t.unlimited);
    EXPECT_EQ(t.editor_entries, 0u);
}

TEST(Sync, TheOldestEditorEntriesGoWhenTheEditorDropsItsOldestSteps) {
    auto m = model();
    for (int i = 0; i < 258; ++i) {
        move_once(m, i % 2 == 0 ? 1 : -1);
        if (i == 0) {
            ASSERT_TRUE(m.rename_layer(2, "kept"));
        }
    }
    EXPECT_EQ(m.editor.undo_stack().size(), 256u);
    EXPECT_EQ(m.timeline.editor_entries, 256u);
    EXPECT_EQ(m.timeline.undo.size(), 257u);  // the rename stays
}

TEST(Sync, ADroppedEditorStepLeavesItsModelSideUndoable) {
    // A components change of its own, then one folded into an editor step that the editor later
    // drops: the folded change stays undoable, so undoing all and redoing all gives back each state.
    auto m = model();
    auto components_step = [&](bool fold, const std::string& value) {
        m.sync_timeline();
        Components after = m.components;
        after.mains_mut()[3] = vorlin_scene::components::MainComponent{{{"n", value}}};
        ModelChanges changes;
        changes.components = std::make_shared<const ComponentsDelta>(ComponentsDelta::between(m.components, after));
        m.components = std::move(after);
        if (fold) {
            fold_into_last_step(m.timeline, std::move(changes), m.editor.selection());
        } else {
            m.timeline.undo.push_back(Stamped{ModelChangeStep{std::move(changes), {}, {}}, m.timeline.stamp});
        }
    };
    auto main_3 = [&]() -> std::string {
        const auto found = m.components.mains().find(3);
        return found == m.components.mains().end() ? "none" : found->second.values.at("n");
    };
    components_step(false, "own step");
    move_once(m, 1);
    components_step(true, "with the move");
    for (int i = 0; i < 256; ++i) move_once(m, i % 2 == 0 ? -1 : 1);
    EXPECT_EQ(m.timeline.editor_entries, 256u);
    ASSERT_GE(m.timeline.undo.size(), 2u);
    EXPECT_EQ(m.timeline.undo[1].kind(), Stamped::Kind::ModelChange);

    while (!m.timeline.undo.empty()) m.undo_move();
    EXPECT_EQ(main_3(), "none");
    m.redo();
    EXPECT_EQ(main_3(), "own step");
    m.redo();
    EXPECT_EQ(main_3(), "with the move");
}

TEST(Redo, AChangeFoldedIntoAnOlderStepForgetsUndoneSteps) {
    // Undo a model-only step, then fold a change into the editor step now newest: redoing the undone
    // step would write over the folded change.
    auto m = model();
    move_once(m, 1);
    auto set_main = [&](const std::string& value) {
        m.sync_timeline();
        Components after = m.components;
        after.mains_mut()[1] = vorlin_scene::components::MainComponent{{{"n", value}}};
        ModelChanges changes;
        changes.components = std::make_shared<const ComponentsDelta>(ComponentsDelta::between(m.components, after));
        m.components = std::move(after);
        return changes;
    };
    m.timeline.undo.push_back(Stamped{ModelChangeStep{set_main("own step"), {}, {}}, m.timeline.stamp});
    m.undo_move();
    ASSERT_EQ(m.timeline.redo.size(), 1u);
    fold_into_last_step(m.timeline, set_main("folded"), {});
    EXPECT_TRUE(m.timeline.redo.empty());
    m.redo();
    EXPECT_EQ(m.components.mains().at(1).values.at("n"), "folded");
}

TEST(Redo, ANewModelStepForgetsUndonePageSteps) {
    // Redo after a new step may not bring back a page change undone before it.
    for (const bool fold : {false, true}) {
        SCOPED_TRACE(fold ? "folded" : "own step");
        auto m = model();
        const std::string name(m.page_name_of(m.page_id).value_or(""));
        ASSERT_TRUE(m.rename_page(1, "Renamed"));
        m.undo_move();
        ASSERT_EQ(m.page_name_of(m.page_id), name);
        const auto before = m.variables;
        ASSERT_TRUE(m.variables.create_collection("Tokens"));
        const auto delta = vorlin_shell::model::VariablesDelta::between(before, m.variables);
        if (fold) {
            ModelChanges changes;
            changes.variables = std::make_shared<const vorlin_shell::model::VariablesDelta>(delta);
            m.sync_timeline();
            fold_into_last_step(m.timeline, std::move(changes), {});
        } else {
            m.record_delta(delta, std::nullopt);
        }
        EXPECT_TRUE(m.timeline.page_redo.empty());
        m.redo();
        EXPECT_EQ(m.page_name_of(m.page_id), name);
    }
}

}  // namespace
