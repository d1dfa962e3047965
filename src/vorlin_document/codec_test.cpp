// The scene codec: which body the writer picks, the layouts of the envelope and the bodies, older
// forms written byte by byte from the layout, and the errors of each reading step.
#include "vorlin_document/codec.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "vorlin_document/codec_steps.hpp"
#include "vorlin_document/testing/fixtures.hpp"
#include "vorlin_document/testing/older_forms.hpp"
#include "vorlin_document/testing/scene_bytes.hpp"
#include "vorlin_scene/scene_testing.hpp"

namespace {

using namespace vorlin_document::codec;
using vorlin_document::testing::body_of;
using vorlin_document::testing::chunks_start;
using vorlin_document::testing::Fixture;
using vorlin_document::testing::generation_3;
using vorlin_document::testing::put_f64;
using vorlin_document::testing::put_u64;
using vorlin_document::testing::scene_of;
using vorlin_document::testing::seal;
using vorlin_document::testing::seal_envelope;
using vorlin_document::testing::Tagged;
using vorlin_document::testing::tagged_chunks;
using vorlin_document::testing::with_chunks;
using vorlin_foundation::ErrorKind;
using vorlin_foundation::camera::CameraSnap;
using vorlin_scene::node::Node;
using vorlin_scene::node::NodeKind;
using vorlin_scene::node::NodeProperties;
using vorlin_scene::scene::testing::make_node;
using vorlin_scene::scene::testing::table_difference;

Camera camera() { return *Camera::create(10, 20, 1, 800, 600); }

Bytes encoded(const Scene& scene, CameraPolicy policy = {}) {
    auto bytes = encode_document(scene, camera(), policy);
    if (!bytes) vorlin_foundation::fatal("test scene not written: " + bytes.error().debug_string());
    return std::move(*bytes);
}

std::string magic_at(const Bytes& bytes, std::size_t at) {
    return std::string(bytes.begin() + at, bytes.begin() + at + 8);
}

// An envelope with the default policy around `body`.
Bytes envelope_around(const Bytes& body) {
    Fixture f;
    f.ascii("IVORLIN2");
    for (double v : {1e-6, 1e6, 0.0, 0.0, 1.0}) f.f64(v);
    f.bytes(body);
    f.u64(0);
    Bytes bytes = std::move(f).done();
    seal(bytes);
    return bytes;
}

Node rect(std::uint64_t id, NodeProperties p = {}, std::optional<std::uint64_t> parent = std::nullopt,
          NodeKind kind = NodeKind::Rectangle) {
    return make_node(id, parent, kind, {0, 0, 40, 30}, vorlin_foundation::affine::Affine::identity(), p);
}

Scene text_page() {
    vorlin_text::style::TextStyle style;
    style.family = "Inter";
    std::vector<std::pair<vorlin_scene::node::TextId, std::shared_ptr<const vorlin_text::value::TextValue>>> pairs = {
        {0, std::make_shared<const vorlin_text::value::TextValue>(
                *vorlin_text::value::TextValue::create("hi", style, {}))}};
    vorlin_scene::scene::SceneTables tables;
    tables.texts =
        std::make_shared<const vorlin_scene::text::TextTable>(*vorlin_scene::text::TextTable::from_pairs(pairs));
    return scene_of({rect(1, {}, std::nullopt, NodeKind::Text(0))}, tables);
}

Scene path_page() {
    vorlin_scene::path::Contour c;
    c.points.resize(2);
    c.points[1].anchor = {5, 5};
    std::vector<std::pair<vorlin_scene::node::PathId, std::shared_ptr<const vorlin_scene::path::PathValue>>> pairs = {
        {0, std::make_shared<const vorlin_scene::path::PathValue>(
                *vorlin_scene::path::PathValue::compound(std::vector<vorlin_scene::path::Contour>{c}))}};
    vorlin_scene::scene::SceneTables tables;
    tables.paths =
        std::make_shared<const vorlin_scene::path::PathTable>(*vorlin_scene::path::PathTable::from_pairs(pairs));
    return scene_of({rect(1, {}, std::nullopt, NodeKind::Path(0))}, tables);
}

TEST(SceneCodec, PicksTheSmallestBodyThatHoldsTheScene) {
    NodeProperties masked;
    masked.mask.enabled = true;
    NodeProperties outline_mode;
    outline_mode.mask.mode = vorlin_scene::node::MaskMode::Outline;
    NodeProperties stroked;
    stroked.style.stroke = vorlin_scene::style::Stroke{};
    NodeProperties negative_radius;
    negative_radius.style.corner_radius = -0.0f;
    NodeProperties flowing;
    flowing.flow_item.sizing.width = vorlin_layout::auto_layout::Sizing::Fill;
    NodeProperties blurred;
    blurred.style.effects.layer_blur = vorlin_scene::style::LayerBlur{};
    vorlin_text::library::TextStyleLibrary library;
    vorlin_text::library::TextStyleDefinition definition;
    definition.name = "Body";
    definition.family = "Inter";
    library.styles.emplace(1, definition);
    library.next = 2;
    vorlin_scene::scene::SceneTables styled_tables;
    styled_tables.texts =
        std::make_shared<const vorlin_scene::text::TextTable>(*vorlin_scene::text::TextTable::from_pairs(
            {}, std::make_shared<const vorlin_text::library::TextStyleLibrary>(library)));

    struct Case {
        const char* name;
        Scene scene;
        int generation;
    };
    const Case cases[] = {
        {"an empty scene", Scene{}, 1},
        {"plain rectangles", scene_of({rect(1), rect(5)}), 1},
        {"one group", scene_of({rect(1), rect(2, {}, std::nullopt, NodeKind::Group)}), 4},
        {"a moved rectangle",
         scene_of({make_node(1, std::nullopt, NodeKind::Rectangle, {0, 0, 4, 4},
                             vorlin_foundation::affine::Affine::translate(3, 4))}),
         4},
        {"a child", scene_of({rect(1, {}, std::nullopt, NodeKind::Frame), rect(2, {}, 1)}), 4},
        {"the option flag", scene_of({rect(1)}, {}, true), 5},
        {"an enabled mask", scene_of({rect(1, masked), rect(2)}), 6},
        {"a mask mode", scene_of({rect(1, outline_mode)}), 6},
        {"a stroke", scene_of({rect(1, stroked)}), 7},
        {"a radius of -0 alone", scene_of({rect(1, negative_radius)}), 1},  // equal to the default
        {"a radius of -0 beside a group",
         scene_of({rect(1, negative_radius), rect(2, {}, std::nullopt, NodeKind::Group)}), 7},
        {"a layer blur", scene_of({rect(1, blurred)}), 7},
        {"an ellipse", scene_of({rect(1, {}, std::nullopt, NodeKind::Ellipse)}), 7},
        {"a text", text_page(), 7},
        {"a path", path_page(), 7},
        {"a flow chunk", scene_of({rect(1, flowing)}), 7},
        {"named text styles only", scene_of({rect(1)}, styled_tables), 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes bytes = encoded(c.scene);
        EXPECT_EQ(magic_at(bytes, 0), "IVORLIN2");
        EXPECT_EQ(magic_at(bytes, 48), "IVORLIN" + std::to_string(c.generation));
        const std::size_t n = c.scene.node_count();
        const std::size_t body = bytes.size() - 56;
        const std::size_t expected_body = c.generation == 1   ? 72 + 44 * n
                                          : c.generation == 4 ? 64 + 108 * n + 8
                                                              : 72 + 108 * n + 8;
        if (c.generation < 7) {
            EXPECT_EQ(body, expected_body);
        }
        if (c.generation == 7) {
            // The style table and the text chunk are always there.
            const std::size_t style_at = 48 + 72 + 108 * n;
            EXPECT_EQ(std::string(bytes.begin() + style_at, bytes.begin() + style_at + 8),
                      std::string("STYLE\0\0\0", 8));
            EXPECT_EQ(vorlin_foundation::bytes::load_u64(bytes.data() + style_at + 8), n);
            const std::size_t text_at = style_at + 16 + 48 * n;
            EXPECT_GE(vorlin_foundation::bytes::load_u64(bytes.data() + text_at), 24u);
            EXPECT_EQ(std::string(bytes.begin() + text_at + 8, bytes.begin() + text_at + 12), "TEXT");
        }
        auto back = decode_document(bytes);
        ASSERT_TRUE(back) << back.error().debug_string();
        EXPECT_EQ(table_difference(back->scene, c.scene), std::nullopt);
        EXPECT_EQ(back->scene.single_precision(), c.scene.single_precision());
        EXPECT_EQ(vorlin_document::codec::text_table(back->scene), vorlin_document::codec::text_table(c.scene));
        EXPECT_EQ(back->camera, camera());
        EXPECT_EQ(encoded(back->scene), bytes);
    }
    EXPECT_EQ(encoded(Scene{}).size(), 128u);
}

TEST(SceneCodec, KeepsThePolicyAndTheNextId) {
    CameraPolicy policy;
    policy.min_zoom = 0.5;
    policy.max_zoom = 8;
    policy.pan_extent = 5000;
    policy.snap = CameraSnap::device(2);
    Scene scene = scene_of({rect(3)});
    scene.raise_next_id(900);
    auto back = decode_document(encoded(scene, policy));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->policy, policy);
    EXPECT_EQ(back->scene.next_id(), 900u);
    // A bare body reads with the default policy.
    auto bare = decode_document(body_of(encoded(scene, policy)));
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->policy, CameraPolicy::default_policy());
    EXPECT_EQ(bare->scene.next_id(), 900u);
}

