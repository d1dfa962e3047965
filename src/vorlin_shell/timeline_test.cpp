// Timeline records: folding model-side changes into the latest editor step or a step of their own,
// and keeping the editor entries in step with the editor's history.
#include "vorlin_shell/timeline.hpp"

#include <gtest/gtest.h>

#include "vorlin_shell/model_testing.hpp"

namespace {

using namespace vorlin_shell::timeline;
using namespace vorlin_shell::model::testing;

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
    EXPECT_EQ(t.redo.size(), 1u);  // folding is part of the step: nothing is emptied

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

}  // namespace
