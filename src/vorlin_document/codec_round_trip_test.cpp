// Seeded round trips of whole pages: random scenes of every part decode to an equal scene, table by
// table, and encode again to the same bytes.
#include <gtest/gtest.h>

#include "vorlin_document/codec.hpp"
#include "vorlin_document/codec_steps.hpp"
#include "vorlin_document/fill_chunk.hpp"
#include "vorlin_document/flow_chunk.hpp"
#include "vorlin_document/grid_chunk.hpp"
#include "vorlin_document/paint_chunk.hpp"
#include "vorlin_document/paint_extension_chunk.hpp"
#include "vorlin_document/path_chunk.hpp"
#include "vorlin_document/rich_text_chunk.hpp"
#include "vorlin_document/testing/random_scene.hpp"
#include "vorlin_document/text_chunk.hpp"
#include "vorlin_foundation/test_seed.hpp"
#include "vorlin_scene/scene_testing.hpp"

namespace {

using vorlin_document::codec::decode;
using vorlin_document::codec::decode_document;
using vorlin_document::codec::encode_document;
using vorlin_document::testing::PageParts;
using vorlin_document::testing::RandomPage;
using vorlin_foundation::camera::CameraPolicy;
namespace test_seed = vorlin_foundation::test_seed;
using vorlin_scene::scene::Scene;

// The first difference between two scenes that a stored page must keep, or none.
std::optional<std::string> stored_difference(const Scene& a, const Scene& b) {
    if (auto table = vorlin_scene::scene::testing::table_difference(a, b)) return table;
    if (a.single_precision() != b.single_precision()) return "option flag";
    using namespace vorlin_document::codec;
    if (!(text_table(a) == text_table(b))) return "text table";
    if (!(path_table(a) == path_table(b))) return "path table";
    if (!(paint_table(a) == paint_table(b))) return "paint table";
    return std::nullopt;
}

TEST(SceneCodec, RandomPagesDecodeEqualAndEncodeAgainToTheSameBytes) {
    for (const auto seed : test_seed::seeds({1, 2, 3, 4, 5, 6, 7, 8})) {
        const test_seed::Trace trace(seed);
        RandomPage page(seed.value);
        PageParts parts;
        parts.nodes = 1 + page.below(seed.value % 4 == 0 ? 5000 : 400);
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

TEST(SceneChunks, EachChunkOfARandomPageReadsBackWhatTheSceneHolds) {
    using namespace vorlin_document;
    for (const auto seed : test_seed::seeds({11, 12, 13})) {
        const test_seed::Trace trace(seed);
        RandomPage page(seed.value);
        PageParts parts;
        parts.nodes = 50 + page.below(300);
        const Scene scene = page.scene(parts);

        auto flows = flow_chunk::decode_flow_chunk(flow_chunk::encode_flow_chunk(scene));
        auto grids = grid_chunk::decode_grid_chunk(grid_chunk::encode_grid_chunk(scene));
        auto fills = fill_chunk::decode_fill_chunk(fill_chunk::encode_fill_chunk(scene));
        ASSERT_TRUE(flows && grids && fills);
        for (const auto& node : scene.nodes()) {
            const auto& p = node.properties();
            const auto* flow = flows->find(node.id());
            const auto* grid = grids->find(node.id());
            std::optional<vorlin_layout::auto_layout::FlowLayout> layout = flow ? flow->layout : std::nullopt;
            if (layout) layout = codec::layout_with_grid(*layout, *grids, node.id());
            EXPECT_EQ(layout, p.flow);
            auto item = flow ? flow->item : vorlin_layout::auto_layout::FlowItem{};
            item.span = grid ? grid->span : 0;
            EXPECT_EQ(item, p.flow_item);
            EXPECT_EQ(fills->contains(node.id()), p.image.has_value());
            if (const auto* fill = fills->find(node.id())) {
                EXPECT_EQ(*fill, *p.image);
            }
        }

        auto paths = path_chunk::decode_path_chunk(path_chunk::encode_path_chunk(scene));
        ASSERT_TRUE(paths);
        EXPECT_EQ(paths->table, codec::path_table(scene));

        auto extensions = paint_extension_chunk::decode_paint_extension_chunk(
            paint_extension_chunk::encode_paint_extension_chunk(scene));
        ASSERT_TRUE(extensions);
        auto paints = paint_chunk::decode_paint_chunk(paint_chunk::encode_paint_chunk(scene), *extensions);
        ASSERT_TRUE(paints);
        EXPECT_EQ(codec::paint_table_from_records(paints->records), codec::paint_table(scene));

        const auto rich = rich_text_chunk::encode_rich_text_chunk(scene);
        auto runs = rich_text_chunk::decode_rich_text_chunk(rich);
        ASSERT_TRUE(runs);
        EXPECT_EQ(runs->library, *codec::text_table(scene).library());
        auto texts = text_chunk::decode_text_chunks(text_chunk::encode_text_chunk(scene),
                                                    vorlin_foundation::bytes::ByteSpan(rich));
        ASSERT_TRUE(texts) << texts.error().debug_string();
        EXPECT_EQ(texts->table, codec::text_table(scene));
        for (const auto& node : scene.nodes()) {
            if (const auto* path = paths->nodes.find(node.id())) {
                EXPECT_EQ(node.kind(), vorlin_scene::node::NodeKind::Path(*path));
            }
            if (const auto* text = texts->nodes.find(node.id())) {
                EXPECT_EQ(node.kind(), vorlin_scene::node::NodeKind::Text(*text));
            }
            if (const auto* paint = paints->assignments.find(node.id())) {
                EXPECT_EQ(node.properties().paint, *paint);
            }
        }
        EXPECT_EQ(paints->assignments.size(), codec::node_use(scene).paints.size());
    }
}

}  // namespace