TEST(SceneCodec, ReadsBareBodiesOfEveryGenerationWritten) {
    NodeProperties masked;
    masked.mask.enabled = true;
    const Scene scenes[] = {scene_of({rect(1)}), scene_of({rect(1, {}, std::nullopt, NodeKind::Group)}),
                            scene_of({rect(1)}, {}, true), scene_of({rect(1, masked)}),
                            scene_of({rect(1, {}, std::nullopt, NodeKind::Ellipse)})};
    for (const Scene& scene : scenes) {
        const Bytes body = body_of(encoded(scene));
        SCOPED_TRACE(magic_at(body, 0));
        auto read = decode(body);
        ASSERT_TRUE(read) << read.error().debug_string();
        EXPECT_EQ(table_difference(read->scene, scene), std::nullopt);
        EXPECT_EQ(read->camera, camera());
    }
}

TEST(SceneCodec, ReadsTheOlderNodeRecordForm) {
    auto read = decode(generation_3(0));
    ASSERT_TRUE(read) << read.error().debug_string();
    EXPECT_EQ(read->scene.node_count(), 3u);
    EXPECT_EQ(read->scene.find(1)->kind(), NodeKind::Group);
    EXPECT_EQ(read->scene.next_id(), 8u);
    auto in_envelope = decode_document(envelope_around(generation_3(0)));
    ASSERT_TRUE(in_envelope);

    // Generation 3 knows no frames and no constraints; generation 4 reads the same frame.
    EXPECT_EQ(decode(generation_3(2)).error().kind(), ErrorKind::InvalidDocument);
    EXPECT_EQ(decode(generation_3(0, 1)).error().kind(), ErrorKind::InvalidDocument);
    Bytes as_4 = generation_3(2);
    as_4[7] = '4';
    seal(as_4);
    EXPECT_TRUE(decode(as_4));
}

