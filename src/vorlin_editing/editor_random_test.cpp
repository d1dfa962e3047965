// Random edit sessions on a page of about 5,000 layers: inserts, forests, wraps, ungroups,
// deletions, selections, undo, redo and cancel in any order, with the scene's splice and patch
// self-checks on. Nothing stops the process, a refused edit leaves the scene as it was, and
// undoing everything gives the first scene back while redoing everything gives the last one,
// table by table.
#include <random>

#include <gtest/gtest.h>

#include "vorlin_editing/editor.hpp"
#include "vorlin_editing/editor_testing.hpp"
#include "vorlin_foundation/env.hpp"
#include "vorlin_foundation/test_seed.hpp"

namespace vorlin_editing::editor {
namespace {

using testing::make_node;
using vorlin_foundation::affine::Affine;
using vorlin_foundation::geometry::Rect;
using vorlin_scene::node::ForestNode;
using vorlin_scene::node::ForestParent;
using vorlin_scene::node::Node;
using vorlin_scene::scene::testing::table_difference;

std::optional<std::string> self_checks(std::string_view name) {
    if (name == "VORLIN_SCENE_PATCH_CHECK" || name == "VORLIN_SPLICE_CHECK") return "";
    return std::nullopt;
}

// Before any switch is first read.
[[maybe_unused]] const bool checks_on = [] {
    vorlin_foundation::env::set_lookup(&self_checks);
    return true;
}();

#ifdef NDEBUG
constexpr int edits = 2'000;
constexpr NodeId page_size = 5'000;
#else
// The sanitized build checks every splice against a full build at a tenth of the cost.
constexpr int edits = 250;
constexpr NodeId page_size = 1'000;
#endif

class Session {
public:
    explicit Session(std::uint64_t seed) : rng_(seed) {}

    Scene build_page() {
        // Top-level frames, groups and leaves; containers hold more of the same, a few levels deep.
        std::vector<Node> nodes;
        std::vector<NodeId> containers;
        for (NodeId id = 1; id <= page_size; ++id) {
            std::optional<NodeId> parent;
            if (!containers.empty() && chance(0.8)) parent = containers[pick(containers.size())];
            const int k = static_cast<int>(pick(10));
            const NodeKind kind = k < 2 ? NodeKind::Group : k < 4 ? NodeKind::Frame : k < 7 ? NodeKind::Rectangle
                                                                                          : NodeKind::Ellipse;
            vorlin_scene::node::NodeProperties props;
            props.clip_children = kind == NodeKind::Frame && chance(0.5);
            props.hidden = chance(0.03);
            props.locked = chance(0.03);
            const double x = coordinate();
            const double y = coordinate();
            const double w = 1 + static_cast<double>(pick(200));
            const double h = 1 + static_cast<double>(pick(200));
            nodes.push_back(make_node(id, parent, kind, Rect{0, 0, w, h}, Affine::translate(x, y), props));
            if (kind.can_have_children()) containers.push_back(id);
        }
        return *Scene::from_nodes(nodes);
    }

    // One random operation. Refused edits must leave the scene as it was.
    void step(Scene& scene, Editor& e) {
        const Scene before = scene;
        bool edit = false;
        bool refused = false;
        bool stale_selection = false;
        const auto note = [&](const auto& result) {
            edit = true;
            refused = !result.has_value();
        };
        switch (pick(12)) {
        case 0:
        case 1: {
            const double x = coordinate();
            const double y = coordinate();
            const double w = chance(0.05) ? -5 : 1 + static_cast<double>(pick(50));
            note(e.insert_kind(scene, ShapeRequest{x, y, x + w, y + 10, {1, 2, 3, 255}},
                               chance(0.5) ? NodeKind::Rectangle : NodeKind::Ellipse));
            break;
        }
        case 2:
            note(e.insert_forest(scene, random_forest(scene)));
            break;
        case 3:
            select_siblings(scene, e);
            note(e.wrap_selection(scene, chance(0.5) ? NodeKind::Group : NodeKind::Frame));
            break;
        case 4:
            select_some(scene, e, 3);
            note(e.ungroup(scene));
            break;
        case 5:
            select_some(scene, e, 4);
            if (chance(0.1)) {
                // A front end holding on to an id the scene lost: an error value, the selection kept.
                e.replace_selection({e.selection().empty() ? 1 : e.selection().front(), 9'999'999});
                stale_selection = true;
            }
            note(e.delete_selection(scene));
            if (stale_selection) {
                ASSERT_TRUE(refused);
                e.replace_selection({});
            }
            break;
        case 6:
        case 7:
            select_some(scene, e, 5);
            break;
        case 8:
        case 9:
            ASSERT_TRUE(e.undo(scene));
            break;
        case 10:
            ASSERT_TRUE(e.redo(scene));
            break;
        default:
            ASSERT_TRUE(e.cancel(scene));
            break;
        }
        if (edit && refused) {
            ASSERT_EQ(table_difference(scene, before), std::nullopt);
        }
        for (const NodeId id : e.selection()) {
            ASSERT_NE(scene.find(id), nullptr) << "selected " << id;
        }
        if (e.scope()) {
            ASSERT_NE(scene.find(*e.scope()), nullptr);
        }
    }

private:
    bool chance(double p) { return std::uniform_real_distribution<double>(0, 1)(rng_) < p; }
    std::size_t pick(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_); }
    double coordinate() { return static_cast<double>(pick(4000)) - 500; }

