// The model's state when new, the calling convention of document changes, the page-name rule, the
// timeline's ordering of scene, rename, model-only, export-settings and page steps, and the names'
// epoch.
#include <gtest/gtest.h>

#include "vorlin_shell/model.hpp"
#include "vorlin_shell/model_testing.hpp"
#include "vorlin_shell/pages.hpp"

namespace {

using namespace vorlin_shell::model;
using namespace vorlin_shell::model::testing;
using vorlin_scene::node::NodeId;
using vorlin_shell::timeline::Stamped;

// Moves layer `id` by (dx, dy) world units in one recorded gesture.
void move(Model& m, NodeId id, double dx, double dy) {
    const auto r = m.scene.get(id)->rect;
    const double x = r.min().x + 10, y = r.min().y + 10;
    m.pointer_down({at(m, x, y)});
    m.pointer_drag({at(m, x + dx, y + dy)});
    m.up();
}

std::size_t count_kind(const Model& m, Stamped::Kind kind) {
    return static_cast<std::size_t>(std::count_if(m.timeline.undo.begin(), m.timeline.undo.end(),
                                                  [&](const Stamped& s) { return s.kind() == kind; }));
}

TEST(NewModel, IsReadyWithOnePageAndNothingToUndo) {
    Model m = model(Scene());
    EXPECT_EQ(m.status, "Ready");
    EXPECT_TRUE(m.redraw && m.replan);
    EXPECT_FALSE(m.content_unsaved());
    EXPECT_EQ(m.shelf.order(), std::vector<std::uint64_t>{1});
    EXPECT_EQ(m.page_id, 1u);
    EXPECT_EQ(m.page_name_of(1), "Page 1");
    EXPECT_EQ(m.shelf.next_page_id, 2u);
    EXPECT_TRUE(m.timeline.undo.empty() && m.timeline.redo.empty());
    EXPECT_TRUE(m.timeline.page_steps.empty() && m.timeline.page_redo.empty());
    EXPECT_EQ(m.names.epoch, 0u);
    EXPECT_TRUE(m.names.names.empty());
    EXPECT_TRUE(m.extensions.empty());
    EXPECT_TRUE(m.export_settings.empty());
    EXPECT_FALSE(m.replaying || m.forked || m.outside_mark);
    ASSERT_TRUE(m.contacts);
    EXPECT_EQ(m.contacts->policy(), vorlin_input::contact::ContactPolicy{});
    EXPECT_EQ(m.wheel_zoom_rate, 0.005);
    EXPECT_EQ(m.wheel_step_bound, 20.0);
    EXPECT_EQ(m.view_settings, (std::array<double, 3>{4.0, 0.75, 1.25}));

    const auto revision = m.scene.revision().value;
    m.undo_move();
    m.redo();
    EXPECT_EQ(m.status, "Ready");
    EXPECT_EQ(m.scene.revision().value, revision);
    EXPECT_TRUE(m.timeline.undo.empty() && m.timeline.redo.empty());
}

TEST(NewModel, TwoModelsHaveDifferentMarkEpochs) {
    const Model a = model();
    const Model b = model();
    EXPECT_NE(a.saved.stamp, b.saved.stamp);
}

TEST(Convention, AnEditDuringADragIsRefusedAndChangesNothing) {
    Model m = model();
    ASSERT_TRUE(m.rename_layer(2, "Before"));
    m.pointer_down({at(m, 50, 50)});
    m.pointer_drag({at(m, 80, 80)});
    const auto undo = m.timeline.undo.size();
    const auto clock = m.timeline.clock;
    const auto selection = m.editor.selection();
    const std::string status = m.status;
    using Attempt = std::function<std::expected<void, std::string>(Model&)>;
    const std::vector<std::pair<const char*, Attempt>> attempts = {
        {"rename", [](Model& x) { return x.rename_layer(1, "A"); }},
        {"extension", [](Model& x) { return x.set_extension("k", "v"); }},
        {"export settings", [](Model& x) { return x.set_export_settings({{}, {{1, {}}}}); }},
        {"page name", [](Model& x) { return x.rename_page(1, "Cover"); }},
    };
    for (const auto& [name, attempt] : attempts) {
        SCOPED_TRACE(name);
        auto done = attempt(m);
        ASSERT_FALSE(done);
        EXPECT_EQ(done.error(), "Finish the current gesture first");
        EXPECT_EQ(m.timeline.undo.size(), undo);
        EXPECT_EQ(m.timeline.clock, clock);
        EXPECT_EQ(m.editor.selection(), selection);
        EXPECT_EQ(m.status, status);
    }
    EXPECT_EQ(m.layer_name(1), std::nullopt);
    EXPECT_EQ(m.extension("k"), std::nullopt);
    EXPECT_EQ(m.page_name_of(1), "Page 1");
    m.up();
    EXPECT_TRUE(m.rename_layer(1, "A"));
}

TEST(PageNames, TrimmedSingleLineAndAtMost256Characters) {
    struct Case {
        std::string name;
        std::string stored;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"  Cover  ", "Cover", ""},
        {"", "", "Page names cannot be empty"},
        {" \t\u3000", "", "Page names cannot be empty"},
        {"a\tb", "", "Page names are a single line"},
        {"a\x7f" "b", "", "Page names are a single line"},
        {"a\u0085b", "", "Page names are a single line"},
        {"a\u009fb", "", "Page names are a single line"},
        {std::string(256, 'p'), std::string(256, 'p'), ""},
        {std::string(257, 'p'), "", "Page names are at most 256 characters"},
        {[] { std::string s; for (int i = 0; i < 256; ++i) s += "\u00e9"; return s; }(), "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto named = vorlin_shell::model::pages::page_name(c.name);
        if (c.error.empty()) {
            ASSERT_TRUE(named);
            if (!c.stored.empty()) {
                EXPECT_EQ(*named, c.stored);
            }
        } else {
            ASSERT_FALSE(named);
            EXPECT_EQ(named.error(), c.error);
        }
    }
}

TEST(Timeline, RenamingTwiceAndUndoingOnceGivesTheFirstNameAndSelection) {
    Model m = model();
    m.select_layer(2, false);
    ASSERT_TRUE(m.rename_layer(1, "First"));
    m.select_layer(3, false);
    ASSERT_TRUE(m.rename_layer(1, "Second"));
    m.select_layer(1, false);
    m.undo_move();
    EXPECT_EQ(m.status, "Rename undone");
    EXPECT_EQ(m.layer_name(1), "First");
    EXPECT_EQ(m.editor.selection(), std::vector<NodeId>{3});
    // The rename on top of the future list is redone by itself.
    m.undo_move();
    m.redo();
    EXPECT_EQ(m.layer_name(1), "First");
    EXPECT_EQ(m.status, "Rename redone");
}

TEST(Timeline, WritingFourThousandNinetySevenNamesChangesTheEpochOnce) {
    layer_names::Names names;
    for (NodeId id = 1; id <= 4096; ++id) names.write(id, "n");
    EXPECT_EQ(names.epoch, 0u);
    names.write(4097, "n");
    const auto epoch = names.epoch;
    EXPECT_NE(epoch, 0u);
    EXPECT_EQ(names.changed, std::vector<NodeId>{4097});
    names.write(4098, std::nullopt);
    EXPECT_EQ(names.epoch, epoch);
}

TEST(Timeline, AnEditorKeepingNStepsLeavesAtMostNSceneStepsButEveryRename) {
    Model m = model();
    const std::size_t n = vorlin_editing::editor::history_limit;
    for (std::size_t i = 0; i < n + 4; ++i) {
        move(m, 1, i % 2 == 0 ? 10 : -10, 0);
        if (i % 50 == 0) {
            ASSERT_TRUE(m.rename_layer(2, "r" + std::to_string(i)));
        }
    }
    m.sync_timeline();
    EXPECT_EQ(m.editor.undo_stack().size(), n);
    EXPECT_EQ(count_kind(m, Stamped::Kind::EditorStep), n);
    EXPECT_EQ(count_kind(m, Stamped::Kind::Rename), 6u);
}

TEST(Timeline, RedoWithBothFutureListsEmptyDoesNothingNotEvenAnEditorRedo) {
    Model m = model();
    move(m, 1, 30, 0);
    m.undo_move();
    ASSERT_EQ(m.editor.redo_stack().size(), 1u);
    m.timeline.redo.clear();
    const auto revision = m.scene.revision().value;
    m.status = "quiet";
    m.redo();
    EXPECT_EQ(m.scene.revision().value, revision);
    EXPECT_EQ(m.editor.redo_stack().size(), 1u);
    EXPECT_EQ(m.status, "quiet");
}

TEST(Timeline, UndoTakesTheNewestOfAPageChangeAndAMove) {
    Model m = model();
    ASSERT_TRUE(m.rename_page(1, "Cover"));
    move(m, 1, 30, 0);
    m.undo_move();
    EXPECT_EQ(m.scene.get(1)->rect.min().x, 0);
    EXPECT_EQ(m.page_name_of(1), "Cover");
    m.undo_move();
    EXPECT_EQ(m.status, "Page change undone");
    EXPECT_EQ(m.page_name_of(1), "Page 1");
    // Redo in the opposite order.
    m.redo();
    EXPECT_EQ(m.status, "Page change redone");
    EXPECT_EQ(m.page_name_of(1), "Cover");
    EXPECT_EQ(m.scene.get(1)->rect.min().x, 0);
    m.redo();
    EXPECT_EQ(m.scene.get(1)->rect.min().x, 30);
}

TEST(Timeline, AnEditAfterUndoingAPageChangeLeavesNothingToRedo) {
    Model m = model();
    ASSERT_TRUE(m.rename_page(1, "Cover"));
    m.undo_move();
    ASSERT_EQ(m.timeline.page_redo.size(), 1u);
    move(m, 1, 30, 0);
    m.status = "quiet";
    m.redo();
    EXPECT_EQ(m.page_name_of(1), "Page 1");
    EXPECT_EQ(m.status, "quiet");
    EXPECT_TRUE(m.timeline.page_redo.empty());
}

TEST(Timeline, PageMovesCheckTheOrderAndFailedStepsAreDropped) {
    Model m = model();
    ASSERT_TRUE(m.add_page(std::nullopt));
    ASSERT_TRUE(m.add_page(std::nullopt));
    ASSERT_EQ(m.shelf.order(), (std::vector<std::uint64_t>{1, 2, 3}));
    ASSERT_TRUE(m.move_page(3, 0));
    EXPECT_EQ(m.shelf.order(), (std::vector<std::uint64_t>{3, 1, 2}));
    std::swap(m.shelf.slots[0], m.shelf.slots[1]);  // moved elsewhere behind the timeline's back
    m.undo_move();
    EXPECT_EQ(m.status, "The page order changed");
    EXPECT_EQ(m.timeline.page_steps.size(), 2u);
    EXPECT_TRUE(m.timeline.page_redo.empty());
}

TEST(Timeline, AddedPagesComeOutAndBackAndTheLastPageStays) {
    Model m = model();
    ASSERT_EQ(m.add_page("Five"), 2u);
    m.undo_move();
    EXPECT_EQ(m.status, "Page change undone");
    EXPECT_EQ(m.shelf.order(), std::vector<std::uint64_t>{1});
    EXPECT_EQ(m.page_id, 1u);
    ASSERT_EQ(m.timeline.page_redo.size(), 1u);
    EXPECT_TRUE(m.timeline.page_redo.back().second.change->contents);
    // Redo puts the same page back and shows it.
    m.redo();
    EXPECT_EQ(m.status, "Page change redone");
    EXPECT_EQ(m.shelf.order(), (std::vector<std::uint64_t>{1, 2}));
    EXPECT_EQ(m.page_name_of(2), "Five");
    EXPECT_EQ(m.page_id, 2u);
    EXPECT_FALSE(m.timeline.page_steps.back().second.change->contents);

    auto only = std::make_shared<vorlin_shell::timeline::PageChange>();
    only->page = 1;
    const vorlin_shell::timeline::PageOp first{vorlin_shell::timeline::PageOp::Kind::Added, only};
    Model lone = model();
    auto refused = vorlin_shell::model::pages::apply_page_change(lone, first, true);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "A document keeps at least one page");
    auto missing = vorlin_shell::model::pages::apply_page_change(lone, first, false);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "The page is missing");
}