TEST(SceneCodec, TaggedChunksStandOnceEachInTheirOrder) {
    NodeProperties frame;
    frame.flow = vorlin_layout::auto_layout::FlowLayout{};
    vorlin_scene::scene::SceneTables tables = path_page().tables();
    const Scene scene = scene_of(
        {rect(1, frame, std::nullopt, NodeKind::Frame), make_node(2, 1, NodeKind::Path(0), {0, 0, 5, 5})}, tables);
    const Bytes body = body_of(encoded(scene));
    const auto chunks = tagged_chunks(body);
    ASSERT_EQ(chunks.size(), 2u);
    ASSERT_EQ(chunks[0].tag, std::string("FLOW\0\0\0\0", 8));
    ASSERT_TRUE(decode(with_chunks(body, chunks)));

    const std::vector<Tagged> reversed = {chunks[1], chunks[0]};
    const std::vector<Tagged> twice = {chunks[0], chunks[0], chunks[1]};
    std::vector<Tagged> unknown = chunks;
    unknown[1].tag = std::string("PATX\0\0\0\0", 8);
    for (const auto& bad : {reversed, twice, unknown}) {
        auto got = decode(with_chunks(body, bad));
        ASSERT_FALSE(got);
        EXPECT_EQ(got.error().kind(), ErrorKind::InvalidDocument);
    }
    Bytes overlong = with_chunks(body, chunks);
    put_u64(overlong, chunks_start(body) + 8, chunks[0].body.size() + 1);  // runs into the next frame
    seal(overlong);
    EXPECT_EQ(decode(overlong).error().kind(), ErrorKind::InvalidDocument);
}

