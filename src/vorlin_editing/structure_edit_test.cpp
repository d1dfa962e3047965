// The structure edits as one table: inserting shapes and forests, wrapping and ungrouping, each
// with its selection and scope afterwards; every edit that changes the scene is one undo step
// that undo and redo walk exactly, and every refusal leaves scene and editor as they were.
#include "vorlin_editing/structure_edit.hpp"

#include <cmath>
#include <functional>
#include <limits>
#include <numbers>

#include <gtest/gtest.h>

#include "vorlin_editing/editor.hpp"
#include "vorlin_editing/editor_testing.hpp"

namespace vorlin_editing::editor {
namespace {

using testing::begin_move;
using testing::make_node;
using testing::rect;
using vorlin_foundation::Error;
using vorlin_foundation::ErrorKind;
using vorlin_foundation::affine::Affine;
using vorlin_foundation::geometry::Rect;
using vorlin_scene::node::ForestNode;
using vorlin_scene::node::ForestParent;
using vorlin_scene::node::Node;
using vorlin_scene::scene::testing::clipping;
using vorlin_scene::scene::testing::table_difference;

constexpr std::optional<NodeId> top = std::nullopt;
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// 1 and 2 top-level rectangles, group 10 { 11, 12 }, frame 20 { 21 }, frame 30 turned by 90
// degrees at (500, 0), empty.
Scene page() {
    return *Scene::from_nodes(std::vector<Node>{
        make_node(1, top, NodeKind::Rectangle, Rect{0, 0, 10, 10}),
        make_node(2, top, NodeKind::Rectangle, Rect{20, 0, 30, 10}),
        make_node(10, top, NodeKind::Group, Rect{}),
        make_node(11, 10, NodeKind::Rectangle, Rect{40, 0, 50, 10}),
        make_node(12, 10, NodeKind::Rectangle, Rect{60, 0, 70, 10}),
        make_node(20, top, NodeKind::Frame, Rect{0, 100, 100, 200}, Affine::identity(), clipping()),
        make_node(21, 20, NodeKind::Rectangle, Rect{10, 110, 20, 120}),
        make_node(30, top, NodeKind::Frame, Rect{0, 0, 100, 100},
                  Affine::translate(500, 0) * Affine::rotate(std::numbers::pi / 2)),
    });
}

ForestNode tree_node(ForestParent parent, double x, NodeKind kind = NodeKind::Rectangle) {
    ForestNode n;
    n.parent = parent;
    n.kind = kind;
    n.local_bounds = Rect{x, 0, x + 5, 5};
    n.color = 0xFF00FF00u;
    return n;
}

// What an edit answered, reduced to what the table compares: the ids it gave (the new id, the
// new ids, or nothing for a bool) and whether it reported a change.
struct Answer {
    std::vector<NodeId> ids;
    bool changed = false;
};

Result<Answer> from(Result<NodeId> r) {
    if (!r) return std::unexpected(r.error());
    return Answer{{*r}, true};
}
Result<Answer> from(Result<std::vector<NodeId>> r) {
    if (!r) return std::unexpected(r.error());
    return Answer{*r, !r->empty()};
}
Result<Answer> from(Result<bool> r) {
    if (!r) return std::unexpected(r.error());
    return Answer{{}, *r};
}

struct Case {
    const char* name;
    std::function<void(Scene&, Editor&)> prepare;
    std::function<Result<Answer>(Scene&, Editor&)> edit;
    std::optional<ErrorKind> error;
    // After a successful edit: checks of the answer, scene and editor.
    std::function<void(const Answer&, const Scene&, const Editor&)> check;
};

void nothing(Scene&, Editor&) {}

void select(std::vector<NodeId> ids, Scene& scene, Editor& e) { ASSERT_TRUE(e.select(scene, ids)); }

std::function<void(Scene&, Editor&)> selecting(std::vector<NodeId> ids) {
    return [ids](Scene& s, Editor& e) { select(ids, s, e); };
}

std::function<void(Scene&, Editor&)> scoped(NodeId scope) {
    return [scope](Scene&, Editor& e) { EditorAccess::scope(e) = scope; };
}

std::function<Result<Answer>(Scene&, Editor&)> insert(ShapeRequest r, NodeKind kind) {
    return [r, kind](Scene& s, Editor& e) { return from(e.insert_kind(s, r, kind)); };
}

std::function<Result<Answer>(Scene&, Editor&)> forest(std::vector<ForestNode> nodes,
                                                      std::optional<std::vector<std::size_t>> select = {}) {
    return [nodes, select](Scene& s, Editor& e) { return from(e.insert_forest(s, ForestRequest{nodes, select})); };
}

std::function<Result<Answer>(Scene&, Editor&)> wrap(NodeKind kind) {
    return [kind](Scene& s, Editor& e) { return from(e.wrap_selection(s, kind)); };
}

Result<Answer> ungroup(Scene& s, Editor& e) { return from(e.ungroup(s)); }

const Node& node(const Scene& s, NodeId id) { return *s.find(id); }

TEST(StructureEdits, Table) {
    const Case cases[] = {
        // insert_kind
        {"a group is not inserted, even by a stale editor",
         [](Scene& s, Editor&) { ASSERT_TRUE(s.move_by(1, {1, 0})); }, insert(rect(0, 0, 5, 5), NodeKind::Group),
         ErrorKind::UnsupportedBehavior, {}},
        {"nor a frame", nothing, insert(rect(0, 0, 5, 5), NodeKind::Frame), ErrorKind::UnsupportedBehavior, {}},
        {"nor a text", nothing, insert(rect(0, 0, 5, 5), NodeKind::Text(0)), ErrorKind::UnsupportedBehavior, {}},
        {"nor a path", nothing, insert(rect(0, 0, 5, 5), NodeKind::Path(0)), ErrorKind::UnsupportedBehavior, {}},
        {"an ellipse is placed by translation", selecting({1}), insert(rect(10, 20, 110, 100), NodeKind::Ellipse),
         std::nullopt,
         [](const Answer& a, const Scene& s, const Editor& e) {
             const Node& n = node(s, a.ids.front());
             EXPECT_EQ(n.kind(), NodeKind::Ellipse);
             EXPECT_EQ(n.transform(), Affine::translate(10, 20));
             EXPECT_EQ(n.local_bounds(), (Rect{0, 0, 100, 80}));
             EXPECT_EQ(n.color(), 0xFF44AEF2u);
             EXPECT_FALSE(n.parent());
             EXPECT_EQ(e.selection(), a.ids);
         }},
        {"a rectangle keeps its corners as bounds", nothing, insert(rect(10, 20, 110, 100), NodeKind::Rectangle),
         std::nullopt,
         [](const Answer& a, const Scene& s, const Editor&) {
             const Node& n = node(s, a.ids.front());
             EXPECT_EQ(n.transform(), Affine::identity());
             EXPECT_EQ(n.local_bounds(), (Rect{10, 20, 110, 100}));
         }},
        {"an ellipse drawn leftwards", nothing, insert(rect(110, 20, 10, 100), NodeKind::Ellipse),
         ErrorKind::InvalidRect, {}},
        {"a rectangle drawn leftwards", nothing, insert(rect(110, 20, 10, 100), NodeKind::Rectangle),
         ErrorKind::InvalidRect, {}},
        {"an ellipse wider than 1e12", nothing, insert(rect(0, 0, 2e12, 10), NodeKind::Ellipse),
         ErrorKind::CoordinateRange, {}},
        {"an ellipse at a NaN corner", nothing, insert(rect(nan, 0, 10, 10), NodeKind::Ellipse), ErrorKind::NonFinite,
         {}},
        {"under a turned scope the shape still covers the world rectangle", scoped(30),
         insert(rect(420, 10, 480, 50), NodeKind::Rectangle), std::nullopt,
         [](const Answer& a, const Scene& s, const Editor& e) {
             const Node& n = node(s, a.ids.front());
             EXPECT_EQ(n.parent(), 30u);
             const Rect world = s.get(a.ids.front())->rect;
             EXPECT_NEAR(world.min_x, 420, 1e-9);
             EXPECT_NEAR(world.min_y, 10, 1e-9);
             EXPECT_NEAR(world.max_x, 480, 1e-9);
             EXPECT_NEAR(world.max_y, 50, 1e-9);
             EXPECT_EQ(e.scope(), 30u);
         }},
        {"under a scope that is gone", scoped(99), insert(rect(0, 0, 5, 5), NodeKind::Rectangle), ErrorKind::MissingId,
         {}},
        // insert_forest
        {"a position listed twice", nothing, forest({tree_node(ForestParent::top(), 0)}, std::vector<std::size_t>{0, 0}),
         ErrorKind::InvalidPolicy, {}},
        {"a position past the forest", nothing,
         forest({tree_node(ForestParent::top(), 0)}, std::vector<std::size_t>{1}), ErrorKind::InvalidPolicy, {}},
        {"two top-level trees select both roots and leave the scope", scoped(10),
         forest({tree_node(ForestParent::top(), 0, NodeKind::Group), tree_node(ForestParent::earlier(0), 1),
                 tree_node(ForestParent::top(), 2)}),
         std::nullopt,
         [](const Answer& a, const Scene&, const Editor& e) {
             ASSERT_EQ(a.ids.size(), 3u);
             EXPECT_EQ(e.selection(), (std::vector<NodeId>{a.ids[0], a.ids[2]}));
             EXPECT_EQ(e.scope(), std::nullopt);
         }},
        {"a forest under one frame scopes into it", nothing,
         forest({tree_node(ForestParent::existing(20), 0), tree_node(ForestParent::existing(20), 10)}), std::nullopt,
         [](const Answer& a, const Scene&, const Editor& e) {
             EXPECT_EQ(e.selection(), a.ids);
             EXPECT_EQ(e.scope(), 20u);
         }},
        {"chosen positions", nothing,
         forest({tree_node(ForestParent::existing(10), 0), tree_node(ForestParent::existing(20), 10)},
                std::vector<std::size_t>{1}),
         std::nullopt,
         [](const Answer& a, const Scene&, const Editor& e) {
             EXPECT_EQ(e.selection(), std::vector<NodeId>{a.ids[1]});
             EXPECT_EQ(e.scope(), 20u);
         }},
        {"an unknown parent", nothing, forest({tree_node(ForestParent::existing(99), 0)}), ErrorKind::MissingParent,
         {}},
        {"an empty forest", selecting({1}), forest({}), std::nullopt,
         [](const Answer& a, const Scene&, const Editor& e) {
             EXPECT_TRUE(a.ids.empty());
             EXPECT_EQ(e.selection(), std::vector<NodeId>{1});
         }},
        // wrap_selection
        {"wrapping siblings", selecting({11, 12}), wrap(NodeKind::Group), std::nullopt,
         [](const Answer&, const Scene& s, const Editor& e) {
             ASSERT_EQ(e.selection().size(), 1u);
             const Node& w = node(s, e.selection().front());
             EXPECT_EQ(w.kind(), NodeKind::Group);
             EXPECT_EQ(w.parent(), 10u);
             EXPECT_FALSE(w.properties().clip_children);
             EXPECT_EQ(node(s, 11).parent(), w.id());
             EXPECT_EQ(s.get(11)->rect, (Rect{40, 0, 50, 10}));
             EXPECT_EQ(e.scope(), 10u);
         }},
        {"a frame clips its content", selecting({1, 2}), wrap(NodeKind::Frame), std::nullopt,
         [](const Answer&, const Scene& s, const Editor& e) {
             const Node& w = node(s, e.selection().front());
             EXPECT_EQ(w.kind(), NodeKind::Frame);
             EXPECT_TRUE(w.properties().clip_children);
             EXPECT_EQ(e.scope(), std::nullopt);
         }},
        // The parent of the smallest id (10) is used; layer 21 is not its child, which the scene
        // refuses.
        {"wrapping layers of different parents", selecting({11, 21}), wrap(NodeKind::Group),
         ErrorKind::UnsupportedBehavior, {}},
        {"wrapping nothing", nothing, wrap(NodeKind::Group), std::nullopt,
         [](const Answer& a, const Scene&, const Editor&) { EXPECT_FALSE(a.changed); }},
        // ungroup
        {"ungrouping a group and a rectangle", selecting({10, 1}), ungroup, std::nullopt,
         [](const Answer&, const Scene& s, const Editor& e) {
             EXPECT_EQ(s.find(10), nullptr);
             EXPECT_EQ(e.selection(), (std::vector<NodeId>{1, 11, 12}));
             EXPECT_FALSE(node(s, 11).parent());
             EXPECT_EQ(s.get(12)->rect, (Rect{60, 0, 70, 10}));
         }},
        {"ungrouping a frame keeps what it released in place", selecting({20}), ungroup, std::nullopt,
         [](const Answer&, const Scene& s, const Editor& e) {
             EXPECT_EQ(e.selection(), std::vector<NodeId>{21});
             EXPECT_EQ(s.get(21)->rect, (Rect{10, 110, 20, 120}));
         }},
        {"ungrouping inside the scope keeps it",
         [](Scene& s, Editor& e) {
             select({11, 12}, s, e);
             ASSERT_TRUE(e.wrap_selection(s, NodeKind::Group));
             ASSERT_EQ(e.scope(), 10u);
         },
         ungroup, std::nullopt,
         [](const Answer& a, const Scene&, const Editor& e) {
             EXPECT_TRUE(a.changed);
             EXPECT_EQ(e.selection(), (std::vector<NodeId>{11, 12}));
             EXPECT_EQ(e.scope(), 10u);
         }},
        {"ungrouping with no container selected keeps a gesture running",
         [](Scene& s, Editor& e) {
             select({1}, s, e);
             begin_move(e, s, {1});
         },
         ungroup, std::nullopt,
         [](const Answer& a, const Scene&, const Editor& e) {
             EXPECT_FALSE(a.changed);
             EXPECT_TRUE(e.gesture_record());
             EXPECT_EQ(e.gesture(), Gesture::Move(1));
         }},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene = page();
        Editor e;
        c.prepare(scene, e);
        if (::testing::Test::HasFatalFailure()) return;
        const Scene before = scene;
        const auto selection_before = e.selection();
        const auto scope_before = e.scope();
        const std::size_t entries = e.undo_stack().size();

        auto answer = c.edit(scene, e);
        if (c.error) {
            ASSERT_FALSE(answer) << "answered instead of failing";
            EXPECT_EQ(answer.error(), *c.error);
            EXPECT_EQ(table_difference(scene, before), std::nullopt);
            EXPECT_EQ(e.undo_stack().size(), entries);
            EXPECT_EQ(e.selection(), selection_before);
            continue;
        }
        ASSERT_TRUE(answer) << answer.error().debug_string();
        c.check(*answer, scene, e);
        if (table_difference(scene, before) == std::nullopt) {
            EXPECT_EQ(e.undo_stack().size(), entries);
            continue;
        }
        // One undo step, walked exactly both ways.
        ASSERT_EQ(e.undo_stack().size(), entries + 1);
        const Scene after = scene;
        const auto selection_after = e.selection();
        const auto scope_after = e.scope();
        ASSERT_TRUE(*e.undo(scene));
        Scene expected = before;
        expected.raise_next_id(scene.next_id());
        EXPECT_EQ(table_difference(scene, expected), std::nullopt);
        EXPECT_EQ(e.selection(), selection_before);
        EXPECT_EQ(e.scope(), scope_before);
        ASSERT_TRUE(*e.redo(scene));
        EXPECT_EQ(table_difference(scene, after), std::nullopt);
        EXPECT_EQ(e.selection(), selection_after);
        EXPECT_EQ(e.scope(), scope_after);
    }
}

TEST(Revert, TakesTheSceneBackToTheMark) {
    Scene scene = page();
    const Scene before = scene;
    const SceneSnapshot mark = scene.snapshot();
    ASSERT_TRUE(structure_edit::revert(scene, mark));
    EXPECT_EQ(scene.revision(), before.revision());  // nothing changed: nothing applied
    ASSERT_TRUE(scene.move_by(1, {5, 0}));
    ASSERT_TRUE(scene.remove_many(std::vector<NodeId>{10}));
    ASSERT_TRUE(structure_edit::revert(scene, mark));
    EXPECT_EQ(table_difference(scene, before), std::nullopt);
}

}  // namespace
}  // namespace vorlin_editing::editor
