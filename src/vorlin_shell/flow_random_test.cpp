// A seeded run of random edits with both settling self-checks on: the kept wrapping parents must
// always match a walk, and refitting every story thread must never change what refitting the
// touched ones left. Either mismatch stops the process.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "vorlin_foundation/test_seed.hpp"
#include "vorlin_shell/flow_testing.hpp"
#include "vorlin_shell/model_testing.hpp"

namespace {

using namespace vorlin_shell::model;
using namespace vorlin_shell::model::flow_testing;
namespace test_seed = vorlin_foundation::test_seed;
using vorlin_layout::auto_layout::FlowDirection;

// Frames 10 and 20 without a flow and 30 with a row flow; rectangles 12, 13, 31, 32; auto-height
// texts 11, 21, 33; story boxes 40 -> 41 -> 42.
Scene random_page() {
    NodeSpec row = spec(30, std::nullopt, NodeKind::Frame, Rect{0, 0, 500, 120}, 0, 500);
    row.properties.flow.emplace();
    row.properties.flow->direction = FlowDirection::Horizontal;
    row.properties.flow->gap = 5;
    return page_of({spec(10, std::nullopt, NodeKind::Frame, Rect{0, 0, 300, 300}),
                    spec(11, 10, NodeKind::Text(auto_text), Rect{0, 0, 100, 20}),
                    with_paint(spec(12, 10, NodeKind::Rectangle, Rect{0, 0, 40, 40}, 150, 0), wrap_paint),
                    spec(13, 10, NodeKind::Rectangle, Rect{0, 0, 40, 40}, 150, 100),
                    spec(20, std::nullopt, NodeKind::Frame, Rect{0, 0, 300, 300}, 400, 0),
                    spec(21, 20, NodeKind::Text(auto_text), Rect{0, 0, 100, 20}),
                    row,
                    spec(31, 30, NodeKind::Rectangle, Rect{0, 0, 40, 40}),
                    spec(32, 30, NodeKind::Rectangle, Rect{0, 0, 40, 40}),
                    spec(33, 30, NodeKind::Text(auto_text), Rect{0, 0, 80, 20}),
                    spec(40, std::nullopt, NodeKind::Text(fixed_text), Rect{0, 0, 60, 30}, 800, 0),
                    with_paint(spec(41, std::nullopt, NodeKind::Text(fixed_text), Rect{0, 0, 60, 30}, 800, 100),
                               continues_paint(40)),
                    with_paint(spec(42, 20, NodeKind::Text(fixed_text), Rect{0, 0, 60, 30}, 0, 200),
                               continues_paint(41))},
                   {40, 41});
}

template <class T>
T pick(std::mt19937_64& random, const std::vector<T>& from) {
    return from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(random)];
}

Node respec(const Scene& s, NodeId id, auto change) {
    NodeSpec spec = s.find(id)->spec();
    change(spec);
    return made(spec);
}

TEST(SettleFlowsRandom, ThousandEditsWithBothChecksNeverStop) {
    // Read once per process, at the first settling: set before any model settles.
    ::setenv("VORLIN_WRAP_PARENTS_CHECK", "", 1);
    ::setenv("VORLIN_THREADS_CHECK", "", 1);
    for (const auto seed : test_seed::seeds({1, 20261218})) {
        const test_seed::Trace trace(seed);
        std::mt19937_64 random(seed.value);
        auto text = std::make_shared<RuleText>();
        Model m = vorlin_shell::model::testing::model(random_page(), with_text(text));
        const std::vector<NodeId> movable = {11, 12, 13, 21, 31, 32, 33, 40, 41, 42};
        const std::vector<std::optional<NodeId>> targets = {std::nullopt, 10, 20, 30};
        for (int step = 0; step < 1000; ++step) {
            const int op = std::uniform_int_distribution<int>(0, 7)(random);
            switch (op) {
                case 0:
                case 1: {  // a move to another parent, at some place among its children
                    const NodeId id = pick(random, movable);
                    const auto to = pick(random, targets);
                    const auto place = std::uniform_int_distribution<std::size_t>(0, 4)(random);
                    edit(m, [&](Scene& s) {
                        ASSERT_TRUE(s.reparent(id, to, true));
                        ASSERT_TRUE(s.reorder(id, place));
                    });
                    break;
                }
                case 2: {  // a wrap added or removed
                    const NodeId id = pick(random, std::vector<NodeId>{12, 13, 31, 32});
                    const bool on = random() % 2 == 0;
                    edit(m, [&](Scene& s) {
                        ASSERT_TRUE(s.apply_nodes(std::vector<Node>{respec(s, id, [&](NodeSpec& n) {
                            if (on) {
                                n.properties.paint = wrap_paint;
                            } else {
                                n.properties.paint.reset();
                            }
                        })}));
                    });
                    break;
                }
                case 3: {  // a text's height follows its content, or no longer does
                    const NodeId id = pick(random, std::vector<NodeId>{11, 21, 33});
                    const bool grows = random() % 2 == 0;
                    edit(m, [&](Scene& s) {
                        ASSERT_TRUE(s.apply_nodes(std::vector<Node>{respec(s, id, [&](NodeSpec& n) {
                            n.kind = NodeKind::Text(grows ? auto_text : fixed_text);
                        })}));
                    });
                    break;
                }
                case 4: {  // a box threaded into a story, or taken out of it
                    const NodeId id = pick(random, std::vector<NodeId>{41, 42});
                    const int link = std::uniform_int_distribution<int>(0, 2)(random);
                    edit(m, [&](Scene& s) {
                        ASSERT_TRUE(s.apply_nodes(std::vector<Node>{respec(s, id, [&](NodeSpec& n) {
                            if (link == 0) {
                                n.properties.paint.reset();
                            } else {
                                const NodeId from = link == 1 ? 40 : 41;
                                if (from != id) n.properties.paint = continues_paint(from);
                            }
                        })}));
                    });
                    break;
                }
                case 5: {  // a resize
                    const NodeId id = pick(random, movable);
                    const double by = std::uniform_real_distribution<double>(-10, 30)(random);
                    edit(m, [&](Scene& s) {
                        ASSERT_TRUE(s.apply_nodes(std::vector<Node>{respec(s, id, [&](NodeSpec& n) {
                            n.local_bounds.max_x = std::max(n.local_bounds.min_x + 5, n.local_bounds.max_x + by);
                            n.local_bounds.max_y = std::max(n.local_bounds.min_y + 5, n.local_bounds.max_y + by);
                        })}));
                    });
                    break;
                }
                case 6:
                    m.undo_move();
                    break;
                default:
                    m.redo();
                    break;
            }
            ASSERT_FALSE(::testing::Test::HasFatalFailure()) << "step " << step;
            ASSERT_EQ(m.status.rfind("VORLIN_", 0), std::string::npos) << m.status << " at step " << step;
        }
    }
}

}  // namespace
