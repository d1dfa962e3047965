// Seeded round trips of whole pages: random scenes of every part decode to an equal scene, table by
// table, and encode again to the same bytes.
#include <gtest/gtest.h>

#include <fmt/core.h>

#include "vorlin_document/codec.hpp"
#include "vorlin_document/testing/random_scene.hpp"
#include "vorlin_scene/scene_testing.hpp"

namespace {

using vorlin_document::codec::decode;
using vorlin_document::codec::decode_document;
using vorlin_document::codec::encode_document;
using vorlin_document::testing::PageParts;
using vorlin_document::testing::RandomPage;
using vorlin_foundation::camera::CameraPolicy;
using vorlin_scene::scene::Scene;

// The first difference between two scenes that a stored page must keep, or none.
std::optional<std::string> stored_difference(const Scene& a, const Scene& b) {
    if (auto table = vorlin_scene::scene::testing::table_difference(a, b)) return table;
    if (a.single_precision() != b.single_precision()) return "option flag";
    if (!(a.texts() == b.texts())) return "text table";
    if (!(a.paths() == b.paths())) return "path table";
    if (!(a.paints() == b.paints())) return "paint table";
    return std::nullopt;
}

TEST(SceneCodec, RandomPagesDecodeEqualAndEncodeAgainToTheSameBytes) {
    for (const std::uint64_t seed : vorlin_document::testing::seeds({1, 2, 3, 4, 5, 6, 7, 8})) {
        SCOPED_TRACE(fmt::format("seed {} (replay with VORLIN_TEST_SEED)", seed));
        RandomPage page(seed);
        PageParts parts;
        parts.nodes = 1 + page.below(seed % 4 == 0 ? 5000 : 400);
        const Scene scene = page.scene(parts);
        const auto camera = page.camera();
        CameraPolicy policy;
        policy.min_zoom = 0.125;
        policy.max_zoom = 64;
        if (page.chance(50)) policy.pan_extent = 1e6;
        if (page.chance(50)) policy.snap = vorlin_foundation::camera::CameraSnap::device(2);

        auto bytes = encode_document(scene, camera, policy);
        ASSERT_TRUE(bytes) << bytes.error().debug_string();
        auto back = decode_document(*bytes);
        ASSERT_TRUE(back) << back.error().debug_string();
        EXPECT_EQ(stored_difference(scene, back->scene), std::nullopt);
        EXPECT_EQ(back->camera, camera);
        EXPECT_EQ(back->policy, policy);
        auto again = encode_document(back->scene, back->camera, back->policy);
        ASSERT_TRUE(again);
        EXPECT_TRUE(*again == *bytes);

        auto plain = decode(*bytes);
        ASSERT_TRUE(plain);
        EXPECT_EQ(stored_difference(scene, plain->scene), std::nullopt);
    }
}

}  // namespace
