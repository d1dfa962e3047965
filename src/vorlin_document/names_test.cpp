// The named-chunk container: its layout, the layer name rule, refusals while reading and writing,
// and seeded round trips of random pages with names in many scripts.
#include "vorlin_document/names.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "vorlin_document/testing/fixtures.hpp"
#include "vorlin_document/testing/random_scene.hpp"
#include "vorlin_foundation/test_seed.hpp"
#include "vorlin_foundation/utf8.hpp"
#include "vorlin_scene/scene_testing.hpp"

namespace {

using namespace vorlin_document::names;
using vorlin_document::testing::put_u64;
using vorlin_document::testing::put_u32;
using vorlin_document::testing::RandomPage;
using vorlin_document::testing::PageParts;
using vorlin_document::testing::scene_of;
using vorlin_document::testing::seal;
using vorlin_foundation::ErrorKind;
using vorlin_scene::node::NodeKind;
using vorlin_scene::scene::testing::make_node;
using vorlin_scene::scene::testing::table_difference;
namespace test_seed = vorlin_foundation::test_seed;

Camera camera() { return *Camera::create(10, 20, 1, 800, 600); }

Scene three_nodes() {
    return scene_of({make_node(5, std::nullopt, NodeKind::Rectangle, {0, 0, 10, 10}),
                     make_node(6, std::nullopt, NodeKind::Rectangle, {20, 0, 30, 10}),
                     make_node(9, std::nullopt, NodeKind::Rectangle, {40, 0, 50, 10})});
}

Bytes encoded(const Scene& scene, const LayerNames& names, CameraPolicy policy = {}) {
    auto bytes = encode_named_with_exports(scene, camera(), policy, names, Components{});
    if (!bytes) vorlin_foundation::fatal("test page not written: " + bytes.error().debug_string());
    return std::move(*bytes);
}

std::string repeat(std::string_view part, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i) out += part;
    return out;
}

TEST(Names, EmptyPageIsHeaderCountSceneAndTrailer) {
    const Bytes bytes = encoded(scene_of({}), {});
    ASSERT_EQ(bytes.size(), 136u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 8), "IVORLIN8");
    EXPECT_EQ(vorlin_foundation::bytes::load_u64(bytes.data() + 48), 0u);
    EXPECT_EQ(std::string(bytes.begin() + 56, bytes.begin() + 64), "IVORLIN1");
    auto back = decode_named(bytes);
    ASSERT_TRUE(back) << back.error().debug_string();
    EXPECT_EQ(back->scene.node_count(), 0u);
    EXPECT_TRUE(back->names.empty());
}

TEST(Names, LayerNameRule) {
    struct Case {
        const char* name;
        std::string text;
        bool valid;
    };
    const Case cases[] = {
        {"plain", "Card", true},
        {"inner spaces", "Main  card 2", true},
        {"other scripts", "Кнопка 按钮 زر", true},
        {"emoji", "\xF0\x9F\x8E\xA8 Palette", true},
        {"256 four-byte characters", repeat("\xF0\x9F\x8E\xA8", 256), true},
        {"257 characters", repeat("a", 257), false},
        {"300 ASCII letters", repeat("b", 300), false},
        {"empty", "", false},
        {"leading space", " Card", false},
        {"trailing space", "Card ", false},
        {"trailing no-break space", "Card\xC2\xA0", false},
        {"tab inside", "Ca\trd", false},
        {"line feed inside", "Ca\nrd", false},
        {"U+0085 inside", "Ca\xC2\x85rd", false},
        {"U+007F inside", "Ca\x7Frd", false},
        {"U+009F inside", "Ca\xC2\x9Frd", false},
        {"malformed UTF-8", "Ca\xFFrd", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(is_layer_name(c.text), c.valid);
    }
}

TEST(Names, NamesAreStoredInIdOrderAndReadBack) {
    const LayerNames names = {{5, "First"}, {9, repeat("\xF0\x9F\x8E\xA8", 256)}, {6, "Второй"}};
    const Bytes bytes = encoded(three_nodes(), names);
    // The records follow the count in ascending id order: 5, 6, 9.
    EXPECT_EQ(vorlin_foundation::bytes::load_u64(bytes.data() + 48), 3u);
    EXPECT_EQ(vorlin_foundation::bytes::load_u64(bytes.data() + 56), 5u);
    EXPECT_EQ(vorlin_foundation::bytes::load_u32(bytes.data() + 64), 5u);
    EXPECT_EQ(vorlin_foundation::bytes::load_u64(bytes.data() + 73), 6u);
    auto back = decode_named(bytes);
    ASSERT_TRUE(back) << back.error().debug_string();
    EXPECT_EQ(back->names, names);
    EXPECT_EQ(table_difference(back->scene, three_nodes()), std::nullopt);
    auto again = encode_named_with_exports(back->scene, back->camera, back->policy, back->names, back->components);
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, bytes);
}

