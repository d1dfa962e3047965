// Projecting world changes into a parent's frame.
#include "vorlin_geometry/projection.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace {

using namespace vorlin_foundation;
using affine::Affine;
using geometry::Point;
using vorlin_geometry::projection::NodeTransforms;
using vorlin_geometry::projection::transform_in_frame;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

void expect_near(const Affine& a, const Affine& b) {
    const auto av = a.values();
    const auto bv = b.values();
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(av[i], bv[i], 1e-9) << "component " << i;
}

TEST(TransformInFrame, PlacesTheWorldResultUnderTheFrame) {
    const Affine parent = Affine::translate(100, 20) * Affine::rotate(0.4) * Affine::scale(2, 2);
    const Affine local = Affine::translate(5, 7) * Affine::scale(1, 3);
    const Affine world = parent * local;
    const Affine delta = Affine::translate(-30, 12) * Affine::scale(1.5, 0.5);
    auto r = transform_in_frame(parent, delta, world);
    ASSERT_TRUE(r);
    // Under the parent, the new local transform gives exactly the changed world placement.
    expect_near(parent * *r, delta * world);
    // A pure translation in a plain frame comes out exactly.
    EXPECT_EQ(*transform_in_frame(Affine::translate(10, 10), Affine::translate(3, 4), Affine::translate(1, 1)),
              Affine::translate(-6, -5));
}

TEST(TransformInFrame, NodeFormKeepsTheStoredLocalUnderIdentity) {
    const Affine parent = Affine::rotate(0.3) * Affine::scale(3, 0.7);
    const Affine local{0.1, 0.2, 0.3, -0.4, 0.5, 0.6};
    const NodeTransforms node{local, parent * local};
    EXPECT_EQ(*transform_in_frame(parent, Affine{}, node), local);  // bit for bit
    const Affine delta = Affine::translate(4, 5);
    expect_near(*transform_in_frame(parent, delta, node), *transform_in_frame(parent, delta, node.world));
}

TEST(TransformInFrame, Refusals) {
    struct Case { const char* name; Affine frame; Affine delta; Affine w; ErrorKind kind; };
    const Case cases[] = {
        {"zero determinant", Affine::scale(0, 1), Affine{}, Affine{}, ErrorKind::SingularTransform},
        {"rank one", Affine{1, 2, 0, 2, 4, 0}, Affine{}, Affine{}, ErrorKind::SingularTransform},
        {"NaN frame", Affine{nan, 0, 0, 0, 1, 0}, Affine{}, Affine{}, ErrorKind::SingularTransform},
        {"infinite determinant", Affine::scale(1e200, 1e200), Affine{}, Affine{}, ErrorKind::SingularTransform},
        {"overflowing inverse", Affine::scale(1e-310, 1), Affine{}, Affine{}, ErrorKind::NonFinite},
        {"non-finite delta", Affine{}, Affine{1, 0, inf, 0, 1, 0}, Affine{}, ErrorKind::NonFinite},
        {"overflowing product", Affine{}, Affine::scale(1e200, 1), Affine::scale(1e200, 1), ErrorKind::NonFinite},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = transform_in_frame(c.frame, c.delta, c.w);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error(), c.kind);
    }
    const NodeTransforms node{Affine{}, Affine{}};
    EXPECT_EQ(transform_in_frame(Affine::scale(0, 0), Affine{}, node).error(), ErrorKind::SingularTransform);
}

}  // namespace