    NodeId any(const Scene& scene) { return scene.nodes()[pick(scene.node_count())].id(); }

    std::optional<NodeId> any_container(const Scene& scene) {
        for (int tries = 0; tries < 20; ++tries) {
            const NodeId id = any(scene);
            if (scene.find(id)->kind().can_have_children()) return id;
        }
        return std::nullopt;
    }

    void select_some(const Scene& scene, Editor& e, std::size_t most) {
        std::vector<NodeId> ids;
        const std::size_t n = pick(most + 1);
        for (std::size_t i = 0; i < n && scene.node_count() > 0; ++i) ids.push_back(any(scene));
        if (chance(0.05)) ids.push_back(9'999'999);  // an id the scene does not know
        (void)e.select(scene, ids);
    }

    // Up to three children of one container, or of the page; sometimes a stray layer too.
    void select_siblings(const Scene& scene, Editor& e) {
        const auto parent = chance(0.3) ? std::nullopt : any_container(scene);
        const auto siblings = parent ? scene.children(*parent) : scene.roots();
        std::vector<NodeId> ids;
        for (std::size_t i = 0; i < 3 && !siblings.empty(); ++i) ids.push_back(siblings[pick(siblings.size())]);
        if (chance(0.1) && scene.node_count() > 0) ids.push_back(any(scene));
        (void)e.select(scene, ids);
    }

    ForestRequest random_forest(const Scene& scene) {
        ForestRequest r;
        const std::size_t n = pick(6);
        for (std::size_t i = 0; i < n; ++i) {
            ForestNode node;
            const int k = static_cast<int>(pick(4));
            node.kind = k == 0 ? NodeKind::Group : k == 1 ? NodeKind::Frame : NodeKind::Rectangle;
            node.local_bounds = Rect{0, 0, 10, 10};
            node.transform = Affine::translate(coordinate(), coordinate());
            if (i > 0 && chance(0.4) && r.nodes[i - 1].kind.can_have_children()) {
                node.parent = ForestParent::earlier(i - 1);
            } else if (chance(0.5)) {
                // Mostly containers; now and then a leaf or an unknown id, which the scene refuses.
                const auto c = any_container(scene);
                node.parent = ForestParent::existing(chance(0.1) ? 9'999'999 : c ? *c : any(scene));
            }
            r.nodes.push_back(node);
        }
        if (chance(0.2) && n > 0) r.select = std::vector<std::size_t>{pick(n + 1)};
        return r;
    }

    std::mt19937_64 rng_;
};

TEST(RandomEdits, UndoingEverythingGivesTheFirstSceneAndRedoingEverythingTheLast) {
    for (const auto seed : vorlin_foundation::test_seed::seeds({1, 20260507})) {
        const vorlin_foundation::test_seed::Trace trace(seed);
        Session session(seed.value);
        Scene scene = session.build_page();
        const Scene first = scene;
        Editor e;
        e.set_unbounded_history(true);
        for (int i = 0; i < edits; ++i) {
            session.step(scene, e);
            if (::testing::Test::HasFatalFailure()) return;
        }
        while (*e.redo(scene)) {
        }
        const Scene last = scene;
        std::size_t undone = 0;
        while (*e.undo(scene)) ++undone;
        EXPECT_EQ(undone, e.redo_stack().size());
        Scene expected_first = first;
        expected_first.raise_next_id(scene.next_id());
        EXPECT_EQ(table_difference(scene, expected_first), std::nullopt);
        while (*e.redo(scene)) {
        }
        EXPECT_EQ(table_difference(scene, last), std::nullopt);
        EXPECT_TRUE(e.redo_stack().empty());
    }
}

}  // namespace
}  // namespace vorlin_editing::editor