TEST(Names, WriterRefusals) {
    struct Case {
        const char* name;
        LayerNames names;
        ErrorKind kind;
    };
    const Case cases[] = {
        {"name on a missing node", {{7, "Ghost"}}, ErrorKind::MissingId},
        {"300 ASCII letters", {{5, repeat("x", 300)}}, ErrorKind::InvalidDocument},
        {"empty name", {{5, ""}}, ErrorKind::InvalidDocument},
        {"leading space", {{5, " x"}}, ErrorKind::InvalidDocument},
        {"tab", {{5, "a\tb"}}, ErrorKind::InvalidDocument},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto bytes = encode_named_with_exports(three_nodes(), camera(), {}, c.names, Components{});
        ASSERT_FALSE(bytes);
        EXPECT_EQ(bytes.error().kind(), c.kind);
    }
    // The scene codec's own refusal passes through: a zoom outside the policy.
    CameraPolicy narrow;
    narrow.min_zoom = 2;
    auto bytes = encode_named_with_exports(three_nodes(), camera(), narrow, {}, Components{});
    ASSERT_FALSE(bytes);
    EXPECT_EQ(bytes.error().kind(), ErrorKind::InvalidZoom);
}

// A container of `three_nodes` with names on 5 and 6, damaged by `change` and resealed.
template <class Change>
Bytes damaged(Change change) {
    Bytes bytes = encoded(three_nodes(), {{5, "Alpha"}, {6, "Beta"}});
    change(bytes);
    seal(bytes);
    return bytes;
}

// Offsets in that container: record 1 at 56 (id, length, 5 bytes), record 2 at 73 (4 bytes), the
// scene body at 89.
constexpr std::size_t first_record = 56;
constexpr std::size_t second_record = 73;
constexpr std::size_t scene_at = 89;

TEST(Names, ReaderRefusals) {
    struct Case {
        const char* name;
        Bytes bytes;
        ErrorKind kind;
    };
    const Bytes good = encoded(three_nodes(), {{5, "Alpha"}, {6, "Beta"}});
    ASSERT_EQ(std::string(good.begin() + scene_at, good.begin() + scene_at + 7), "IVORLIN");
    Bytes flipped = good;
    flipped[100] ^= 0x10;
    const std::vector<Case> cases = {
        {"checksum", flipped, ErrorKind::Checksum},
        {"equal ids", damaged([](Bytes& b) { put_u64(b, second_record, 5); }), ErrorKind::InvalidDocument},
        {"falling ids", damaged([](Bytes& b) { put_u64(b, first_record, 7); }), ErrorKind::InvalidDocument},
        {"name on a missing node", damaged([](Bytes& b) { put_u64(b, second_record, 8); }),
         ErrorKind::InvalidDocument},
        {"name over 1,024 bytes", damaged([](Bytes& b) { put_u32(b, second_record + 8, 1025); }),
         ErrorKind::InvalidDocument},
        {"name runs past the trailer", damaged([](Bytes& b) { put_u32(b, second_record + 8, 1000); }),
         ErrorKind::InvalidDocument},
        {"name with a line feed", damaged([](Bytes& b) { b[first_record + 14] = '\n'; }), ErrorKind::InvalidDocument},
        {"name not UTF-8", damaged([](Bytes& b) { b[first_record + 13] = 0xFF; }), ErrorKind::InvalidDocument},
        {"more than 2,000,000 names", damaged([](Bytes& b) { put_u64(b, 48, 2'000'001); }), ErrorKind::Capacity},
        {"count past the records", damaged([](Bytes& b) { put_u64(b, 48, 2'000'000); }), ErrorKind::InvalidDocument},
        {"policy snap kind 3", damaged([](Bytes& b) { vorlin_foundation::bytes::store(b.data() + 32, 3.0); }),
         ErrorKind::InvalidPolicy},
        {"policy range excludes the zoom",
         damaged([](Bytes& b) { vorlin_foundation::bytes::store(b.data() + 8, 2.0); }), ErrorKind::InvalidZoom},
        {"scene body an envelope", damaged([](Bytes& b) { b[scene_at + 7] = '2'; }), ErrorKind::InvalidDocument},
        {"scene body a container", damaged([](Bytes& b) { b[scene_at + 7] = '8'; }), ErrorKind::InvalidDocument},
        {"chunk over its largest body",
         damaged([](Bytes& b) {
             Bytes chunk = {'E', 'X', 'P', 'O', 'R', 'T', 'S', '1', 0, 0, 0, 0, 0, 0, 0, 0};
             vorlin_foundation::bytes::store(chunk.data() + 8, std::uint64_t{16'777'217});
             b.insert(b.begin() + scene_at, chunk.begin(), chunk.end());
         }),
         ErrorKind::Capacity},
        {"chunk body past the trailer",
         damaged([](Bytes& b) {
             Bytes chunk = {'C', 'O', 'M', 'P', 'N', 'T', 'S', '1', 0, 0, 0, 0, 0, 0, 0, 0};
             vorlin_foundation::bytes::store(chunk.data() + 8, std::uint64_t{1'000'000});
             b.insert(b.begin() + scene_at, chunk.begin(), chunk.end());
         }),
         ErrorKind::InvalidDocument},
        {"short container", Bytes(good.begin(), good.begin() + 100), ErrorKind::InvalidDocument},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto back = decode_named(c.bytes);
        ASSERT_FALSE(back);
        EXPECT_EQ(back.error().kind(), c.kind) << back.error().debug_string();
    }
}

