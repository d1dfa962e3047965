// Pages of a document: adding, deleting, renaming, moving and showing them, their undo records in
// order with the scene's own steps, the limits, and pages whose ids must be checked when shown.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "vorlin_shell/model.hpp"
#include "vorlin_shell/model_testing.hpp"
#include "vorlin_shell/pages.hpp"
#include "vorlin_shell/pages_testing.hpp"

namespace {

using namespace vorlin_shell::model;
using namespace vorlin_shell::model::testing;
using vorlin_shell::model::pages::testing::stored_page;

Model with_pages(std::initializer_list<const char*> extra) {
    Model m = model();
    for (const char* name : extra) {
        if (!m.add_page(name)) vorlin_foundation::fatal("test page refused");
    }
    if (!m.switch_page(1)) vorlin_foundation::fatal("test switch refused");
    return m;
}

std::vector<std::string> names_of(const Model& m) {
    std::vector<std::string> out;
    for (const auto& info : m.page_list()) out.push_back(info.name);
    return out;
}

TEST(Pages, ANewPageTakesTheFirstFreeDefaultNameAfterThePageShowing) {
    Model m = with_pages({"Page 3"});
    ASSERT_EQ(names_of(m), (std::vector<std::string>{"Page 1", "Page 3"}));
    auto added = m.add_page(std::nullopt);
    ASSERT_TRUE(added);
    EXPECT_EQ(m.page_name_of(*added), "Page 4");
    EXPECT_EQ(names_of(m), (std::vector<std::string>{"Page 1", "Page 4", "Page 3"}));
    EXPECT_EQ(m.page_id, *added);
    EXPECT_EQ(m.status, "Added Page 4");
    EXPECT_EQ(m.scene.node_count(), 0u);
    EXPECT_EQ(m.camera.center.x, 0.0);
    EXPECT_EQ(m.camera.zoom, 1.0);
    // Undo takes it out and shows the page that showed before.
    m.undo_move();
    EXPECT_EQ(names_of(m), (std::vector<std::string>{"Page 1", "Page 3"}));
    EXPECT_EQ(m.page_id, 1u);
    EXPECT_EQ(m.scene.node_count(), 3u);
}

TEST(Pages, RefusalsAnswerTheirMessages) {
    Model m = with_pages({"Two"});
    const std::string long_name(257, 'x');
    struct Case {
        const char* what;
        std::expected<void, std::string> got;
        std::string message;
    };
    const auto added = [&](std::string_view name) -> std::expected<void, std::string> {
        auto id = m.add_page(name);
        if (!id) return std::unexpected(id.error());
        return {};
    };
    const Case cases[] = {
        {"empty name", added("  "), "Page names cannot be empty"},
        {"two lines", added("a\nb"), "Page names are a single line"},
        {"C1 control", added("a\u0085b"), "Page names are a single line"},
        {"too long", added(long_name), "Page names are at most 256 characters"},
        {"rename unknown", m.rename_page(99, "X"), "Unknown page 99"},
        {"rename empty", m.rename_page(1, ""), "Page names cannot be empty"},
        {"delete unknown", m.delete_page(99), "Unknown page 99"},
        {"move unknown", m.move_page(99, 0), "Unknown page 99"},
        {"switch unknown", m.switch_page(99), "Unknown page 99"},
        {"switch core unknown", m.switch_to(42), "Unknown page 42"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(c.got);
        EXPECT_EQ(c.got.error(), c.message);
    }
    EXPECT_EQ(names_of(m), (std::vector<std::string>{"Page 1", "Two"}));
    EXPECT_EQ(m.timeline.page_steps.size(), 1u);  // only the add that made "Two"

    Model lone = model();
    auto refused = lone.delete_page(1);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "A document keeps at least one page");
    auto last = lone.remove_page_at(0);
    ASSERT_FALSE(last);
    EXPECT_EQ(last.error(), "A document keeps at least one page");
}

TEST(Pages, OperationsReportWhatTheyDid) {
    Model m = model();
    ASSERT_TRUE(m.add_page("  Cover  "));
    EXPECT_EQ(m.status, "Added Cover");
    EXPECT_EQ(m.page_name_of(2), "Cover");  // stored trimmed
    ASSERT_TRUE(m.rename_page(2, "Back"));
    EXPECT_EQ(m.status, "Page renamed");
    ASSERT_TRUE(m.move_page(2, 0));
    EXPECT_EQ(m.status, "Page moved");
    ASSERT_TRUE(m.switch_page(1));
    EXPECT_EQ(m.status, "Showing Page 1");
    ASSERT_TRUE(m.delete_page(2));
    EXPECT_EQ(m.status, "Deleted Back");
    m.undo_move();
    EXPECT_EQ(m.status, "Page change undone");
    m.redo();
    EXPECT_EQ(m.status, "Page change redone");
}

TEST(Pages, ChangesThatChangeNothingRecordNothing) {
    Model m = with_pages({"Two", "Three"});
    const auto steps = m.timeline.page_steps.size();
    m.status = "quiet";
    ASSERT_TRUE(m.rename_page(2, "Two"));
    ASSERT_TRUE(m.rename_page(2, " Two "));
    ASSERT_TRUE(m.move_page(2, 1));
    ASSERT_TRUE(m.switch_page(1));
    EXPECT_EQ(m.status, "quiet");
    EXPECT_EQ(m.timeline.page_steps.size(), steps);
    // An index past the end moves the page to the last place.
    ASSERT_TRUE(m.move_page(1, 50));
    EXPECT_EQ(m.shelf.order(), (std::vector<std::uint64_t>{2, 3, 1}));
    m.undo_move();
    EXPECT_EQ(m.shelf.order(), (std::vector<std::uint64_t>{1, 2, 3}));
}

TEST(Pages, DeletingThePageShowingShowsItsNeighbourAndUndoBringsItBack) {
    struct Case {
        std::uint64_t deleted;
        std::uint64_t shown_after;
    };
    for (const Case c : {Case{2, 3}, Case{3, 2}, Case{1, 2}}) {
        SCOPED_TRACE(c.deleted);
        Model m = with_pages({"Two", "Three"});
        ASSERT_TRUE(m.switch_page(c.deleted));
        const std::size_t layers = m.scene.node_count();
        const auto before = m.shelf.order();
        ASSERT_TRUE(m.delete_page(c.deleted));
        EXPECT_EQ(m.page_id, c.shown_after);
        EXPECT_FALSE(m.page_name_of(c.deleted));
        m.undo_move();
        EXPECT_EQ(m.shelf.order(), before);
        EXPECT_EQ(m.page_id, c.deleted);
        EXPECT_EQ(m.scene.node_count(), layers);
        m.redo();
        EXPECT_FALSE(m.page_name_of(c.deleted));
    }
}

TEST(Pages, ADocumentHoldsAtMost1024Pages) {
    Model m = model();
    for (int i = 1; i < 1024; ++i) ASSERT_TRUE(m.add_page(std::nullopt));
    ASSERT_EQ(m.shelf.slots.size(), 1024u);
    auto refused = m.add_page(std::nullopt);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "A document holds at most 1024 pages");
    EXPECT_EQ(m.shelf.slots.size(), 1024u);
}