TEST(SceneCodec, RefusesWhatTheWriterWouldNotWrite) {
    CameraPolicy policy;
    policy.min_zoom = 1;
    EXPECT_EQ(encode_document(Scene{}, *Camera::create(0, 0, 0.5, 800, 600), policy).error().kind(),
              ErrorKind::InvalidZoom);
    // A camera or policy that no reader would take back is refused instead of written.
    EXPECT_EQ(encode_document(Scene{}, Camera{}, {}).error().kind(), ErrorKind::InvalidViewport);
    CameraPolicy too_fine;
    too_fine.snap = CameraSnap::device(65);
    EXPECT_EQ(encode_document(Scene{}, camera(), too_fine).error().kind(), ErrorKind::InvalidPolicy);

    // The scene takes fill lists of any length; the paint chunk stores at most 32.
    for (const std::size_t fills : {32u, 33u}) {
        SCOPED_TRACE(fills);
        vorlin_scene::paints::PaintRecord record;
        record.fills.assign(fills, vorlin_scene::paints::Paint::solid(1, 2, 3));
        vorlin_scene::paints::PaintTable table;
        table.insert(0, record);
        vorlin_scene::scene::SceneTables tables;
        tables.paints = std::make_shared<const vorlin_scene::paints::PaintTable>(table);
        NodeProperties painted;
        painted.paint = 0;
        auto bytes = encode_document(scene_of({rect(1, painted)}, tables), camera(), {});
        if (fills == 32) {
            ASSERT_TRUE(bytes);
            EXPECT_TRUE(decode(*bytes));
        } else {
            ASSERT_FALSE(bytes);
            EXPECT_EQ(bytes.error().kind(), ErrorKind::Capacity);
        }
    }
}