TEST(Names, EveryPrefixAndBitFlipIsAnError) {
    const Bytes good = encoded(three_nodes(), {{5, "Alpha"}, {6, "Beta"}});
    for (std::size_t length = 0; length < good.size(); ++length) {
        EXPECT_FALSE(decode_named(vorlin_foundation::bytes::ByteSpan(good).first(length))) << length;
    }
    for (std::size_t at = 0; at < good.size() * 8; ++at) {
        Bytes bytes = good;
        bytes[at / 8] ^= static_cast<std::uint8_t>(1u << (at % 8));
        EXPECT_FALSE(decode_named(bytes)) << at;
    }
}

TEST(Names, ExportSettingsTravelInTheirChunk) {
    using vorlin_document::exports::ExportConstraint;
    using vorlin_document::exports::ExportFormat;
    using vorlin_document::exports::ExportMap;
    const ExportMap settings = {{5, {{ExportFormat::Png, ExportConstraint::of_scale(2), "@2x", true}}},
                                {9, {{ExportFormat::Pdf, ExportConstraint::of_width(512), "", false}}}};
    auto bytes = encode_named_with_exports(three_nodes(), camera(), {}, {{6, "Beta"}}, Components{}, settings);
    ASSERT_TRUE(bytes) << bytes.error().debug_string();
    // After the one name record (at 56, 16 bytes) comes the chunk.
    EXPECT_EQ(std::string(bytes->begin() + 72, bytes->begin() + 80), "EXPORTS1");
    auto back = decode_named(*bytes);
    ASSERT_TRUE(back) << back.error().debug_string();
    EXPECT_EQ(back->exports, settings);
    auto again = encode_named_with_exports(back->scene, back->camera, back->policy, back->names, back->components,
                                           back->exports);
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, *bytes);

    // An entry whose list is empty writes no chunk and needs no node.
    auto plain = encode_named_with_exports(three_nodes(), camera(), {}, {}, Components{}, {{77, {}}});
    ASSERT_TRUE(plain);
    EXPECT_EQ(*plain, encoded(three_nodes(), {}));
    auto missing = encode_named_with_exports(three_nodes(), camera(), {}, {}, Components{},
                                             {{77, {{ExportFormat::Png, ExportConstraint::of_scale(1), "", true}}}});
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind(), ErrorKind::MissingId);
    auto refused = encode_named_with_exports(three_nodes(), camera(), {}, {}, Components{},
                                             {{5, {{ExportFormat::Png, ExportConstraint::of_scale(9), "", true}}}});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind(), ErrorKind::InvalidDocument);

    // Reading: settings on an id that is not a node of the scene.
    Bytes on_missing = *bytes;
    const std::size_t first_layer = 72 + 16 + 12;
    put_u64(on_missing, first_layer, 1);
    seal(on_missing);
    auto read = decode_named(on_missing);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().kind(), ErrorKind::InvalidDocument);
}

