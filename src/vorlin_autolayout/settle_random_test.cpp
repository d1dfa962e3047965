// Random edits on pages of nested flows, each settled with the self-checks on: every solve is
// compared with a fresh build (VORLIN_LAYOUT_CHECK) and every settle with a full arrangement
// (VORLIN_ARRANGE_CHECK). Any difference stops the process; the seed is printed on failure.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <unordered_map>

#include "vorlin_autolayout/settle.hpp"
#include "vorlin_autolayout/test_support.hpp"
#include "vorlin_foundation/test_seed.hpp"

namespace vorlin_autolayout::settle {
namespace {

using namespace testing;
using vorlin_layout::auto_layout::CrossAlign;
using vorlin_layout::constraints::Constraint;
using vorlin_scene::history::PlacedNode;

const bool installed = SwitchValues::install({{"VORLIN_LAYOUT_CHECK", ""}, {"VORLIN_ARRANGE_CHECK", "0"}});

// Where the run stands, printed when a self-check stops the process.
std::string where;

[[noreturn]] void stop_with_seed(std::string_view message) {
    std::fprintf(stderr, "fatal: %.*s (%s)\n", static_cast<int>(message.size()), message.data(), where.c_str());
    std::abort();
}

class PageMaker {
public:
    explicit PageMaker(std::uint64_t seed) : rng_(seed) {}

    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
    bool chance(int percent) { return pick(100) < percent; }
    double length(int lo, int hi) {
        const double whole = lo + pick(hi - lo + 1);
        return chance(20) ? whole + 0.5 : whole;
    }

    Affine placement(bool nested) {
        const double x = pick(40), y = pick(40);
        if (nested && chance(15)) {
            static constexpr double angles[] = {10, 30, 60, 90, 180};
            return rotation_degrees(angles[pick(5)], x, y);
        }
        if (nested && chance(5)) return Affine{1.5, 0, x, 0, 1, y};
        return Affine::translate(x, y);
    }

    Sizing sizing() {
        static constexpr Sizing all[] = {Sizing::Fixed, Sizing::Hug, Sizing::Fill};
        return all[pick(3)];
    }

    FlowLayout layout() {
        FlowLayout f;
        f.direction = chance(50) ? FlowDirection::Horizontal : FlowDirection::Vertical;
        f.gap = static_cast<float>(pick(12));
        f.line_gap = static_cast<float>(pick(6));
        f.padding = {static_cast<float>(pick(9)), static_cast<float>(pick(9)), static_cast<float>(pick(9)),
                     static_cast<float>(pick(9))};
        f.align = static_cast<FlowAlign>(pick(6));
        f.cross_align = static_cast<CrossAlign>(pick(5));
        f.wrap = f.direction == FlowDirection::Horizontal && chance(25);
        if (chance(15)) {
            std::vector<GridTrack> tracks;
            const int n = 1 + pick(4);
            for (int i = 0; i < n; ++i) {
                switch (pick(3)) {
                    case 0: tracks.push_back({TrackKind::Fixed, static_cast<float>(10 + pick(60))}); break;
                    case 1: tracks.push_back({TrackKind::Flex, static_cast<float>(1 + pick(3))}); break;
                    default: tracks.push_back({TrackKind::Hug, 0}); break;
                }
            }
            f.grid = *GridTracks::create(tracks);
            f.wrap = false;
        }
        return f;
    }

    void item(NodeSpec& s) {
        auto& item = s.properties.flow_item;
        item.sizing = {sizing(), sizing()};
        if (chance(15)) item.min.width = static_cast<float>(pick(40));
        if (chance(15)) item.max.height = static_cast<float>(40 + pick(80));
        if (chance(15)) item.grow = static_cast<float>(pick(3));
        if (chance(10)) item.margin.left = static_cast<float>(pick(6));
        if (chance(15)) item.align_self = static_cast<CrossAlign>(pick(5));
        if (chance(15)) item.span = static_cast<std::uint8_t>(pick(4));
        if (chance(6)) item.inset = inset(std::nullopt, static_cast<float>(pick(20)), std::nullopt,
                                          chance(50) ? std::optional<float>(static_cast<float>(pick(20))) : std::nullopt);
        if (chance(4)) item.absolute = true;
        if (chance(8)) s.properties.hidden = true;
        s.properties.constraints = {static_cast<Constraint>(pick(5)), static_cast<Constraint>(pick(5))};
    }

    void frame(std::vector<NodeSpec>& out, std::optional<NodeId> parent, int depth) {
        const NodeId id = next_++;
        NodeSpec s = flow_frame(id, parent, Rect{0, 0, length(40, 300), length(30, 200)}, layout(),
                                placement(parent.has_value()));
        if (parent) item(s);
        out.push_back(s);
        const int children = pick(6);
        for (int i = 0; i < children; ++i) child(out, id, depth + 1);
    }