TEST(Pages, TheUndoListKeepsTheNewest256PageChanges) {
    Model m = model();
    for (int i = 0; i < 257; ++i) ASSERT_TRUE(m.rename_page(1, "Name " + std::to_string(i)));
    ASSERT_EQ(m.timeline.page_steps.size(), 256u);
    EXPECT_EQ(m.timeline.page_steps.front().second.change->name_after, "Name 1");
    for (int i = 0; i < 300; ++i) m.undo_move();
    EXPECT_EQ(m.page_name_of(1), "Name 0");
}

TEST(Pages, PageChangesAndSceneStepsUndoInStampOrder) {
    Model m = model();
    m.select_layer(1, false);
    ASSERT_TRUE(m.nudge(10, 0));
    ASSERT_TRUE(m.rename_page(1, "Cover"));
    ASSERT_TRUE(m.nudge(5, 0));
    auto added = m.add_page(std::nullopt);
    ASSERT_TRUE(added);
    m.undo_move();  // the add: back on page 1
    EXPECT_EQ(m.page_id, 1u);
    EXPECT_EQ(m.shelf.slots.size(), 1u);
    EXPECT_EQ(m.scene.get(1)->rect.min().x, 15);
    m.undo_move();
    EXPECT_EQ(m.scene.get(1)->rect.min().x, 10);
    EXPECT_EQ(m.page_name_of(1), "Cover");
    m.undo_move();
    EXPECT_EQ(m.page_name_of(1), "Page 1");
    EXPECT_EQ(m.scene.get(1)->rect.min().x, 10);
    m.undo_move();
    EXPECT_EQ(m.scene.get(1)->rect.min().x, 0);
    m.redo();
    m.redo();
    EXPECT_EQ(m.page_name_of(1), "Cover");
    EXPECT_EQ(m.scene.get(1)->rect.min().x, 10);
}