TEST(Timeline, ModelOnlyAndExportSettingsStepsUndoAndRedoByThemselves) {
    Model m = model();
    m.select_layer(1, false);
    using vorlin_document::exports::ExportConstraint;
    const vorlin_shell::timeline::ExportSetting png{vorlin_document::exports::ExportFormat::Png,
                                                    ExportConstraint::of_scale(2), "@2x", true};
    ASSERT_TRUE(m.set_export_settings({{{1, {}}}, {{1, {png}}}}));
    EXPECT_EQ(m.export_settings.at(1).front(), png);
    m.select_layer(2, false);
    m.undo_move();
    EXPECT_EQ(m.status, "Export settings change undone");
    EXPECT_TRUE(m.export_settings.empty());
    EXPECT_EQ(m.editor.selection(), std::vector<NodeId>{1});
    m.redo();
    EXPECT_EQ(m.status, "Export settings change redone");
    EXPECT_EQ(m.editor.selection(), std::vector<NodeId>{2});
    EXPECT_EQ(m.export_settings.at(1).front(), png);

    // A variables-only step: its own entry, undone with the selection that still exists.
    m.select_layer(3, false);
    Variables before = m.variables;
    auto made = m.variables.create_collection("Tokens");
    ASSERT_TRUE(made);
    m.record_delta(VariablesDelta::between(before, m.variables), std::nullopt);
    ASSERT_EQ(m.timeline.undo.back().kind(), Stamped::Kind::ModelChange);
    ASSERT_TRUE(m.scene.remove_many(std::vector<NodeId>{3}));
    m.editor.adopt_scene(m.scene);
    m.undo_move();
    EXPECT_EQ(m.status, "Change undone");
    EXPECT_EQ(m.variables.collections().size(), before.collections().size());  // ids are not reused
    EXPECT_TRUE(m.editor.selection().empty());
    m.redo();
    EXPECT_EQ(m.status, "Change redone");
    EXPECT_EQ(m.variables.collections().size(), before.collections().size() + 1);
}

}  // namespace