TEST(Names, OtherFormsReadWithoutNames) {
    const Scene scene = three_nodes();
    auto envelope = vorlin_document::codec::encode_document(scene, camera(), {});
    ASSERT_TRUE(envelope);
    auto back = decode_named(*envelope);
    ASSERT_TRUE(back) << back.error().debug_string();
    EXPECT_TRUE(back->names.empty());
    EXPECT_EQ(table_difference(back->scene, scene), std::nullopt);

    // The scene codec's readers hand a container to this one and keep its scene.
    CameraPolicy policy;
    policy.max_zoom = 8;
    const Bytes named = encoded(scene, {{9, "Gamma"}}, policy);
    auto document = vorlin_document::codec::decode_document(named);
    ASSERT_TRUE(document) << document.error().debug_string();
    EXPECT_EQ(document->policy, policy);
    EXPECT_EQ(table_difference(document->scene, scene), std::nullopt);
    auto plain = vorlin_document::codec::decode(named);
    ASSERT_TRUE(plain) << plain.error().debug_string();
    EXPECT_EQ(plain->camera, camera());
}

// A name of 1 to 40 characters drawn from several scripts, with inner spaces, valid by the rule.
std::string random_name(RandomPage& page) {
    static const std::vector<std::string> pieces = {"a", "Z", "7", " ", "é", "ß", "Ж", "λ", "ש", "ع", "क",
                                                    "中", "日", "한", "\xF0\x9F\x8E\xA8", "\xF0\x9F\x91\x8D"};
    std::string name;
    const std::size_t length = 1 + page.below(40);
    for (std::size_t i = 0; i < length; ++i) name += pieces[page.below(pieces.size())];
    const auto trimmed = vorlin_foundation::utf8::trim(name);
    return trimmed.empty() ? std::string("n") : std::string(trimmed);
}

TEST(Names, RandomPagesRoundTrip) {
    for (const auto seed : test_seed::seeds({1, 2, 3, 4})) {
        const test_seed::Trace trace(seed);
        RandomPage page(seed.value);
        PageParts parts;
        parts.nodes = 1 + page.below(300);
        const Scene scene = page.scene(parts);
        LayerNames names;
        vorlin_document::exports::ExportMap settings;
        for (const auto& node : scene.nodes()) {
            if (page.chance(40)) names[node.id()] = random_name(page);
            if (page.chance(10)) {
                auto& list = settings[node.id()];
                for (std::uint64_t k = page.below(4); k > 0; --k) {
                    using vorlin_document::exports::ExportConstraint;
                    const auto constraint =
                        page.chance(50) ? ExportConstraint::of_scale(static_cast<float>(1 + page.below(400)) / 100)
                                        : ExportConstraint::of_height(static_cast<std::uint32_t>(1 + page.below(16'384)));
                    list.push_back({static_cast<vorlin_document::exports::ExportFormat::Code>(page.below(4)), constraint,
                                    page.chance(50) ? std::string() : std::to_string(k).insert(0, 1, '-'), page.chance(50)});
                }
            }
        }
        auto bytes = encode_named_with_exports(scene, page.camera(), {}, names, Components{}, settings);
        ASSERT_TRUE(bytes) << bytes.error().debug_string();
        auto back = decode_named(*bytes);
        ASSERT_TRUE(back) << back.error().debug_string();
        EXPECT_EQ(back->names, names);
        std::erase_if(settings, [](const auto& entry) { return entry.second.empty(); });
        EXPECT_EQ(back->exports, settings);
        EXPECT_EQ(table_difference(back->scene, scene), std::nullopt);
        auto again = encode_named_with_exports(back->scene, back->camera, back->policy, back->names, back->components,
                                               back->exports);
        ASSERT_TRUE(again);
        EXPECT_EQ(*again, *bytes);
    }
}

}  // namespace
