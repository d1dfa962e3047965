// Flow settling after an edit: the cheap way out, wrapping texts, story threads, failures and the
// undo step the consequences fold into.
#include <gtest/gtest.h>

#include "vorlin_shell/flow_testing.hpp"
#include "vorlin_shell/model_testing.hpp"

namespace {

using namespace vorlin_shell::model;
using namespace vorlin_shell::model::flow_testing;
using vorlin_foundation::ErrorKind;
using vorlin_layout::auto_layout::FlowDirection;
using vorlin_layout::auto_layout::FlowLayout;

Model model_of(Scene scene, std::shared_ptr<RuleText> text) {
    return vorlin_shell::model::testing::model(std::move(scene), with_text(std::move(text)));
}

Node moved_right(const Scene& scene, NodeId id, double by) {
    NodeSpec s = scene.find(id)->spec();
    s.transform.tx += by;
    return made(s);
}

Node widened(const Scene& scene, NodeId id, double by) {
    NodeSpec s = scene.find(id)->spec();
    s.local_bounds.max_x += by;
    return made(s);
}

// A first edit that settles: the parents that held wrapping layers are known from then on.
void settle_once(Model& m) {
    edit(m, [](Scene& s) { ASSERT_TRUE(s.apply_nodes(std::vector<Node>{moved_right(s, 12, 1)})); });
}

FlowLayout row() {
    FlowLayout f;
    f.direction = FlowDirection::Horizontal;
    f.gap = 10;
    return f;
}

// A row flow frame 10 holding an auto-height text 11 and a rectangle 12 before it.
Scene flow_page() {
    NodeSpec frame = spec(10, std::nullopt, NodeKind::Frame, Rect{0, 0, 400, 100});
    frame.properties.flow = row();
    return page_of({frame, spec(12, 10, NodeKind::Rectangle, Rect{0, 0, 50, 50}),
                    spec(11, 10, NodeKind::Text(auto_text), Rect{0, 0, 100, 20}, 60, 0)});
}

// Frames 10 and 20; frame 10 holds the auto-height text 11 and the wrapping rectangle 12, frame 20
// the auto-height text 21.
Scene wrap_page() {
    return page_of({spec(10, std::nullopt, NodeKind::Frame, Rect{0, 0, 300, 300}),
                    spec(11, 10, NodeKind::Text(auto_text), Rect{0, 0, 100, 50}),
                    with_paint(spec(12, 10, NodeKind::Rectangle, Rect{0, 0, 40, 40}, 150, 0), wrap_paint),
                    spec(20, std::nullopt, NodeKind::Frame, Rect{0, 0, 300, 300}, 400, 0),
                    spec(21, 20, NodeKind::Text(auto_text), Rect{0, 0, 100, 20})});
}

TEST(SettleFlows, APageWithoutFlowsWrapsOrThreadsAnswersFalseAndLeavesHistoryAlone) {
    auto text = std::make_shared<RuleText>();
    Model m = model_of(vorlin_shell::model::testing::page(), text);
    edit(m, [](Scene& s) { ASSERT_TRUE(s.apply_nodes(std::vector<Node>{moved_right(s, 1, 5)})); });
    ASSERT_EQ(m.editor.undo_stack().size(), 1u);
    const auto step = m.editor.undo_stack().back();
    const auto revision = m.scene.revision();
    EXPECT_FALSE(m.settle_flows({}));
    EXPECT_EQ(m.editor.undo_stack().back(), step);  // the very same entry
    EXPECT_EQ(m.scene.revision(), revision);
    EXPECT_EQ(text->fits + text->refits + text->pours, 0);
}

TEST(SettleFlows, NothingToFoldIntoOrAGestureRunningAnswersFalse) {
    auto text = std::make_shared<RuleText>();
    Model m = model_of(flow_page(), text);
    EXPECT_FALSE(m.settle_flows({}));  // no undo step yet
    edit(m, [](Scene& s) { ASSERT_TRUE(s.apply_nodes(std::vector<Node>{widened(s, 12, 5)})); });
    m.pointer_down({vorlin_shell::model::testing::at(m, 20, 20)});
    m.pointer_drag({vorlin_shell::model::testing::at(m, 40, 40)});
    const auto revision = m.scene.revision();
    EXPECT_FALSE(m.settle_flows({}));
    EXPECT_EQ(m.scene.revision(), revision);
}

TEST(SettleFlows, AStaleEditorShowsItsErrorAndChangesNothing) {
    auto text = std::make_shared<RuleText>();
    Model m = model_of(flow_page(), text);
    edit(m, [](Scene& s) { ASSERT_TRUE(s.apply_nodes(std::vector<Node>{widened(s, 12, 5)})); });
    ASSERT_TRUE(m.scene.apply_nodes(std::vector<Node>{widened(m.scene, 12, 5)}));  // behind the editor's back
    const auto revision = m.scene.revision();
    EXPECT_FALSE(m.settle_flows({}));
    EXPECT_EQ(m.status, "VORLIN_StaleRevision");
    EXPECT_EQ(m.scene.revision(), revision);
}

TEST(SettleFlows, OneUndoTakesBackTheEditWithItsArrangement) {
    auto text = std::make_shared<RuleText>();
    Model m = model_of(flow_page(), text);
    const std::vector<Node> before(m.scene.nodes().begin(), m.scene.nodes().end());
    const double text_x = m.scene.find(11)->transform().tx;
    edit(m, [](Scene& s) { ASSERT_TRUE(s.apply_nodes(std::vector<Node>{widened(s, 12, 30)})); });
    EXPECT_EQ(m.scene.find(11)->transform().tx, text_x + 30);  // the flow moved the text along
    EXPECT_EQ(m.editor.undo_stack().size(), 1u);
    EXPECT_EQ(text->refits, 1);  // the flow changed: auto heights were looked at
    m.undo_move();
    EXPECT_EQ(std::vector<Node>(m.scene.nodes().begin(), m.scene.nodes().end()), before);
    m.redo();
    EXPECT_EQ(m.scene.find(11)->transform().tx, text_x + 30);
}

TEST(SettleFlows, MovingAWrappingLayerRefitsTheTextsOfBothFrames) {
    auto text = std::make_shared<RuleText>();
    Model m = model_of(wrap_page(), text);
    settle_once(m);
    edit(m, [](Scene& s) { ASSERT_TRUE(s.reparent(12, 20, true)); });
    EXPECT_EQ(height_of(m.scene, 11), 20.0);  // frame 10's text closes up
    EXPECT_EQ(height_of(m.scene, 21), 50.0);  // frame 20's flows around the layer
    EXPECT_EQ(m.wrap_parents.last_parents, (std::set<flow::ParentKey>{20}));
    m.undo_move();
    EXPECT_EQ(height_of(m.scene, 11), 50.0);
    EXPECT_EQ(height_of(m.scene, 21), 20.0);
    EXPECT_EQ(m.scene.find(12)->parent().to_optional(), std::optional<NodeId>(10));
    EXPECT_EQ(m.editor.undo_stack().size(), 1u);
}

TEST(SettleFlows, RemovingTheLastWrapRefitsItsParentOnceMore) {
    auto text = std::make_shared<RuleText>();
    Model m = model_of(wrap_page(), text);
    settle_once(m);
    edit(m, [](Scene& s) {
        NodeSpec plain = s.find(12)->spec();
        plain.properties.paint.reset();
        ASSERT_TRUE(s.apply_nodes(std::vector<Node>{made(plain)}));
    });
    EXPECT_EQ(height_of(m.scene, 11), 20.0);
    EXPECT_TRUE(m.wrap_parents.last_parents.empty());
    const int fits = text->fits;
    edit(m, [](Scene& s) { ASSERT_TRUE(s.apply_nodes(std::vector<Node>{moved_right(s, 12, 5)})); });
    EXPECT_EQ(text->fits, fits);  // no parent is affected any more
}

TEST(SettleFlows, AWrapRefitStopsAfterFourPassesAndSkipsTinyChanges) {
    struct Case {
        const char* name;
        double drift;
        double jitter;
        int fits;        // fits asked for text 11 (the only text under frame 10)
        double height;   // of text 11 afterwards
    };
    // Frame 20's text 21 is not under a wrapping parent; frame 10 holds one wrap, so text 11 fits
    // to 50 plus the drift of the fits so far plus the jitter.
    const std::vector<Case> cases = {
        {"heights that keep changing: four passes", 1.0, 0.0, 4, 50.0 + 4.0},
        {"0.001 is too little to write", 0.0, 0.001, 1, 50.0},
        {"just above 0.001 is written, then stays", 0.0, 0.0011, 2, 50.0011},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto text = std::make_shared<RuleText>();
        text->drift = c.drift;
        text->jitter = c.jitter;
        Model m = model_of(wrap_page(), text);
        edit(m, [](Scene& s) { ASSERT_TRUE(s.apply_nodes(std::vector<Node>{moved_right(s, 12, 5)})); });
        EXPECT_EQ(text->fits, c.fits);
        EXPECT_NEAR(height_of(m.scene, 11), c.height, 1e-9);
    }
}

TEST(SettleFlows, AFailureLeavesTheSceneAsBeforeSettlingAndTheEditUndoable) {
    struct Case {
        const char* name;
        bool refit_fails;
        bool pour_fails;
    };
    const std::vector<Case> cases = {{"auto heights after the solver", true, false},
                                     {"a story thread", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto text = std::make_shared<RuleText>();
        if (c.refit_fails) text->refit_error = vorlin_foundation::Error(ErrorKind::CoordinateRange);
        if (c.pour_fails) text->pour_error = vorlin_foundation::Error(ErrorKind::CoordinateRange);
        // The flow page with a story from box 30 to box 31 beside it.
        NodeSpec frame = spec(10, std::nullopt, NodeKind::Frame, Rect{0, 0, 400, 100});
        frame.properties.flow = row();
        Model m = model_of(page_of({frame, spec(12, 10, NodeKind::Rectangle, Rect{0, 0, 50, 50}),
                                    spec(11, 10, NodeKind::Text(auto_text), Rect{0, 0, 100, 20}, 60, 0),
                                    spec(30, std::nullopt, NodeKind::Text(fixed_text), Rect{0, 0, 50, 70}),
                                    with_paint(spec(31, std::nullopt, NodeKind::Text(fixed_text),
                                                    Rect{0, 0, 50, 10}, 0, 200),
                                               continues_paint(30))},
                                   {30}),
                           text);
        const std::vector<Node> initial(m.scene.nodes().begin(), m.scene.nodes().end());
        m.scene_changed();
        const auto mark = m.scene.snapshot();
        const auto selection = m.editor.selection();
        ASSERT_TRUE(m.scene.apply_nodes(std::vector<Node>{widened(m.scene, 12, 30)}));
        m.editor.record_structure(m.scene, mark, selection, m.editor.scope());
        const std::vector<Node> edited(m.scene.nodes().begin(), m.scene.nodes().end());
        EXPECT_FALSE(m.settle_flows({}));
        EXPECT_EQ(std::vector<Node>(m.scene.nodes().begin(), m.scene.nodes().end()), edited);
        EXPECT_EQ(m.status, "VORLIN_CoordinateRange");
        EXPECT_EQ(m.editor.undo_stack().size(), 1u);
        m.undo_move();
        EXPECT_EQ(std::vector<Node>(m.scene.nodes().begin(), m.scene.nodes().end()), initial);
    }
}

TEST(SettleFlows, OnlyTheThreadsAChangeReachedPourAgainUntilABoxLeavesItsStory) {
    // Stories 1 -> 2 and 3 -> 4 -> 5, all at the top level.
    auto text = std::make_shared<RuleText>();
    auto box = [](NodeId id, std::optional<NodeId> continues, double y) {
        NodeSpec s = spec(id, std::nullopt, NodeKind::Text(fixed_text), Rect{0, 0, 50, 30}, 0, y);
        return continues ? with_paint(s, continues_paint(*continues)) : s;
    };
    Model m = model_of(page_of({box(1, {}, 0), box(2, 1, 100), box(3, {}, 200), box(4, 3, 300), box(5, 4, 400)},
                               {1, 3, 4}),
                       text);
    edit(m, [](Scene& s) { ASSERT_TRUE(s.apply_nodes(std::vector<Node>{with_height(*s.find(1), 45)})); });
    EXPECT_EQ(m.threads_refit.last_heads, (std::vector<NodeId>{1, 3}));  // the first settling sees all
    EXPECT_EQ(height_of(m.scene, 2), 45.0);

    edit(m, [](Scene& s) { ASSERT_TRUE(s.apply_nodes(std::vector<Node>{with_height(*s.find(1), 60)})); });
    EXPECT_EQ(m.threads_refit.last_heads, (std::vector<NodeId>{1}));
    EXPECT_EQ(height_of(m.scene, 2), 60.0);
    EXPECT_EQ(m.editor.undo_stack().size(), 2u);

    edit(m, [](Scene& s) {
        NodeSpec alone = s.find(5)->spec();
        alone.properties.paint.reset();
        ASSERT_TRUE(s.apply_nodes(std::vector<Node>{made(alone)}));
    });
    EXPECT_EQ(m.threads_refit.last_heads, (std::vector<NodeId>{1, 3}));  // box 5 left: every thread
    EXPECT_EQ(m.threads_refit.refit_count, 2u + 1u + 2u);
}

}  // namespace
