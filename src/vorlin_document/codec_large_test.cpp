// The scene codec at the node limit: a page of 2,000,000 plain rectangles in the compact form.
// (One scene build of that size takes most of a minute in the sanitized build, so the page is
// built once, by decoding its stored form written from the layout.)
#include <gtest/gtest.h>

#include "vorlin_document/codec.hpp"
#include "vorlin_document/testing/fixtures.hpp"
#include "vorlin_scene/grid.hpp"

namespace {

using namespace vorlin_document::codec;
using vorlin_document::testing::Fixture;

TEST(SceneCodecAtTheLimit, TwoMillionRectanglesTravelInTheCompactForm) {
    constexpr std::size_t n = 2'000'000;
    auto nodes = vorlin_scene::scene::grid(n);
    ASSERT_TRUE(nodes);
    Fixture f;
    f.reserve(56 + 88'000'072);
    f.ascii("IVORLIN2");
    for (double v : {1e-6, 1e6, 0.0, 0.0, 1.0}) f.f64(v);
    f.ascii("IVORLIN1");
    for (double v : {0.0, 0.0, 0.01, 1920.0, 1080.0}) f.f64(v);
    f.u64(n + 1);
    f.u64(n);
    std::uint8_t* at = f.extend(44 * n);
    for (const auto& node : *nodes) {
        using vorlin_foundation::bytes::store;
        const auto& b = node.local_bounds();
        store(at, node.id());
        store(at + 8, b.min_x);
        store(at + 16, b.min_y);
        store(at + 24, b.max_x - b.min_x);
        store(at + 32, b.max_y - b.min_y);
        store(at + 40, node.color());
        at += 44;
    }
    f.u64(0);
    f.u64(0);
    Bytes stored = std::move(f).done();
    Bytes body(stored.begin() + 48, stored.end() - 8);
    vorlin_document::testing::seal(body);
    std::copy(body.begin(), body.end(), stored.begin() + 48);
    vorlin_document::testing::seal(stored);
    ASSERT_EQ(body.size(), 88'000'072u);

    auto read = decode_document(stored);
    ASSERT_TRUE(read) << read.error().debug_string();
    ASSERT_EQ(read->scene.node_count(), n);
    for (std::size_t i = 0; i < n; ++i) {
        if (!(read->scene.nodes()[i] == (*nodes)[i])) FAIL() << "node " << i << " differs";
    }
    EXPECT_EQ(read->scene.next_id(), n + 1);

    auto written = encode_document(read->scene, read->camera, read->policy);
    ASSERT_TRUE(written);
    EXPECT_TRUE(*written == stored);
}

}  // namespace
