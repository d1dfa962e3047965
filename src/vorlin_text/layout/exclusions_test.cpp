// Exclusion outlines, band queries and text flowing around rectangles and shapes.
#include "vorlin_text/layout/exclusions.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <random>

#include "vorlin_foundation/test_seed.hpp"
#include "vorlin_text/layout/line_layout.hpp"
#include "vorlin_text/layout/test_shaper.hpp"

namespace vorlin_text::layout {
namespace {

using testing::TestShaper;
using value::TextValue;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

std::vector<Point> polygon(std::initializer_list<Point> points) { return points; }

std::vector<Point> circle(double cx, double cy, double r, int steps = 64) {
    std::vector<Point> out;
    for (int i = 0; i < steps; ++i) {
        const double a = 2.0 * std::numbers::pi * i / steps;
        out.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    return out;
}

Exclusion shaped_exclusion(std::shared_ptr<const ExclusionShape> shape, ExclusionSide side) {
    Exclusion e;
    e.rect = shape->bounds().value_or(ExclusionRect{});
    e.shape = std::move(shape);
    e.side = side;
    return e;
}

TEST(ExclusionShape, EdgesBucketsAndBounds) {
    // A contour of one point has no edges: no bounds and it blocks nothing.
    const auto dot = ExclusionShape::create({polygon({{5, 5}})}, 2.0);
    EXPECT_TRUE(dot->edges().empty());
    EXPECT_FALSE(dot->bounds());
    EXPECT_FALSE(dot->band_interval(0, 100));

    const auto square = ExclusionShape::create({polygon({{10, 20}, {30, 20}, {30, 40}, {10, 40}})}, nan);
    EXPECT_EQ(square->edges().size(), 4u);
    EXPECT_EQ(square->clearance(), 0.0);
    EXPECT_EQ(square->bounds(), (ExclusionRect{10, 20, 30, 40}));
    EXPECT_EQ(square->top(), 20.0);
    EXPECT_EQ(square->buckets().size(), 1u);
    EXPECT_EQ(square->bucket_height(), 20.0);
    // Closing edge included; the band queries clip slanted edges and take horizontal ones whole.
    EXPECT_EQ(square->band_interval(25, 30), (std::pair<double, double>{10, 30}));
    EXPECT_FALSE(square->band_interval(41, 50));
    const auto triangle = ExclusionShape::create({polygon({{0, 0}, {100, 100}, {0, 100}})}, 0.0);
    EXPECT_EQ(triangle->band_interval(40, 50), (std::pair<double, double>{0, 50}));
    EXPECT_EQ(ExclusionShape::create({polygon({{0, 0}, {100, 100}, {0, 100}})}, 3.0)->bounds(),
              (ExclusionRect{-3, -3, 103, 103}));

    struct Buckets {
        std::size_t edges;
        std::size_t buckets;
    };
    for (const Buckets b : {Buckets{7, 1}, Buckets{8, 1}, Buckets{16, 2}, Buckets{32767, 4095}, Buckets{32768, 4096},
                            Buckets{40000, 4096}}) {
        const auto shape = ExclusionShape::create({circle(0, 0, 100, static_cast<int>(b.edges))}, 0.0);
        EXPECT_EQ(shape->buckets().size(), b.buckets) << b.edges;
        for (const auto& bucket : shape->buckets()) {
            for (const auto index : bucket) ASSERT_LT(index, shape->edges().size());
        }
    }

    // Edges with a coordinate that is not finite are left out; the rest still count.
    const auto odd = ExclusionShape::create({polygon({{0, 0}, {10, nan}, {10, 10}, {inf, 5}, {0, 10}})}, 0.0);
    for (const auto& e : odd->edges()) {
        EXPECT_TRUE(std::isfinite(e.x0) && std::isfinite(e.y0) && std::isfinite(e.x1) && std::isfinite(e.y1));
    }
    EXPECT_EQ(odd->edges().size(), 1u);
    const auto far = ExclusionShape::create({polygon({{0, -1e300}, {10, 1e300}, {0, 1e300}})}, 1.0);
    EXPECT_TRUE(far->band_interval(0, 10));
}

TEST(ExclusionShape, ClearanceWidensTheBand) {
    const auto square = ExclusionShape::create({polygon({{10, 20}, {30, 20}, {30, 40}, {10, 40}})}, 5.0);
    // Just above the square, within the clearance: the reach of the rounded corner.
    const auto above = square->band_interval(10, 16);
    ASSERT_TRUE(above);
    EXPECT_LT(above->first, 10.0);
    EXPECT_GT(above->second, 30.0);
    const auto beside = square->band_interval(25, 30);
    ASSERT_TRUE(beside);
    EXPECT_NEAR(beside->first, 5.0, 1e-9);
    EXPECT_NEAR(beside->second, 35.0, 1e-9);
    EXPECT_FALSE(square->band_interval(0, 14.9));
}

TEST(BandExtent, OverlapRules) {
    const Exclusion rect{{40, 10, 60, 30}, nullptr, ExclusionSide::Auto};
    struct Case {
        const char* name;
        double y0, y1, a, b;
        std::optional<std::pair<double, double>> interval;
    };
    const Case cases[] = {
        {"overlapping", 0, 20, 0, 100, std::pair{40.0, 60.0}},
        {"top equals the band's bottom", 0, 10, 0, 100, std::nullopt},
        {"bottom equals the band's top", 30, 40, 0, 100, std::nullopt},
        {"left of the area", 0, 20, 60, 100, std::nullopt},
        {"right of the area", 0, 20, 0, 40, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(band_extent(rect, c.y0, c.y1, c.a, c.b), c.interval);
    }
    for (const ExclusionRect odd : {ExclusionRect{nan, 0, 10, 10}, ExclusionRect{0, -inf, 10, inf}}) {
        EXPECT_FALSE(band_extent({odd, nullptr, ExclusionSide::Auto}, 0, 10, 0, 100));
    }
}

// Text of words "aaaa" of 5 units a letter at size 10: lines 10 high, slots need 30.
struct Flow {
    TestShaper shaper;
    TextValue text;
    explicit Flow(std::size_t words = 40, style::TextAlign align = style::TextAlign::Left) {
        std::string content;
        for (std::size_t i = 0; i < words; ++i) content += i == 0 ? "aaaa" : " aaaa";
        style::TextStyle style;
        style.family = "Test";
        style.size = 10.0;
        style.align = align;
        text = *TextValue::create(content, style, {});
    }
    TextLayout lay_out(double width, std::span<const Exclusion> exclusions) const {
        auto layout = layout_text(shaper, LayoutRequest{width, LineLimit::unlimited(), text, exclusions});
        EXPECT_TRUE(layout);
        return layout ? *layout : TextLayout{};
    }
};

TEST(ExclusionLayout, ARectangleMakesABlockedRowJumpToItsBottom) {
    const Flow flow;
    const std::vector<Exclusion> across = {{{-10, 15, 500, 47}, nullptr, ExclusionSide::Auto}};
    const TextLayout layout = flow.lay_out(200, across);
    ASSERT_GE(layout.lines.size(), 3u);
    EXPECT_EQ(layout.lines[0].top, 0.0);
    EXPECT_EQ(layout.lines[1].top, 47.0);
    EXPECT_EQ(layout.lines[2].top, 57.0);
    // An exclusion over the first row moves it down and the column stays where it was.
    const std::vector<Exclusion> first = {{{-10, -5, 500, 30}, nullptr, ExclusionSide::Auto}};
    const TextLayout below = flow.lay_out(200, first);
    EXPECT_EQ(below.lines[0].top, 30.0);
    EXPECT_EQ(below.lines[0].baseline, 38.0);
    EXPECT_EQ(below.content_height, below.lines.back().top + below.lines.back().height);
    // Beside a rectangle on the right the rows are as wide as what is left of it.
    const std::vector<Exclusion> right = {{{120, 0, 200, 25}, nullptr, ExclusionSide::Auto}};
    const TextLayout beside = flow.lay_out(200, right);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_LE(beside.lines[i].left + beside.lines[i].width, 120.0) << i;
    }
    EXPECT_GT(beside.lines[3].width, 120.0);
}

TEST(ExclusionLayout, AShapeStepsDownByAQuarterLine) {
    const Flow flow;
    const auto band = ExclusionShape::create({polygon({{0, 12}, {300, 12}, {300, 31}, {0, 31}})}, 0.0);
    const std::vector<Exclusion> exclusions = {shaped_exclusion(band, ExclusionSide::Auto)};
    const TextLayout layout = flow.lay_out(200, exclusions);
    ASSERT_GE(layout.lines.size(), 2u);
    // Row 1 at 10 is blocked, and so are 12.5 ... 30; the next step stops at the shape's bottom.
    EXPECT_EQ(layout.lines[1].top, 31.0);
}

TEST(ExclusionLayout, SidesDecideWhereTextGoes) {
    const Flow flow(60);
    const auto disc = ExclusionShape::create({circle(150, 60, 40)}, 0.0);
    const auto lines_beside = [](const TextLayout& layout) {
        std::vector<const LineBox*> out;
        for (const LineBox& line : layout.lines) {
            if (line.top + line.height > 20 && line.top < 80) out.push_back(&line);
        }
        return out;
    };
    {
        // Both: rows of two lines, either side of the disc.
        const std::vector<Exclusion> both = {shaped_exclusion(disc, ExclusionSide::Both)};
        const TextLayout layout = flow.lay_out(300, both);
        bool paired = false;
        for (std::size_t i = 1; i < layout.lines.size(); ++i) {
            if (layout.lines[i].top == layout.lines[i - 1].top) {
                paired = true;
                EXPECT_LT(layout.lines[i - 1].left + layout.lines[i - 1].width, 150.0);
                EXPECT_GT(layout.lines[i].left, 150.0);
            }
        }
        EXPECT_TRUE(paired);
        EXPECT_EQ(layout.lines.back().text.end, flow.text.content.size());
    }
    {
        // Largest: one line a row, on the wider side (here the right, 150 wide against 110).
        const auto off_centre = ExclusionShape::create({circle(130, 60, 20)}, 0.0);
        const std::vector<Exclusion> largest = {shaped_exclusion(off_centre, ExclusionSide::Largest)};
        const TextLayout layout = flow.lay_out(300, largest);
        const auto beside = lines_beside(layout);
        ASSERT_FALSE(beside.empty());
        for (std::size_t i = 1; i < layout.lines.size(); ++i) EXPECT_NE(layout.lines[i].top, layout.lines[i - 1].top);
        bool right = false;
        for (const LineBox* line : beside) right = right || line->left >= 150.0;
        EXPECT_TRUE(right);
    }
    {
        // Left: nothing right of the exclusion.
        const std::vector<Exclusion> left = {{{100, 20, 140, 80}, nullptr, ExclusionSide::Left}};
        const TextLayout left_layout = flow.lay_out(300, left);
        ASSERT_FALSE(lines_beside(left_layout).empty());
        for (const LineBox* line : lines_beside(left_layout)) EXPECT_LE(line->left + line->width, 100.0);
        // Right: nothing left of it.
        const std::vector<Exclusion> right = {{{100, 20, 140, 80}, nullptr, ExclusionSide::Right}};
        const TextLayout right_layout = flow.lay_out(300, right);
        ASSERT_FALSE(lines_beside(right_layout).empty());
        for (const LineBox* line : lines_beside(right_layout)) EXPECT_GE(line->left, 140.0);
    }
    {
        // Neither: the rows beside stay empty and the text goes on below.
        const std::vector<Exclusion> neither = {{{100, 20, 140, 80}, nullptr, ExclusionSide::Neither}};
        const TextLayout layout = flow.lay_out(300, neither);
        EXPECT_EQ(layout.lines[1].top, 10.0);
        EXPECT_EQ(layout.lines[2].top, 80.0);
    }
}

TEST(ExclusionLayout, RowsKeepToTheirSideBesideATallShape) {
    // A slanted shape leaves a right side slightly wider than the left in some rows; the text stays
    // left while the left is at least three quarters of the widest.
    const Flow flow(80);
    const auto slant = ExclusionShape::create({polygon({{140, 0}, {170, 0}, {160, 200}, {130, 200}})}, 0.0);
    const std::vector<Exclusion> exclusions = {shaped_exclusion(slant, ExclusionSide::Largest)};
    const TextLayout layout = flow.lay_out(300, exclusions);
    std::size_t left_rows = 0;
    for (const LineBox& line : layout.lines) {
        if (line.top + line.height > 200) break;
        EXPECT_EQ(line.left, 0.0) << line.top;
        ++left_rows;
    }
    EXPECT_GT(left_rows, 5u);
}

TEST(ExclusionLayout, NarrowColumnsAndAbsurdShapesFinish) {
    // A column narrower than 3 x the font size beside shapes of enormous or infinite height: the rows
    // give up after their budget and are set over the exclusions.
    const Flow flow(8);
    const auto tall = ExclusionShape::create({polygon({{0, 0}, {20, 0}, {20, 1e12}, {0, 1e12}})}, 0.0);
    const std::vector<Exclusion> exclusions = {
        shaped_exclusion(tall, ExclusionSide::Auto),
        {{0, 0, 20, inf}, nullptr, ExclusionSide::Auto},
        {{nan, 0, 20, 10}, nullptr, ExclusionSide::Auto},
    };
    const TextLayout layout = flow.lay_out(25, exclusions);
    ASSERT_FALSE(layout.lines.empty());
    EXPECT_EQ(layout.lines.back().text.end, flow.text.content.size());
    for (const LineBox& line : layout.lines) EXPECT_TRUE(std::isfinite(line.top));
    // The first row stepped down by the rows' own limit, the next rows by what the layout had left.
    const double step = 2.5;
    const double limit = static_cast<double>(SlotProvider::max_extra_tries);
    EXPECT_EQ(layout.lines[0].top, step * (limit + 1));
    EXPECT_EQ(layout.lines[1].top, layout.lines[0].top + 10.0 + step * (limit + 1));
    EXPECT_EQ(layout.lines[2].top, layout.lines[1].top + 10.0 + step * 1);
}

TEST(ExclusionLayout, RandomExclusionsAlwaysFinishInsideTheColumn) {
    for (const auto seed : vorlin_foundation::test_seed::seeds({1, 2, 3})) {
        const vorlin_foundation::test_seed::Trace trace(seed);
        std::mt19937_64 random(seed.value);
        const auto real = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random); };
        const auto odd = [&](double v) {
            switch (random() % 12) {
                case 0: return nan;
                case 1: return inf;
                case 2: return -inf;
                case 3: return 1e12;
                case 4: return -1e12;
                default: return v;
            }
        };
        for (int run = 0; run < 1000 / 3 + 1; ++run) {
            const Flow flow(1 + random() % 30, random() % 2 ? style::TextAlign::Justified : style::TextAlign::Left);
            // Columns from under 3 x the font size (30) to wide.
            const double width = random() % 3 == 0 ? real(10, 30) : real(30, 400);
            std::vector<Exclusion> exclusions;
            const std::size_t count = 1 + random() % 4;
            for (std::size_t i = 0; i < count; ++i) {
                Exclusion e;
                e.side = static_cast<ExclusionSide>(random() % 6);
                if (random() % 2) {
                    std::vector<Point> contour;
                    const std::size_t points = random() % 12;
                    for (std::size_t k = 0; k < points; ++k) contour.push_back({odd(real(-50, 450)), odd(real(-50, 300))});
                    auto shape = ExclusionShape::create({contour}, odd(real(0, 20)));
                    e.rect = shape->bounds().value_or(ExclusionRect{odd(0), odd(0), odd(0), odd(0)});
                    e.shape = std::move(shape);
                } else {
                    const double left = odd(real(-50, 450));
                    const double top = odd(real(-50, 300));
                    e.rect = {left, top, odd(left + real(0, 200)), odd(top + real(0, 200))};
                }
                exclusions.push_back(std::move(e));
            }
            const TextLayout layout = flow.lay_out(width, exclusions);
            ASSERT_FALSE(layout.lines.empty());
            EXPECT_EQ(layout.lines.back().text.end, flow.text.content.size());
            for (const LineBox& line : layout.lines) {
                ASSERT_TRUE(std::isfinite(line.top) && std::isfinite(line.left));
                EXPECT_GE(line.left, -1e-6);
                // A line may overrun its slot only with the one word that does not fit anywhere.
                if (line.clusters.size() > 1) {
                    EXPECT_LE(line.left + line.width, width + 1e-6);
                }
            }
        }
    }
}

}  // namespace
}  // namespace vorlin_text::layout