TEST(Pages, EveryPageKeepsItsOwnHistoryAndSelection) {
    Model m = model();
    m.select_layer(1, false);
    ASSERT_TRUE(m.nudge(10, 0));
    ASSERT_TRUE(m.add_page(std::nullopt));
    EXPECT_TRUE(m.editor.selection().empty());
    EXPECT_TRUE(m.editor.undo_stack().empty());
    ASSERT_TRUE(m.switch_page(1));
    EXPECT_EQ(m.editor.selection(), std::vector<NodeId>{1});
    m.undo_move();  // the add is newer than the nudge: it goes first, from page 1 too
    EXPECT_EQ(m.shelf.slots.size(), 1u);
    m.undo_move();
    EXPECT_EQ(m.scene.get(1)->rect.min().x, 0);
}

TEST(Pages, PageChangesWaitForAGestureAndSwitchingCancelsIt) {
    Model m = with_pages({"Two"});
    m.pointer_down({at(m, 50, 50)});
    m.pointer_drag({at(m, 80, 80)});
    ASSERT_NE(m.editor.gesture().kind(), vorlin_editing::editor::Gesture::Kind::Idle);
    const auto steps = m.timeline.page_steps.size();
    for (const auto& refused : {m.rename_page(2, "X"), m.move_page(2, 0), m.delete_page(2)}) {
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error(), "Finish the current gesture first");
    }
    EXPECT_EQ(m.timeline.page_steps.size(), steps);
    // Showing another page cancels the drag: page 1 is parked as it was before it.
    ASSERT_TRUE(m.switch_page(2));
    ASSERT_TRUE(m.switch_page(1));
    EXPECT_EQ(m.editor.gesture().kind(), vorlin_editing::editor::Gesture::Kind::Idle);
    EXPECT_EQ(m.scene.get(1)->rect.min().x, 0);
}

TEST(Pages, SwitchingFinishesThePenAndPointEditingFirstAndFollowsOnThePageShown) {
    std::vector<std::string> calls;
    Services s = inert_services();
    s.pen_finish = [&calls](Model& m) -> std::optional<std::string> {
        calls.push_back("pen on " + std::to_string(m.page_id));
        return std::string("Path added");
    };
    s.end_path_edit = [&calls](Model& m) { calls.push_back("points on " + std::to_string(m.page_id)); };
    s.follow_shown_page = [&calls](Model& m) { calls.push_back("follow on " + std::to_string(m.page_id)); };
    Model m = model(page(), std::move(s));
    ASSERT_TRUE(m.add_page("Two"));
    calls.clear();
    ASSERT_TRUE(m.switch_page(1));
    EXPECT_EQ(calls, (std::vector<std::string>{"pen on 2", "points on 2", "follow on 1"}));
    EXPECT_EQ(m.status, "Showing Page 1");
}

TEST(Pages, APendingNoteFollowsTheNextShowingStatusOnce) {
    Model m = with_pages({"Two"});
    m.shelf.note = "a note";
    ASSERT_TRUE(m.switch_page(2));
    EXPECT_EQ(m.status, "Showing Two; a note");
    ASSERT_TRUE(m.switch_page(1));
    EXPECT_EQ(m.status, "Showing Page 1");
}

