// Flow settling through the model's own text layout: auto-height texts in flows, story threads
// poured from box to box, and the undo step all of it folds into.
#include <gtest/gtest.h>

#include "vorlin_shell/flow_testing.hpp"
#include "vorlin_shell/text_testing.hpp"
#include "vorlin_text/layout/effective.hpp"

namespace {

using namespace vorlin_shell::model;
using namespace vorlin_shell::model::text;
using namespace vorlin_shell::model::text::testing;
using vorlin_layout::auto_layout::FlowDirection;
using vorlin_layout::auto_layout::FlowLayout;
using vorlin_layout::auto_layout::Sizing;
using vorlin_scene::node::NodeSpec;
using vorlin_shell::model::flow_testing::edit;
using vorlin_shell::model::flow_testing::made;

const std::string long_text = "one two three four five six seven eight nine ten eleven twelve";

FlowLayout column() {
    FlowLayout f;
    f.direction = FlowDirection::Vertical;
    f.gap = 10;
    return f;
}

// A column flow frame 10 holding the auto-height text 11 and the rectangle 12 below it; the text
// fills the column's width when `fill` is set.
Page column_page(const std::string& content, bool fill) {
    Page p;
    NodeProperties frame;
    frame.flow = column();
    p.shape(10, std::nullopt, NodeKind::Frame, rect(0, 0, 300, 400), Affine::identity(), frame);
    NodeProperties item;
    if (fill) item.flow_item.sizing.width = Sizing::Fill;
    const double height = 12;
    p.text(11, 10, value(content, TextSizing::AutoHeight), rect(0, 0, fill ? 300 : 100, height), Affine::identity(),
           item);
    p.shape(12, 10, NodeKind::Rectangle, rect(0, 0, 50, 50), Affine::translate(0, height + 10));
    return p;
}

std::vector<Node> nodes_of(const Model& m) { return {m.scene.nodes().begin(), m.scene.nodes().end()}; }

double top_of(const Model& m, NodeId id) { return m.scene.find(id)->transform().ty; }
double height_of(const Model& m, NodeId id) { return m.scene.find(id)->local_bounds().height(); }

double fitted_height(const Model& m, NodeId id, double width) {
    Rect bounds = m.scene.find(id)->local_bounds();
    bounds.max_x = bounds.min_x + width;
    auto fitted = fit_text_box(*m.scene.node_text(id), TextSizing::AutoHeight, bounds, {}, *m.text_services()->shaper);
    if (!fitted) vorlin_foundation::fatal("test text did not fit");
    return fitted->height();
}

TEST(TextFlows, ALongerTextGrowsAndItsFlowArrangesInTheSameStep) {
    Model m = text_model(column_page("a", false));
    const TextReplacement first[] = {{11, value("b", TextSizing::AutoHeight), {}}};
    ASSERT_EQ(m.replace_text_values(first), true);
    m.scene_changed();
    const double short_height = height_of(m, 11);
    ASSERT_EQ(top_of(m, 12), short_height + 10);
    const auto before = nodes_of(m);
    const auto steps = m.editor.undo_stack().size();

    const TextReplacement longer[] = {{11, value(long_text, TextSizing::AutoHeight), {}}};
    ASSERT_EQ(m.replace_text_values(longer), true);
    m.scene_changed();
    EXPECT_EQ(m.status, "Ready");
    EXPECT_GT(height_of(m, 11), short_height * 3);  // wrapped onto several lines
    EXPECT_EQ(height_of(m, 11), fitted_height(m, 11, 100));
    EXPECT_EQ(top_of(m, 12), height_of(m, 11) + 10);
    EXPECT_EQ(m.editor.undo_stack().size(), steps + 1);

    m.undo_move();
    EXPECT_EQ(nodes_of(m), before);
    EXPECT_EQ(m.scene.node_text(11)->content, "b");
}

// A narrower column narrows the filling text: the model's text steps give it its new height and
// the flow arranges again around it. A hook that answers no text steps wins and leaves it alone.
TEST(TextFlows, ANarrowerColumnRefitsAFillingTextUnlessTheHookSaysOtherwise) {
    for (const bool hooked : {false, true}) {
        SCOPED_TRACE(hooked);
        Services services = inert_services();
        if (hooked) services.text_steps = [](Model&) -> std::shared_ptr<flow::TextSteps> { return nullptr; };
        Model m = text_model(column_page(long_text, true), std::make_shared<TestShaper>(), services);
        // Arrange the page once, at the text's height for the whole width.
        edit(m, [&](Scene& s) {
            NodeSpec t = s.find(11)->spec();
            t.local_bounds.max_y = t.local_bounds.min_y + fitted_height(m, 11, 300);
            ASSERT_TRUE(s.apply_nodes(std::vector<Node>{made(t)}));
        });
        const double wide_height = height_of(m, 11);
        ASSERT_EQ(top_of(m, 12), wide_height + 10);
        const auto before = nodes_of(m);

        edit(m, [](Scene& s) {
            NodeSpec f = s.find(10)->spec();
            f.local_bounds.max_x = 120;
            ASSERT_TRUE(s.apply_nodes(std::vector<Node>{made(f)}));
        });
        EXPECT_EQ(m.status, "Ready");
        EXPECT_EQ(m.scene.find(11)->local_bounds().width(), 120);
        if (hooked) {
            EXPECT_EQ(height_of(m, 11), wide_height);
        } else {
            EXPECT_GT(height_of(m, 11), wide_height);
            EXPECT_EQ(height_of(m, 11), fitted_height(m, 11, 120));
        }
        EXPECT_EQ(top_of(m, 12), height_of(m, 11) + 10);

        m.undo_move();
        EXPECT_EQ(nodes_of(m), before);
    }
}

// Box 1's story goes on in box 2: a new text in box 1 pours what does not fit into box 2, in the
// same step; new text services make the next settling pour every thread again.
TEST(TextFlows, ANewStoryTextPoursIntoTheNextBoxInOneStep) {
    Page p;
    p.text(1, std::nullopt, value(long_text, TextSizing::Fixed), rect(0, 0, 100, 30));
    p.text(2, std::nullopt, value("", TextSizing::Fixed), rect(0, 50, 100, 300), Affine::identity(),
           p.painted(continuing(1)));
    Model m = text_model(p);
    const auto before = nodes_of(m);
    const std::string story = "alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu nu xi omicron";
    const TextReplacement story_text[] = {{1, value(story, TextSizing::Fixed), {}}};
    ASSERT_EQ(m.replace_text_values(story_text), true);
    m.scene_changed();
    EXPECT_EQ(m.status, "Ready");

    auto laid = vorlin_text::layout::continued_layout(*m.text_services()->shaper, *m.scene.node_text(1), {100, 30}, {});
    ASSERT_TRUE(laid);
    ASSERT_GT(laid->next, 0u);
    ASSERT_LT(laid->next, story.size());
    EXPECT_EQ(m.scene.node_text(2)->content, story.substr(laid->next));
    EXPECT_EQ(m.scene.find(2)->local_bounds(), rect(0, 50, 100, 300));  // the box keeps its size
    EXPECT_EQ(m.editor.undo_stack().size(), 1u);
    ASSERT_TRUE(m.threads_refit.stamp);

    m.set_text_services(TextServices{"Sans", std::make_shared<TestShaper>(), nullptr});
    EXPECT_FALSE(m.threads_refit.stamp);

    m.undo_move();
    EXPECT_EQ(nodes_of(m), before);
    EXPECT_EQ(m.scene.node_text(1)->content, long_text);
    EXPECT_EQ(m.scene.node_text(2)->content, "");
}

}  // namespace