TEST(SceneCodec, RefusesEachFaultOfTheEnvelopeAndTheBodies) {
    const Bytes empty = encoded(Scene{});
    const auto patched = [&](auto change) {
        Bytes b = empty;
        change(b);
        seal_envelope(b);
        return b;
    };
    // A 72-byte header claiming too many nodes, as a bare body of the given generation.
    const auto claiming = [](char generation, std::uint64_t n) {
        Fixture f;
        f.ascii(std::string("IVORLIN") + generation);
        for (double v : {0.0, 0.0, 1.0, 800.0, 600.0}) f.f64(v);
        f.u64(1);
        f.u64(n);
        f.u64(0);
        return std::move(f).done();
    };
    // A compact body of one record with these bounds and id.
    const auto compact = [](double x, double width, std::uint64_t id = 1) {
        Fixture f;
        f.ascii("IVORLIN1");
        for (double v : {0.0, 0.0, 1.0, 800.0, 600.0}) f.f64(v);
        f.u64(2);
        f.u64(1);
        f.u64(id);
        for (double v : {x, 0.0, width, 10.0}) f.f64(v);
        f.u32(0);
        f.u64(0);
        Bytes b = std::move(f).done();
        seal(b);
        return b;
    };
    Bytes flagged = body_of(encoded(scene_of({rect(1)}, {}, true)));
    put_u64(flagged, 64, 2);
    seal(flagged);
    Bytes low_next = body_of(encoded(scene_of({rect(9, {}, std::nullopt, NodeKind::Group)})));
    put_u64(low_next, 48, 9);
    seal(low_next);
    Bytes nine = claiming('9', 0);
    struct Case {
        const char* name;
        Bytes bytes;
        ErrorKind document;  // from decode_document
        ErrorKind any;       // from decode
    };
    const Case cases[] = {
        {"2,000,001 rectangles", claiming('1', 2'000'001), ErrorKind::Capacity, ErrorKind::Capacity},
        {"2,000,001 nodes", claiming('4', 2'000'001), ErrorKind::Capacity, ErrorKind::Capacity},
        {"2,000,001 nodes in an envelope", envelope_around(claiming('7', 2'000'001)), ErrorKind::Capacity,
         ErrorKind::Capacity},
        {"a length that does not fit", claiming('4', 1), ErrorKind::InvalidDocument, ErrorKind::InvalidDocument},
        {"magic IVORLIN9", nine, ErrorKind::InvalidDocument, ErrorKind::UnsupportedVersion},
        {"7 bytes", Bytes(empty.begin(), empty.begin() + 7), ErrorKind::InvalidDocument, ErrorKind::InvalidDocument},
        {"a bare body of 71 bytes", Bytes(nine.begin(), nine.begin() + 71), ErrorKind::InvalidDocument,
         ErrorKind::InvalidDocument},
        {"an envelope of 127 bytes", Bytes(empty.begin(), empty.end() - 1), ErrorKind::InvalidDocument,
         ErrorKind::InvalidDocument},
        {"an envelope around an envelope", patched([](Bytes& b) { b[55] = '2'; }), ErrorKind::InvalidDocument,
         ErrorKind::InvalidDocument},
        {"a changed trailer",
         [&] {
             Bytes b = empty;
             b.back() ^= 1;
             return b;
         }(),
         ErrorKind::Checksum, ErrorKind::Checksum},
        {"a changed body trailer",
         [&] {
             Bytes b = empty;
             b[empty.size() - 9] ^= 1;
             seal(b);
             return b;
         }(),
         ErrorKind::Checksum, ErrorKind::Checksum},
        {"snap scale 65", patched([](Bytes& b) {
             put_f64(b, 32, 2.0);
             put_f64(b, 40, 65.0);
         }),
         ErrorKind::InvalidPolicy, ErrorKind::InvalidPolicy},
        {"snap kind 3", patched([](Bytes& b) { put_f64(b, 32, 3.0); }), ErrorKind::InvalidPolicy,
         ErrorKind::InvalidPolicy},
        {"a scale beside no snap", patched([](Bytes& b) { put_f64(b, 40, 2.0); }), ErrorKind::InvalidPolicy,
         ErrorKind::InvalidPolicy},
        {"zooms crossed", patched([](Bytes& b) {
             put_f64(b, 8, 2.0);
             put_f64(b, 16, 1.5);
         }),
         ErrorKind::InvalidPolicy, ErrorKind::InvalidPolicy},
        {"a negative pan extent", patched([](Bytes& b) { put_f64(b, 24, -1.0); }), ErrorKind::InvalidPolicy,
         ErrorKind::InvalidPolicy},
        {"a camera outside the zoom range", patched([](Bytes& b) { put_f64(b, 8, 2.0); }), ErrorKind::InvalidZoom,
         ErrorKind::InvalidZoom},
        {"a zero viewport", patched([](Bytes& b) { put_f64(b, 48 + 32, 0.0); }), ErrorKind::InvalidViewport,
         ErrorKind::InvalidViewport},
        {"a centre beyond 1e12", patched([](Bytes& b) { put_f64(b, 48 + 8, 2e12); }), ErrorKind::CoordinateRange,
         ErrorKind::CoordinateRange},
        {"a camera zoom of 0", patched([](Bytes& b) { put_f64(b, 48 + 24, 0.0); }), ErrorKind::InvalidZoom,
         ErrorKind::InvalidZoom},
        {"a width of -1", compact(0, -1), ErrorKind::InvalidRect, ErrorKind::InvalidRect},
        {"x of 2e12", compact(2e12, 1), ErrorKind::CoordinateRange, ErrorKind::CoordinateRange},
        {"id 0", compact(0, 1, 0), ErrorKind::InvalidDocument, ErrorKind::InvalidDocument},
        {"id 2^64 - 1", compact(0, 1, ~std::uint64_t{0}), ErrorKind::InvalidDocument, ErrorKind::InvalidDocument},
        {"an option flag of 2", flagged, ErrorKind::InvalidDocument, ErrorKind::InvalidDocument},
        {"a next id below the scene's", low_next, ErrorKind::InvalidDocument, ErrorKind::InvalidDocument},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto document = decode_document(c.bytes);
        ASSERT_FALSE(document);
        EXPECT_EQ(document.error().kind(), c.document);
        auto any = decode(c.bytes);
        ASSERT_FALSE(any);
        EXPECT_EQ(any.error().kind(), c.any);
    }
    // The snap scale limit itself is read.
    auto at_limit = decode_document(patched([](Bytes& b) {
        put_f64(b, 32, 2.0);
        put_f64(b, 40, 64.0);
    }));
    ASSERT_TRUE(at_limit);
    EXPECT_EQ(at_limit->policy.snap, CameraSnap::device(64));
}

