#include <gtest/gtest.h>

#include <random>

#include "vorlin_foundation/test_seed.hpp"
#include "vorlin_foundation/utf8.hpp"
#include "vorlin_shell/text_testing.hpp"

namespace vorlin_shell::model::text {
namespace {

using namespace testing;
using vorlin_shell::model::testing::at;
using vorlin_text::editing::CaretMotion;
using vorlin_text::editing::TextEdit;

constexpr NodeId text_id = 10;

// The default page (rectangles 1 to 3) and a text layer at (0, 200).
Page text_page(std::string content = "hello", NodeProperties properties = {}) {
    Page p;
    p.shape(1, std::nullopt, NodeKind::Rectangle, rect(0, 0, 100, 100));
    p.shape(2, std::nullopt, NodeKind::Rectangle, rect(200, 0, 300, 100));
    p.text(text_id, std::nullopt, value(std::move(content), TextSizing::AutoWidth), rect(0, 200, 100, 212),
           Affine::identity(), properties);
    return p;
}

std::string content_of(const Model& m, NodeId id = text_id) {
    const auto v = m.scene.node_text(id);
    return v ? v->content : std::string("<none>");
}

std::size_t steps(const Model& m) { return m.editor.undo_stack().size(); }

void type(Model& m, std::string_view text) {
    for (char c : text) ASSERT_TRUE(m.edit_text(TextEdit::insert(std::string(1, c))));
}

TEST(TextSession, EnteringAndLeaving) {
    Model m = text_model(text_page());
    ASSERT_TRUE(m.begin_text_edit(text_id, std::nullopt));
    EXPECT_EQ(m.status, "Editing text \u00B7 Escape to finish");
    ASSERT_TRUE(m.text_state.session);
    EXPECT_EQ(m.text_state.session->anchor, 0u);
    EXPECT_EQ(m.text_state.session->focus, 5u);  // the whole text
    EXPECT_EQ(m.editor.selection(), std::vector<NodeId>{text_id});
    EXPECT_EQ(m.selected_text(), "hello");
    m.end_text_edit();
    EXPECT_EQ(m.status, "Text editing finished");
    EXPECT_FALSE(m.text_state.session);
    EXPECT_FALSE(m.selected_text());
    m.status.clear();
    m.end_text_edit();  // nothing to leave
    EXPECT_EQ(m.status, "");
}

TEST(TextSession, RefusalsLeaveTheSessionAlone) {
    Page locked = text_page("hello", vorlin_scene::scene::testing::locked());
    Model m = text_model(locked);
    struct Case {
        const char* name;
        NodeId id;
        const char* message;
    };
    const Case cases[] = {
        {"locked", text_id, "Unlock the layer to edit its text"},
        {"rectangle", 1, "Not a text layer"},
        {"missing", 99, "Not a text layer"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto begun = m.begin_text_edit(c.id, std::nullopt);
        ASSERT_FALSE(begun);
        EXPECT_EQ(begun.error(), c.message);
        EXPECT_FALSE(m.text_state.session);
    }
    Model bare = text_model(text_page(), nullptr);
    EXPECT_EQ(bare.begin_text_edit(text_id, std::nullopt).error(), "Text layout is unavailable in this host");
}

TEST(TextSession, WithoutASession) {
    Model m = text_model(text_page());
    EXPECT_EQ(m.edit_text(TextEdit::insert("x")).error(), "No text is being edited");
    EXPECT_EQ(m.set_marked_text("x", std::nullopt).error(), "No text is being edited");
    EXPECT_FALSE(m.text_pointer(at(m, 5, 205), false, 1));
    EXPECT_FALSE(m.text_offset_at(at(m, 5, 205)));
    EXPECT_FALSE(m.text_range_bounds(0, 1));
}

TEST(TextSession, TenTypedCharactersAreOneUndoStep) {
    Model m = text_model(text_page());
    ASSERT_TRUE(m.set_text_selection(text_id, 5, 5));
    const auto before = steps(m);
    type(m, "0123456789");
    EXPECT_EQ(content_of(m), "hello0123456789");
    EXPECT_EQ(steps(m), before + 1);
    EXPECT_EQ(m.text_state.session->focus, 15u);
    m.undo_move();
    EXPECT_EQ(content_of(m), "hello");
}

TEST(TextSession, TypeMoveALayerTypeAreThreeSteps) {
    Model m = text_model(text_page());
    ASSERT_TRUE(m.set_text_selection(text_id, 5, 5));
    const auto before = steps(m);
    type(m, "ab");
    // Move rectangle 2 with a press, a drag and a release.
    m.pointer_down({at(m, 250, 50)});
    m.pointer_drag({at(m, 260, 60)});
    m.up();
    ASSERT_EQ(steps(m), before + 2);
    type(m, "cd");
    EXPECT_EQ(steps(m), before + 3);
    EXPECT_EQ(content_of(m), "helloabcd");
    m.undo_move();
    EXPECT_EQ(content_of(m), "helloab");
}

TEST(TextSession, TheBoxFollowsTheTyping) {
    Model m = text_model(text_page());
    ASSERT_TRUE(m.set_text_selection(text_id, 5, 5));
    type(m, "world");
    // Ten characters of half an em at size 10: the AutoWidth box takes the text's width.
    EXPECT_EQ(m.scene.find(text_id)->local_bounds().width(), 50.0);
}

TEST(TextSession, LeavingAnEmptiedLayerDeletesItInANewStep) {
    Model m = text_model(text_page("ab"));
    ASSERT_TRUE(m.begin_text_edit(text_id, std::nullopt));
    const auto before = steps(m);
    ASSERT_TRUE(m.edit_text(TextEdit::of(TextEdit::Kind::DeleteBackward)));
    EXPECT_EQ(content_of(m), "");
    m.end_text_edit();
    EXPECT_EQ(m.scene.find(text_id), nullptr);
    EXPECT_EQ(steps(m), before + 2);
    m.undo_move();
    EXPECT_EQ(content_of(m), "");
    m.undo_move();
    EXPECT_EQ(content_of(m), "ab");
}

TEST(TextSession, LeavingAnUntouchedNewLayerLeavesNoStep) {
    Model m = text_model(text_page(""));
    const auto before = steps(m);
    vorlin_editing::editor::ForestRequest request;
    vorlin_scene::node::ForestNode node;
    node.kind = m.scene.find(text_id)->kind();
    node.local_bounds = rect(0, 0, 0, 12);
    node.transform = Affine::translate(50, 300);
    request.nodes.push_back(node);
    auto inserted = m.insert_forest(request);
    ASSERT_TRUE(inserted);
    const NodeId created = inserted->front();
    ASSERT_TRUE(m.begin_text_edit(created, std::nullopt));
    m.text_state.session->created = true;
    m.text_state.session->created_at = m.scene.revision().value;
    m.end_text_edit();
    EXPECT_EQ(m.scene.find(created), nullptr);
    EXPECT_EQ(steps(m), before);
}

TEST(TextSession, BackwardsSelectionIsReplacedAsARange) {
    Model m = text_model(text_page("hello world"));
    ASSERT_TRUE(m.begin_text_edit(text_id, std::nullopt));
    m.text_state.session->anchor = 11;
    m.text_state.session->focus = 6;
    EXPECT_EQ(m.selected_text(), "world");
    ASSERT_TRUE(m.edit_text(TextEdit::insert("there")));
    EXPECT_EQ(content_of(m), "hello there");
}

TEST(TextSession, Composition) {
    Model m = text_model(text_page("ab"));
    ASSERT_TRUE(m.set_text_selection(text_id, 1, 1));
    ASSERT_TRUE(m.set_marked_text("xy", std::nullopt));
    EXPECT_EQ(content_of(m), "axyb");
    EXPECT_EQ(m.text_state.session->marked, (std::pair<std::size_t, std::size_t>{1, 3}));
    EXPECT_EQ(m.text_state.session->focus, 3u);
    ASSERT_TRUE(m.set_marked_text("\u00E9", std::pair<std::size_t, std::size_t>{0, 0}));
    EXPECT_EQ(content_of(m), "a\u00E9b");
    EXPECT_EQ(m.text_state.session->focus, 1u);
    struct Case {
        const char* name;
        std::pair<std::size_t, std::size_t> selection;
    };
    const Case refused[] = {{"inside a character", {1, 1}}, {"past the end", {0, 3}}, {"backwards", {2, 0}}};
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(m.set_marked_text("\u00E9", c.selection).error(),
                  "The composed selection must lie inside the composed text");
    }
    EXPECT_EQ(content_of(m), "a\u00E9b");
    // An empty composition takes the marked text out.
    ASSERT_TRUE(m.set_marked_text("", std::nullopt));
    EXPECT_EQ(content_of(m), "ab");
    EXPECT_FALSE(m.text_state.session->marked);
}

TEST(TextSession, SelectionRanges) {
    Model m = text_model(text_page("h\u00E9llo"));
    struct Case {
        std::size_t start, end;
        bool accepted;
    };
    const Case cases[] = {{0, 0, true}, {0, 6, true}, {1, 3, true}, {2, 3, false}, {3, 2, false}, {0, 7, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.start << ".." << c.end);
        auto selected = m.set_text_selection(text_id, c.start, c.end);
        EXPECT_EQ(bool(selected), c.accepted);
        if (!selected) {
            EXPECT_EQ(selected.error(), "The range must lie on character boundaries of the text");
        }
    }
    EXPECT_EQ(m.set_text_selection(1, 0, 0).error(), "Not a text layer");
}

TEST(TextSession, PointerClicks) {
    // Characters are 5 units wide at size 10 (the test shaper's half an em).
    Model m = text_model(text_page("one two\nthree four"));
    ASSERT_TRUE(m.begin_text_edit(text_id, std::nullopt));
    const auto& s = m.text_state.session;
    struct Case {
        const char* name;
        double x, y;
        std::uint32_t clicks;
        std::size_t anchor, focus;
    };
    const Case cases[] = {
        {"caret", 11, 205, 1, 2, 2},
        {"word", 22, 205, 2, 4, 7},
        {"paragraph without its line feed", 22, 205, 3, 0, 7},
        {"second paragraph", 7, 217, 3, 8, 18},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(m.text_pointer(at(m, c.x, c.y), false, c.clicks));
        EXPECT_EQ(s->anchor, c.anchor);
        EXPECT_EQ(s->focus, c.focus);
    }
    // Extending keeps the anchor.
    ASSERT_TRUE(m.text_pointer(at(m, 11, 205), false, 1));
    ASSERT_TRUE(m.text_pointer(at(m, 31, 205), true, 1));
    EXPECT_EQ(s->anchor, 2u);
    EXPECT_EQ(s->focus, 6u);
}

TEST(TextSession, PressesNearTheBox) {
    Model m = text_model(text_page("hello"));
    ASSERT_TRUE(m.begin_text_edit(text_id, std::nullopt));
    const Rect box = m.scene.find(text_id)->local_bounds();
    // Within four view units of the box (at zoom 1) a press hits; farther only an extending one.
    EXPECT_TRUE(m.text_pointer(at(m, box.max_x + 3.9, 205), false, 1));
    EXPECT_EQ(m.text_state.session->focus, 5u);
    EXPECT_FALSE(m.text_pointer(at(m, box.max_x + 20, 205), false, 1));
    EXPECT_TRUE(m.text_pointer(at(m, box.max_x + 20, 205), true, 1));
    EXPECT_EQ(m.text_offset_at(at(m, box.max_x + 50, 205)), 5u);
    EXPECT_EQ(m.text_at(at(m, box.max_x + 3.9, 205)), text_id);
    EXPECT_EQ(m.text_at(at(m, box.max_x + 4.1, 205)), std::nullopt);
    EXPECT_EQ(m.text_at(at(m, 50, 50)), std::nullopt);  // a rectangle, not a text
}

TEST(TextSession, PressOnALaterBoxEditsTheStorysFirstBox) {
    Page p;
    p.text(20, std::nullopt, value("alpha beta gamma", TextSizing::Fixed), rect(0, 0, 100, 12));
    // The later box holds the rest of the story from "gamma".
    p.text(21, std::nullopt, value("gamma", TextSizing::Fixed), rect(0, 100, 100, 112), Affine::identity(),
           p.painted(continuing(20)));
    Model m = text_model(p);
    ASSERT_TRUE(m.begin_text_edit(21, at(m, 11, 105)));
    ASSERT_TRUE(m.text_state.session);
    EXPECT_EQ(m.text_state.session->node, 20u);
    EXPECT_EQ(m.text_state.session->focus, 11u + 2u);
    EXPECT_EQ(m.text_state.session->anchor, 13u);
    // Without a pointer the whole story's first box is selected.
    m.end_text_edit();
    ASSERT_TRUE(m.begin_text_edit(21, std::nullopt));
    EXPECT_EQ(m.selected_text(), "alpha beta gamma");
}

TEST(TextSession, RangeBoundsInViewCoordinates) {
    Model m = text_model(text_page("hello"));
    ASSERT_TRUE(m.begin_text_edit(text_id, std::nullopt));
    const auto caret = m.text_range_bounds(1, 1);
    ASSERT_TRUE(caret);
    const Point origin = at(m, 5, 200);
    EXPECT_NEAR((*caret)[0], origin.x, 1e-9);
    EXPECT_NEAR((*caret)[1], origin.y, 1e-9);
    EXPECT_EQ((*caret)[2], 0.0);
    EXPECT_GT((*caret)[3], 0.0);
    const auto range = m.text_range_bounds(1, 3);
    ASSERT_TRUE(range);
    EXPECT_NEAR((*range)[2], 10.0, 1e-9);
}

TEST(TextSession, AFailedMergingCommitKeepsTheEarlierTyping) {
    Model m = text_model(text_page("ab"));
    ASSERT_TRUE(m.set_text_selection(text_id, 2, 2));
    const auto before = steps(m);
    type(m, "cd");
    ASSERT_EQ(content_of(m), "abcd");
    // A typing style whose family the shaper refuses: the commit takes "cd" back, then fails.
    auto failing = m.scene.node_text(text_id)->style_at(4);
    failing.family = "Failing";
    m.text_state.session->typing_style = failing;
    auto typed = m.edit_text(TextEdit::insert("e"));
    ASSERT_FALSE(typed);
    EXPECT_EQ(m.status, typed.error());
    EXPECT_EQ(content_of(m), "abcd");
    EXPECT_EQ(steps(m), before + 1);
    // Typing goes on into the same step.
    m.text_state.session->typing_style.reset();
    type(m, "e");
    EXPECT_EQ(content_of(m), "abcde");
    EXPECT_EQ(steps(m), before + 1);
    m.undo_move();
    EXPECT_EQ(content_of(m), "ab");
}

TEST(TextSession, EditingALayerThatLostItsText) {
    Model m = text_model(text_page());
    ASSERT_TRUE(m.begin_text_edit(text_id, std::nullopt));
    ASSERT_TRUE(m.editor.select(m.scene, std::vector<NodeId>{text_id}));
    ASSERT_TRUE(m.delete_());
    EXPECT_EQ(m.set_marked_text("x", std::nullopt).error(), "The edited text layer no longer exists");
    EXPECT_TRUE(m.text_state.session);
    EXPECT_EQ(m.edit_text(TextEdit::insert("x")).error(), "The edited text layer no longer exists");
    EXPECT_FALSE(m.text_state.session);
}

// ---- Random editing -----------------------------------------------------------------------------------

bool on_boundary(std::string_view text, std::size_t offset) {
    return offset <= text.size() && vorlin_foundation::utf8::is_boundary(text, offset);
}

TEST(TextSessionRandom, OffsetsStayOnBoundariesAndUndoRestoresEveryRun) {
    const std::vector<std::string> pieces = {
        "a", "Hello", " ", "\n", "word ", "\u0645\u0631\u062D\u0628\u0627", "\u0627",
        "e\u0301", "\u0301", "o\u0308\u0304", "\u00E9", "\U0001F600", "\t", "xyz ",
    };
    constexpr int edits = 2000;
    for (const auto seed : vorlin_foundation::test_seed::seeds({1, 20261217})) {
        const vorlin_foundation::test_seed::Trace trace(seed);
        std::mt19937_64 random(seed.value);
        auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
        Model m = text_model(text_page("start"));
        m.editor.set_unbounded_history(true);
        std::vector<std::string> before_runs;  // the text before each run that made a step
        std::string run_start;
        std::size_t run_steps = 0;
        auto begin_run = [&] {
            ASSERT_TRUE(m.begin_text_edit(text_id, std::nullopt));
            run_start = content_of(m);
            run_steps = steps(m);
        };
        auto end_run = [&] {
            if (content_of(m).empty()) {
                ASSERT_TRUE(m.edit_text(TextEdit::insert("x")));
            }
            if (steps(m) > run_steps) {
                ASSERT_EQ(steps(m), run_steps + 1) << "a run of typing is one step";
                before_runs.push_back(run_start);
            }
            m.end_text_edit();
        };
        begin_run();
        for (int i = 0; i < edits; ++i) {
            SCOPED_TRACE(i);
            const auto& s = *m.text_state.session;
            const std::string content = content_of(m);
            switch (pick(12)) {
                case 0:
                case 1:
                case 2:
                    (void)m.edit_text(TextEdit::insert(pieces[pick(pieces.size())]));
                    break;
                case 3:
                    (void)m.edit_text(TextEdit::of(pick(2) ? TextEdit::Kind::DeleteBackward : TextEdit::Kind::DeleteForward));
                    break;
                case 4:
                    (void)m.edit_text(TextEdit::of(pick(2) ? TextEdit::Kind::DeleteWordBackward
                                                           : TextEdit::Kind::DeleteWordForward));
                    break;
                case 5:
                    (void)m.edit_text(TextEdit::move(static_cast<CaretMotion>(pick(10)), pick(2) == 0));
                    break;
                case 6:
                    (void)m.edit_text(TextEdit::move(pick(2) ? CaretMotion::WordLeft : CaretMotion::WordRight));
                    break;
                case 7: {
                    const std::string& composed = pieces[pick(pieces.size())];
                    const std::size_t end = pick(composed.size() + 1);
                    (void)m.set_marked_text(composed, std::pair<std::size_t, std::size_t>{end, end});
                    break;
                }
                case 8: {
                    const Rect box = m.scene.find(text_id)->local_bounds();
                    const double x = box.min_x - 10 + (box.width() + 20) * (pick(1000) / 1000.0);
                    const double y = box.min_y - 10 + (box.height() + 20) * (pick(1000) / 1000.0);
                    (void)m.text_pointer(at(m, x, y), pick(3) == 0, 1 + static_cast<std::uint32_t>(pick(3)));
                    break;
                }
                case 9: {
                    const std::size_t a = pick(content.size() + 1);
                    const std::size_t b = pick(content.size() + 1);
                    (void)m.set_text_selection(text_id, std::min(a, b), std::max(a, b));
                    break;
                }
                case 10:
                    (void)m.edit_text(TextEdit::of(TextEdit::Kind::SelectAll));
                    break;
                default:
                    end_run();
                    if (::testing::Test::HasFatalFailure()) return;
                    begin_run();
                    break;
            }
            if (::testing::Test::HasFatalFailure()) return;
            ASSERT_TRUE(m.text_state.session);
            const std::string now = content_of(m);
            ASSERT_TRUE(on_boundary(now, s.anchor)) << s.anchor << " in " << now;
            ASSERT_TRUE(on_boundary(now, s.focus)) << s.focus << " in " << now;
            if (s.marked) {
                EXPECT_TRUE(on_boundary(now, s.marked->first) && on_boundary(now, s.marked->second));
            }
            ASSERT_TRUE(m.selected_text());
        }
        end_run();
        if (::testing::Test::HasFatalFailure()) return;
        EXPECT_GT(before_runs.size(), 20u);
        for (auto it = before_runs.rbegin(); it != before_runs.rend(); ++it) {
            m.undo_move();
            ASSERT_EQ(content_of(m), *it);
        }
    }
}

}  // namespace
}  // namespace vorlin_shell::model::text