TEST(Pages, NewLayersNeverTakeAnIdUsedOnAnotherPage) {
    Model m = with_pages({"Two"});
    ASSERT_TRUE(m.switch_page(2));
    EXPECT_GE(m.scene.next_id(), 4u);
    m.add_ellipse();
    for (const auto& node : m.scene.nodes()) EXPECT_GT(node.id(), 3u);
}

// ---- Pages whose stored summary was wrong ------------------------------------------------------------

// A document whose page 1 shows rectangles 1 to 3 (and `extra`) and whose page 2 is kept as read,
// holding `ids` but with a summary that says otherwise.
Model mislabelled(std::vector<NodeId> ids, std::vector<Node> extra = {}) {
    std::vector<Node> nodes;
    for (NodeId id : ids) nodes.push_back(make_node(id, std::nullopt, NodeKind::Rectangle, rect(0, 0, 10, 10)));
    auto scene = Scene::from_nodes(nodes);
    if (!scene) vorlin_foundation::fatal("test page refused");
    auto stored = std::make_shared<vorlin_document::page_summary::StoredPage>(
        *stored_page(*scene, 2, {{ids.front(), "First"}}));
    stored->summary.ids = {900'000};  // not what the page holds
    stored->summary.max_used = 900'000;
    stored->summary.next_id = 900'001;
    LoadedDocument doc;
    LoadedPage first;
    first.id = 1;
    first.name = "One";
    first.scene = page(std::move(extra));
    first.camera = view();
    LoadedPage second;
    second.id = 2;
    second.name = "Two";
    second.stored = stored;
    doc.pages = {std::move(first), std::move(second)};
    doc.active_page = 1;
    auto m = Model::from_loaded(std::move(doc), {});
    if (!m) vorlin_foundation::fatal("test document refused");
    return std::move(*m);
}

TEST(Pages, APageUnlikeItsSummaryHasItsIdsChecked) {
    Model m = mislabelled({50, 51});
    ASSERT_TRUE(m.switch_page(2));
    EXPECT_EQ(m.status, "Showing Two; page 2 was not what the file said of it; its ids were checked");
    EXPECT_TRUE(m.scene.find(50));
    EXPECT_FALSE(m.shelf.note);
}

TEST(Pages, APageUnlikeItsSummaryWhoseIdsCollideIsRenumbered) {
    Model m = mislabelled({2, 3, 4});
    ASSERT_TRUE(m.switch_page(2));
    EXPECT_EQ(m.status, "Showing Two; page 2 was not what the file said of it; its ids were checked and renumbered");
    std::vector<NodeId> ids;
    for (const auto& node : m.scene.nodes()) ids.push_back(node.id());
    // Fresh ids from one above every id the document knew of, in the order of the old ones.
    ASSERT_EQ(ids.size(), 3u);
    EXPECT_GT(ids[0], 900'000u);
    EXPECT_EQ(ids[1], ids[0] + 1);
    EXPECT_EQ(ids[2], ids[0] + 2);
    EXPECT_EQ(m.layer_name(ids[0]), "First");
    EXPECT_FALSE(m.layer_name(2));
    EXPECT_TRUE(m.editor.undo_stack().empty());
    // Page 1 is untouched.
    ASSERT_TRUE(m.switch_page(1));
    EXPECT_TRUE(m.scene.find(2) && m.scene.find(3));
}

TEST(Pages, APageThatCannotTakeFreshIdsStaysAsItWasAndSaysSo) {
    constexpr NodeId top = std::numeric_limits<NodeId>::max() - 1;
    Model m = mislabelled({2, 3}, {make_node(top, std::nullopt, NodeKind::Rectangle, rect(0, 0, 1, 1))});
    ASSERT_TRUE(m.switch_page(2));
    EXPECT_EQ(m.status, "Showing Two; Page 2 could not take fresh ids: VORLIN_Capacity");
    EXPECT_TRUE(m.scene.find(2) && m.scene.find(3));
    EXPECT_EQ(m.layer_name(2), "First");
}

}  // namespace