TEST(SceneCodec, RefusesEachFaultOfANodeOrStyleRecord) {
    // Node 2 is the second record: a rectangle in a generation-6 body (its mask bytes are read) and
    // a stroked ellipse in a generation-7 body (its style record is read too).
    NodeProperties masked;
    masked.mask.enabled = true;
    const Bytes g6 = body_of(encoded(scene_of({rect(1, masked), rect(2)})));
    NodeProperties stroked;
    stroked.style.stroke = vorlin_scene::style::Stroke{};
    const Bytes g7 = body_of(encoded(scene_of({rect(1), rect(2, stroked, std::nullopt, NodeKind::Ellipse)})));
    ASSERT_EQ(g6[7], '6');
    ASSERT_EQ(g7[7], '7');
    constexpr std::size_t node = 72 + 108;               // the second node record
    constexpr std::size_t style = 72 + 2 * 108 + 16 + 48;  // its style record in g7
    const auto changed = [](const Bytes& body, auto change) {
        Bytes b = body;
        change(b);
        seal(b);
        return b;
    };
    const auto byte_at = [&](const Bytes& body, std::size_t at, std::uint8_t v) {
        return changed(body, [=](Bytes& b) { b[at] = v; });
    };
    const double nan = std::nan("");
    struct Case {
        const char* name;
        Bytes bytes;
        ErrorKind error;
    };
    const Case cases[] = {
        {"kind 6", byte_at(g6, node + 16, 6), ErrorKind::InvalidDocument},
        {"an ellipse before generation 7", byte_at(g6, node + 16, 3), ErrorKind::InvalidDocument},
        {"a text without a text entry", byte_at(g7, node + 16, 4), ErrorKind::InvalidDocument},
        {"a path without a path chunk", byte_at(g7, node + 16, 5), ErrorKind::InvalidDocument},
        {"flags 8", byte_at(g6, node + 17, 8), ErrorKind::InvalidDocument},
        {"horizontal constraint 5", byte_at(g6, node + 18, 5), ErrorKind::InvalidDocument},
        {"vertical constraint 5", byte_at(g6, node + 19, 5), ErrorKind::InvalidDocument},
        {"mask enabled 2", byte_at(g6, node + 20, 2), ErrorKind::InvalidDocument},
        {"mask mode 3", byte_at(g6, node + 21, 3), ErrorKind::InvalidDocument},
        {"a reserved node byte", byte_at(g6, node + 23, 1), ErrorKind::InvalidDocument},
        {"width -1", changed(g6, [](Bytes& b) { put_f64(b, node + 40, -1); }), ErrorKind::InvalidRect},
        {"height NaN", changed(g6, [&](Bytes& b) { put_f64(b, node + 48, nan); }), ErrorKind::NonFinite},
        {"x 1e12 and width 1", changed(g6, [](Bytes& b) { put_f64(b, node + 24, 1e12); }),
         ErrorKind::CoordinateRange},
        {"a NaN transform", changed(g6, [&](Bytes& b) { put_f64(b, node + 56 + 16, nan); }), ErrorKind::NonFinite},
        {"an infinite transform",
         changed(g6, [](Bytes& b) { put_f64(b, node + 56, std::numeric_limits<double>::infinity()); }),
         ErrorKind::NonFinite},
        {"presence bits 8", byte_at(g7, style, 8), ErrorKind::InvalidDocument},
        {"stroke align 3", byte_at(g7, style + 1, 3), ErrorKind::InvalidDocument},
        {"a reserved style byte", byte_at(g7, style + 2, 1), ErrorKind::InvalidDocument},
        {"a reserved style tail", byte_at(g7, style + 47, 1), ErrorKind::InvalidDocument},
        {"a shadow colour without a shadow", byte_at(g7, style + 16, 1), ErrorKind::InvalidDocument},
        {"a blur radius without a blur", byte_at(g7, style + 39, 1), ErrorKind::InvalidDocument},
        {"a stroke weight without a stroke",
         changed(g7, [](Bytes& b) {
             b[style] = 0;
             b[style + 8] = 0;  // the stroke is gone, its colour and weight bytes not all
             b[style + 4] = 0;
             b[style + 5] = 0;
             b[style + 6] = 0;
             b[style + 7] = 0;
             b[style + 11] = 0x3F;
         }),
         ErrorKind::InvalidDocument},
        {"a style count other than n", changed(g7, [](Bytes& b) { put_u64(b, 72 + 2 * 108 + 8, 3); }),
         ErrorKind::InvalidDocument},
        {"a style tag other than STYLE", byte_at(g7, 72 + 2 * 108, 's'), ErrorKind::InvalidDocument},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto got = decode(c.bytes);
        ASSERT_FALSE(got);
        EXPECT_EQ(got.error().kind(), c.error) << got.error().debug_string();
    }
    // Unchanged, both read; the ellipse's stroke comes back.
    ASSERT_TRUE(decode(g6));
    auto back = decode(g7);
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->scene.find(2)->properties().style.stroke);
}

