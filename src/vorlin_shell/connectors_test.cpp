// Connector link lines and the routing of one connector between two rectangles.
#include "vorlin_shell/connectors.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using vorlin_shell::connect::Box;
using vorlin_shell::connect::run;
using vorlin_shell::model::connectors::Link;
using vorlin_shell::model::connectors::LinkSide;
using vorlin_shell::model::connectors::Routing;

TEST(LinkLine, ReadsAndWritesBack) {
    const std::string line = "7 3 4 0 auto auto smooth 01 1.5 4";
    const auto link = Link::parse(line);
    ASSERT_TRUE(link);
    EXPECT_EQ(link->connector, 7u);
    EXPECT_EQ(link->from, 3u);
    EXPECT_EQ(link->to, 4u);
    EXPECT_EQ(link->label, std::nullopt);
    EXPECT_EQ(link->from_side, LinkSide::Auto);
    EXPECT_EQ(link->to_side, LinkSide::Auto);
    EXPECT_EQ(link->routing, Routing::Smooth);
    EXPECT_FALSE(link->start_arrow);
    EXPECT_TRUE(link->end_arrow);
    EXPECT_EQ(link->weight, 1.5);
    EXPECT_EQ(link->gap, 4.0);
    EXPECT_EQ(link->from_at, 0.5);
    EXPECT_EQ(link->to_at, 0.5);
    EXPECT_EQ(link->line(), line);
}

