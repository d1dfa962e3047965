// Stored node geometry: resized geometry and the precision rules of stored geometry.
#include "vorlin_scene/geometry.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace vorlin_scene::geometry {
namespace {

using vorlin_foundation::ErrorKind;

TEST(ResizedGeometry, MovesTheStretchIntoTheBounds) {
    struct Case {
        const char* name;
        Rect bounds;
        Affine old_transform;
        Affine new_transform;
        Rect expected_bounds;
        Affine expected_transform;
    };
    const Case cases[] = {
        {"axis scale", Rect{1, 1, 11, 6}, Affine::identity(), Affine::scale(2, 3), Rect{1, 1, 21, 16},
         Affine::translate(1, 2)},
        {"rotation kept, stretch taken", Rect{0, 0, 4, 2}, Affine{0, -1, 5, 1, 0, 5}, Affine{0, -2, 5, 2, 0, 5},
         Rect{0, 0, 8, 4}, Affine{0, -1, 5, 1, 0, 5}},
        {"already stretched old transform", Rect{0, 0, 10, 10}, Affine::scale(2, 2), Affine::scale(4, 1),
         Rect{0, 0, 20, 5}, Affine::scale(2, 2)},
        {"a zero column counts as a stretch of one", Rect{2, 2, 4, 4}, Affine::identity(), Affine{0, 0, 0, 0, 1, 0},
         Rect{2, 2, 2, 4}, Affine{0, 0, 0, 0, 1, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = resized_geometry(c.bounds, c.old_transform, c.new_transform);
        ASSERT_TRUE(r) << r.error().debug_string();
        EXPECT_EQ(r->bounds, c.expected_bounds);
        EXPECT_EQ(r->transform, c.expected_transform);
        // The minimum corner lands where the new transform put it.
        const auto corner = c.new_transform.apply({c.bounds.min_x, c.bounds.min_y});
        EXPECT_EQ(r->transform.apply({r->bounds.min_x, r->bounds.min_y}), corner);
    }
}

TEST(ResizedGeometry, Errors) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        Rect bounds;
        Affine old_transform;
        Affine new_transform;
        ErrorKind error;
    };
    const Case cases[] = {
        {"zero old column", Rect{0, 0, 1, 1}, Affine{0, 0, 0, 0, 1, 0}, Affine::identity(), ErrorKind::SingularTransform},
        {"non-finite transform", Rect{0, 0, 1, 1}, Affine::identity(), Affine{inf, 0, 0, 0, 1, 0}, ErrorKind::NonFinite},
        {"negative size", Rect{5, 0, 1, 1}, Affine::identity(), Affine::identity(), ErrorKind::InvalidRect},
        {"result beyond 1e12", Rect{0, 0, 1e9, 1}, Affine::identity(), Affine::scale(1e4, 1), ErrorKind::CoordinateRange},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = resized_geometry(c.bounds, c.old_transform, c.new_transform);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error(), c.error);
    }
}

// Every component on its own: the optimiser once kept the last two of six unrounded.
TEST(GeometryStorage, SinglePrecisionRoundsEveryComponent) {
    const Rect bounds{0.1, 0.2, 10.3, 20.4};
    const Rect single_bounds{double(0.1f), double(0.2f), double(10.3f), double(20.4f)};
    const Affine transform{1.1, 0.3, 0.7, 0.2, 1.3, 0.9};
    const Affine single_transform{double(1.1f), double(0.3f), double(0.7f), double(0.2f), double(1.3f), double(0.9f)};
    EXPECT_EQ(round_to_single(bounds), single_bounds);
    EXPECT_EQ(round_to_single(transform).values(), single_transform.values());

    auto stored = GeometryStorage::geometry(true, {bounds, transform}, Affine::identity());
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->local.bounds, single_bounds);
    EXPECT_EQ(stored->local.transform.values(), single_transform.values());
    EXPECT_EQ(stored->world.values(), single_transform.values());
}

TEST(GeometryStorage, PrecisionRulesAndChecks) {
    const LocalGeometry placement{Rect{0.1, 0.2, 10.3, 20.4}, Affine::translate(0.7, 0.9)};
    auto full = GeometryStorage::geometry(false, placement, Affine::translate(1, 1));
    ASSERT_TRUE(full);
    EXPECT_EQ(full->local, placement);
    EXPECT_EQ(full->world, (Affine::translate(1, 1) * placement.transform));

    auto single = GeometryStorage::geometry(true, placement, Affine::identity());
    ASSERT_TRUE(single);
    EXPECT_EQ(single->local.bounds.min_x, double(0.1f));
    EXPECT_EQ(single->local.bounds.max_y, double(20.4f));
    EXPECT_EQ(single->local.transform.tx, double(0.7f));
    EXPECT_EQ(single->world.ty, double(0.9f));

    struct Case {
        const char* name;
        LocalGeometry placement;
        bool single;
        ErrorKind error;
    };
    const Case cases[] = {
        {"inverted bounds", {Rect{1, 0, 0, 1}, Affine::identity()}, false, ErrorKind::InvalidRect},
        {"bounds beyond 1e12", {Rect{0, 0, 2e12, 1}, Affine::identity()}, false, ErrorKind::CoordinateRange},
        {"singular transform", {Rect{0, 0, 1, 1}, Affine::scale(0, 1)}, false, ErrorKind::SingularTransform},
        {"too large for single precision", {Rect{0, 0, 1, 1}, Affine::translate(1e300, 0)}, true, ErrorKind::NonFinite},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = GeometryStorage::geometry(c.single, c.placement, Affine::identity());
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error(), c.error);
    }
}

}  // namespace
}  // namespace vorlin_scene::geometry