// A generation-7 body of one ellipse (id 1) with these tagged chunks.
Bytes ellipse_with(const std::vector<Tagged>& chunks) {
    return with_chunks(body_of(encoded(scene_of({rect(1, {}, std::nullopt, NodeKind::Ellipse)}))), chunks);
}

TEST(SceneCodec, EveryChunkEntryBelongsToANode) {
    const auto chunk = [](std::string_view tag, std::uint32_t version, std::uint64_t count, const Bytes& records) {
        Fixture f;
        f.ascii(tag);
        f.u32(version);
        f.u64(count);
        f.bytes(records);
        return std::move(f).done();
    };
    const auto flow_record = [](std::uint64_t id) {
        Fixture f;
        f.u64(id);
        f.u8(0);
        f.u8(2);  // fills its width
        f.u8(0);
        f.zeros(16);
        return std::move(f).done();
    };
    const auto grid_record = [](std::uint64_t id) {
        Fixture f;
        f.u64(id);
        f.u8(3);
        f.u8(1);
        f.u8(1);
        f.f32(1.0f);
        f.u8(3);
        return std::move(f).done();
    };
    const auto fill_record = [](std::uint64_t id) {
        Fixture f;
        f.u64(id);
        f.zeros(32 + 8 + 1);
        f.f32(1);
        f.f32(1);
        f.f32(0.5f);
        f.f32(0.5f);
        return std::move(f).done();
    };
    const auto tag = [](std::string_view name) {
        std::string t(name);
        t.resize(8, '\0');
        return t;
    };
    Fixture empty_pntx;
    empty_pntx.ascii("PNTX");
    empty_pntx.u32(3);
    empty_pntx.u64(0);
    const Bytes empty_extensions = std::move(empty_pntx).done();
    Fixture one_pntx;
    one_pntx.ascii("PNTX");
    one_pntx.u32(3);
    one_pntx.u64(1);
    one_pntx.u64(4);
    one_pntx.u8(1);
    one_pntx.zeros(16);
    const Bytes one_extension = std::move(one_pntx).done();

    const auto paint_chunk = [](std::uint64_t paint_id) {
        Fixture f;
        f.ascii("PNTS");
        f.u32(1);
        f.u64(1);
        f.u64(paint_id);
        f.u32(1);
        f.u8(0);
        f.u8(1);
        f.f32(1);
        f.u8(0);
        f.zeros(3);
        f.u32(0);
        f.zeros(3);
        f.f32(1);
        f.u8(0);
        f.u64(1);
        f.u64(1);
        f.u64(paint_id);
        return std::move(f).done();
    };
    struct Case {
        const char* name;
        std::vector<Tagged> chunks;
        std::optional<ErrorKind> error;
    };
    const Case cases[] = {
        {"a paint of the node", {{tag("PAINT"), paint_chunk(7)}}, std::nullopt},
        {"a paint under the id that means none", {{tag("PAINT"), paint_chunk(~std::uint64_t{0})}},
         ErrorKind::InvalidDocument},
        {"a flow entry of the node", {{tag("FLOW"), chunk("FLOW", 1, 1, flow_record(1))}}, std::nullopt},
        {"a flow entry of no node", {{tag("FLOW"), chunk("FLOW", 1, 1, flow_record(2))}}, ErrorKind::InvalidDocument},
        {"a fill entry of no node", {{tag("FILL"), chunk("FILL", 2, 1, fill_record(2))}}, ErrorKind::InvalidDocument},
        {"a grid entry of no node", {{tag("GRID"), chunk("GRID", 1, 1, grid_record(2))}}, std::nullopt},
        {"an empty extension chunk alone", {{tag("PAINTX01"), empty_extensions}}, std::nullopt},
        {"an extension without a paint chunk", {{tag("PAINTX01"), one_extension}}, ErrorKind::InvalidDocument},
        {"a path chunk without path nodes",
         {{tag("PATH"), tagged_chunks(body_of(encoded(path_page()))).front().body}},
         ErrorKind::InvalidDocument},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto got = decode(ellipse_with(c.chunks));
        if (!c.error) {
            EXPECT_TRUE(got) << got.error().debug_string();
            continue;
        }
        ASSERT_FALSE(got);
        EXPECT_EQ(got.error().kind(), *c.error);
    }
}

TEST(SceneCodec, GridTracksOfANodeWithoutALayoutAreReadButNotUsed) {
    // Node 1 fills its width (a flow entry without a layout) and has a grid entry with a track and
    // a span of 3: the span reaches the node, the track does not.
    NodeProperties item;
    item.flow_item.sizing.width = vorlin_layout::auto_layout::Sizing::Fill;
    item.flow_item.span = 3;
    const Scene scene = scene_of({rect(1, item, std::nullopt, NodeKind::Ellipse)});
    const Bytes body = body_of(encoded(scene));
    auto chunks = tagged_chunks(body);
    ASSERT_EQ(chunks.size(), 2u);
    Fixture grid;
    grid.ascii("GRID");
    grid.u32(1);
    grid.u64(1);
    grid.u64(1);
    grid.u8(3);
    grid.u8(1);
    grid.u8(0);
    grid.f32(100);
    grid.u8(3);
    chunks[1].body = std::move(grid).done();
    auto read = decode(with_chunks(body, chunks));
    ASSERT_TRUE(read) << read.error().debug_string();
    EXPECT_FALSE(read->scene.find(1)->properties().flow);
    EXPECT_EQ(read->scene.find(1)->properties().flow_item.span, 3);
}

}  // namespace