TEST(LinkLine, ValidAndInvalidLines) {
    struct Case {
        std::string line;
        bool valid;
    };
    const std::vector<Case> cases = {
        {"7 3 4 0 auto auto smooth 01 1.5", false},            // nine tokens
        {"7 3 4 0 LEFT auto smooth 01 1.5 4", false},          // capitals
        {"7 3 4 0 left auto curvy 01 1.5 4", false},           // no such routing
        {"7 3 4 0 left auto smooth 01 -1 4", false},           // negative weight
        {"7 3 4 0 left auto smooth 01 1 inf", false},          // gap not finite
        {"7 3 4 0 left auto smooth 01 1 nan", false},
        {"7 3 4 0 left auto smooth 01 + 4", false},            // a sign alone
        {"-7 3 4 0 left auto smooth 01 1 4", false},
        {"7 3 4 0 left auto smooth 01 1 4 extra tokens", true},
        {"+7\t3\u00a04 9 top bottom elbow 1 -0 -2.5", true},   // other white space, negative zero
        {"18446744073709551615 3 4 0 center right straight 11 0 0", true},
        {"18446744073709551616 3 4 0 center right straight 11 0 0", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(Link::parse(c.line).has_value(), c.valid);
    }
    const auto written = Link::parse("+7\t3\u00a04 9 top bottom elbow 1 -0 -2.5");
    ASSERT_TRUE(written);
    EXPECT_EQ(written->label, std::optional<std::uint64_t>(9));
    EXPECT_TRUE(written->start_arrow);
    EXPECT_FALSE(written->end_arrow);
    EXPECT_EQ(Link::parse(written->line()), written);
}

TEST(LinkLine, ExtensionTextsSkipBadLinesAndDropCarriageReturns) {
    const auto links = vorlin_shell::model::connectors::parse_links(
        "1 2 3 0 auto auto smooth 00 1 0\r\nnot a link\n4 5 6 0 left right straight 00 2 0");
    ASSERT_EQ(links.size(), 2u);
    EXPECT_EQ(links[0].connector, 1u);
    EXPECT_EQ(links[1].connector, 4u);
}

Link routed(LinkSide from, LinkSide to, Routing routing) {
    Link link;
    link.from_side = from;
    link.to_side = to;
    link.routing = routing;
    link.weight = 1.5;
    return link;
}

TEST(Route, AutoSidesFollowWhereTheLayersLie) {
    const Box a{0, 0, 100, 100};
    struct Case {
        Box b;
        vorlin_foundation::geometry::Point start;
        vorlin_foundation::geometry::Point end;
    };
    const std::vector<Case> cases = {
        {{300, 0, 100, 100}, {100, 50}, {300, 50}},      // right: right side to left side
        {{0, 300, 100, 100}, {50, 100}, {50, 300}},      // below: bottom to top
        {{-150, -400, 100, 100}, {50, 0}, {-100, -300}},  // up and left, larger vertical gap: top to bottom
    };
    for (const auto& c : cases) {
        const auto route = run(a, c.b, routed(LinkSide::Auto, LinkSide::Auto, Routing::Straight));
        ASSERT_EQ(route.points.size(), 2u);
        EXPECT_EQ(route.points[0], c.start);
        EXPECT_EQ(route.points[1], c.end);
    }
}

TEST(Route, SmoothHandlesOnTheSameSideStayWithinTwentyAndAHundredTen) {
    for (const double far : {10.0, 1000.0}) {
        const auto route = run({0, 0, 100, 100}, {100 + far, 0, 100, 100}, routed(LinkSide::Right, LinkSide::Right, Routing::Smooth));
        ASSERT_EQ(route.points.size(), 4u);
        EXPECT_TRUE(route.curved);
        const double first = route.points[1].x - route.points[0].x;
        const double second = route.points[2].x - route.points[3].x;
        EXPECT_EQ(first, second);
        EXPECT_GE(first, 20.0);
        EXPECT_LE(first, 110.0);
    }
}

TEST(Route, ElbowBends) {
    const auto across = run({0, 0, 100, 100}, {300, 200, 100, 100}, routed(LinkSide::Right, LinkSide::Left, Routing::Elbow));
    ASSERT_EQ(across.points.size(), 4u);
    EXPECT_EQ(across.points[1], (vorlin_foundation::geometry::Point{200, 50}));
    EXPECT_EQ(across.points[2], (vorlin_foundation::geometry::Point{200, 250}));
    EXPECT_EQ(across.label_at, (vorlin_foundation::geometry::Point{200, 150}));
    const auto down = run({0, 0, 100, 100}, {300, 200, 100, 100}, routed(LinkSide::Right, LinkSide::Top, Routing::Elbow));
    ASSERT_EQ(down.points.size(), 3u);
    EXPECT_EQ(down.points[1], (vorlin_foundation::geometry::Point{350, 50}));
}

TEST(Route, ArrowheadsAndBounds) {
    Link link = routed(LinkSide::Right, LinkSide::Left, Routing::Straight);
    link.start_arrow = link.end_arrow = true;
    const auto route = run({0, 0, 100, 100}, {300, 0, 100, 100}, link);
    ASSERT_EQ(route.heads.size(), 2u);
    // Weight 1.5: 7 long, 8.4 wide; the start head points back at the from layer.
    const auto& start = route.heads[0];
    EXPECT_EQ(start[1], (vorlin_foundation::geometry::Point{100, 50}));
    EXPECT_DOUBLE_EQ(start[0].x, 107);
    EXPECT_NEAR(std::abs(start[0].y - start[2].y), 8.4, 1e-12);
    link.weight = 3;
    const auto heavier = run({0, 0, 100, 100}, {300, 0, 100, 100}, link);
    EXPECT_DOUBLE_EQ(heavier.heads[1][1].x - heavier.heads[1][0].x, 12);
    // Bounds: the heads included, padded by half the weight plus 1, whole units.
    EXPECT_EQ(heavier.origin, (vorlin_foundation::geometry::Point{97, 40}));
    EXPECT_EQ(heavier.size, (vorlin_foundation::geometry::Point{206, 20}));

    const auto curve = run({0, 0, 100, 100}, {0, 0, 100, 100}, routed(LinkSide::Right, LinkSide::Right, Routing::Smooth));
    // Coincident ends: the handles are 20 long and the bounds reach them.
    EXPECT_EQ(curve.points[1].x, 120);
    EXPECT_GE(curve.origin.x + curve.size.x, 120 + 1.75);
}

}  // namespace