    void child(std::vector<NodeSpec>& out, NodeId parent, int depth) {
        const int kind = pick(10);
        if (kind < 3 && depth < 4) return frame(out, parent, depth);
        const NodeId id = next_++;
        NodeSpec s;
        if (kind == 3) {
            s = spec(id, parent, NodeKind::Text(text_id), Rect{0, 0, length(10, 80), length(8, 30)}, placement(true));
            baselines.values[id] = std::floor(s.local_bounds.height() * 0.7);
        } else if (kind == 4) {
            s = spec(id, parent, NodeKind::Frame, Rect{0, 0, length(20, 120), length(20, 120)}, placement(true));
            item(s);
            out.push_back(s);
            const int children = pick(3);
            for (int i = 0; i < children; ++i) {
                NodeSpec c = spec(next_++, id, NodeKind::Rectangle, Rect{0, 0, length(5, 40), length(5, 40)},
                                  Affine::translate(pick(30), pick(30)));
                c.properties.constraints = {static_cast<Constraint>(pick(5)), static_cast<Constraint>(pick(5))};
                out.push_back(c);
            }
            return;
        } else {
            s = spec(id, parent, NodeKind::Rectangle, Rect{0, 0, length(5, 60), length(5, 60)}, placement(true));
        }
        item(s);
        out.push_back(s);
    }

    std::vector<NodeSpec> page() {
        std::vector<NodeSpec> out;
        const int roots = 2 + pick(2);
        for (int i = 0; i < roots; ++i) frame(out, std::nullopt, 0);
        return out;
    }

    NodeId fresh_id() { return next_++; }

    ScriptedBaselines baselines;

private:
    std::mt19937 rng_;
    NodeId next_ = 1;
};

// The change between two node lists as before and after records with their positions.
SceneDelta delta_between(const Scene& before, const Scene& after) {
    SceneDelta delta;
    for (std::size_t p = 0; p < before.node_count(); ++p) {
        const Node& old_node = before.nodes()[p];
        const Node* now = after.find(old_node.id());
        const auto at = after.position_of(old_node.id());
        if (now == nullptr || !(*now == old_node) || *at != p) delta.before.push_back(PlacedNode{old_node, p});
    }
    for (std::size_t p = 0; p < after.node_count(); ++p) {
        const Node& new_node = after.nodes()[p];
        const Node* was = before.find(new_node.id());
        const auto at = before.position_of(new_node.id());
        if (was == nullptr || !(*was == new_node) || *at != p) delta.after.push_back(PlacedNode{new_node, p});
    }
    return delta;
}

// One random edit; answers the ids whose order is to be derived again.
std::vector<NodeId> edit(PageMaker& maker, Scene& scene) {
    const auto nodes = scene.nodes();
    const Node& target = nodes[static_cast<std::size_t>(maker.pick(static_cast<int>(nodes.size())))];
    NodeSpec s = target.spec();
    std::vector<NodeId> reorder;
    switch (maker.pick(9)) {
        case 0:
            s.local_bounds.max_x = s.local_bounds.min_x + maker.length(5, 120);
            s.local_bounds.max_y = s.local_bounds.min_y + maker.length(5, 120);
            break;
        case 1:
            if (s.properties.flow) s.properties.flow = maker.layout();
            break;
        case 2:
            if (s.parent) maker.item(s);
            break;
        case 3:
            s.properties.hidden = !s.properties.hidden;
            break;
        case 4:
            if (s.parent) {
                s.transform = maker.placement(true);
                reorder.push_back(s.id);
            }
            break;
        case 5:
            if (s.parent && scene.node_count() > 6) {
                const NodeId gone[] = {s.id};
                if (!scene.remove_many(gone)) ADD_FAILURE() << "remove refused";
                return reorder;
            }
            break;
        case 6:
            if (target.properties().flow) {
                NodeSpec added = spec(maker.fresh_id(), target.id(), NodeKind::Rectangle,
                                      Rect{0, 0, maker.length(5, 50), maker.length(5, 50)}, maker.placement(true));
                maker.item(added);
                std::vector<Node> all(scene.nodes().begin(), scene.nodes().end());
                all.push_back(made(added));
                if (!scene.apply_node_list(all)) ADD_FAILURE() << "insert refused";
                return reorder;
            }
            break;
        case 7:
            if (s.parent) {
                auto siblings = scene.children(*s.parent);
                if (!scene.reorder(s.id, static_cast<std::size_t>(maker.pick(static_cast<int>(siblings.size()))))) {
                    ADD_FAILURE() << "reorder refused";
                }
                return reorder;
            }
            break;
        default:
            s.properties.flow_item.sizing = {maker.sizing(), maker.sizing()};
            break;
    }
    auto node = Node::create(s);
    if (!node) return reorder;
    if (!scene.apply_nodes(std::vector<Node>{*node})) ADD_FAILURE() << "edit refused";
    return reorder;
}

TEST(SettleRandom, EditsOnNestedFlowsNeverTripTheSelfChecks) {
    ASSERT_TRUE(installed);
    vorlin_foundation::set_fatal_handler(&stop_with_seed);
    for (const auto seed : vorlin_foundation::test_seed::seeds({11, 29, 47, 83, 1361})) {
        SCOPED_TRACE(seed);
        PageMaker maker(seed.value);
        Scene scene = scene_of(maker.page());
        auto first = settle(scene, SettleRequest({}, maker.baselines));
        ASSERT_TRUE(first) << first.error().debug_string();
        for (int step = 0; step < 150; ++step) {
            SCOPED_TRACE(step);
            where = (::testing::Message() << seed << ", step " << step).GetString();
            const Scene before = scene;
            const auto reorder = edit(maker, scene);
            SettleRequest request(delta_between(before, scene), maker.baselines);
            request.reorder_ids = reorder;
            request.release_sizing = maker.chance(50);
            auto settled = settle(scene, request);
            ASSERT_TRUE(settled) << settled.error().debug_string();
        }
    }
}

}  // namespace
}  // namespace vorlin_autolayout::settle
