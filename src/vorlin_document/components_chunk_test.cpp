// The four component chunks: their empty bodies, the byte layout of single records, every refusal
// the readers make, the limits at their edges, and seeded round trips of random states.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "vorlin_document/components_chunk.hpp"
#include "vorlin_document/instance_chunk.hpp"
#include "vorlin_document/instance_override_chunk.hpp"
#include "vorlin_document/property_chunk.hpp"
#include "vorlin_document/testing/fixtures.hpp"
#include "vorlin_document/testing/random_components.hpp"
#include "vorlin_foundation/test_seed.hpp"

namespace {

using namespace vorlin_scene::components;
using vorlin_document::components_chunk::decode_component_chunk;
using vorlin_document::components_chunk::encode_component_chunk;
using vorlin_document::instance_chunk::decode_instance_chunk;
using vorlin_document::instance_chunk::encode_instance_chunk;
using vorlin_document::instance_chunk::has_instance_geometry;
using vorlin_document::instance_override_chunk::decode_instance_override_chunk;
using vorlin_document::instance_override_chunk::encode_instance_override_chunk;
using vorlin_document::instance_override_chunk::has_instance_overrides;
using vorlin_document::property_chunk::decode_property_chunk;
using vorlin_document::property_chunk::encode_property_chunk;
using vorlin_document::testing::Fixture;
using vorlin_foundation::ErrorKind;
using vorlin_foundation::bytes::Bytes;
namespace test_seed = vorlin_foundation::test_seed;

// One instance 10 of main 2, with the given overrides.
Components one_instance(std::map<NodeId, Override> overrides = {}, double scale = 1.0) {
    Instance instance = Instance::create(2, 10);
    instance.overrides = std::move(overrides);
    instance.scale = scale;
    std::map<NodeId, Instance> instances;
    instances.emplace(10, std::move(instance));
    MainMap mains;
    mains[2] = {};
    return Components::from_parts(std::move(mains), {}, std::move(instances));
}

std::string repeat(std::string_view part, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i) out += part;
    return out;
}

void head(Fixture& f, std::string_view magic, std::uint32_t version) {
    f.ascii(magic);
    f.u32(version);
}

// "COMP" with one main component 2 holding one variant value.
Bytes comp_with_variant(std::string_view name, std::string_view value) {
    Fixture f;
    head(f, "COMP", 1);
    f.u32(1);
    f.u64(2);
    f.u32(1);
    f.u16(static_cast<std::uint16_t>(name.size()));
    f.ascii(name);
    f.u16(static_cast<std::uint16_t>(value.size()));
    f.ascii(value);
    f.u32(0);
    f.u32(0);
    return std::move(f).done();
}

// "COMP" with instance 10 of main 2 and one override record of layer 5 given as raw bytes.
Bytes comp_with_override(const std::function<void(Fixture&)>& record) {
    Fixture f;
    head(f, "COMP", 1);
    f.u32(0);
    f.u32(0);
    f.u32(1);
    f.u64(10);
    f.u64(2);
    f.u8(0);
    f.u32(1);
    f.u64(2);
    f.u64(10);
    f.u32(0);
    f.u32(1);
    f.u64(5);
    record(f);
    return std::move(f).done();
}

TEST(ComponentChunks, EmptyStatesGiveTheSmallestBodies) {
    const Components empty;
    const Bytes comp = encode_component_chunk(empty);
    const Bytes props = encode_property_chunk(empty);
    const Bytes geometry = encode_instance_chunk(empty);
    const Bytes images = encode_instance_override_chunk(empty);
    EXPECT_EQ(comp.size(), 20u);
    EXPECT_EQ(props.size(), 20u);
    EXPECT_EQ(geometry.size(), 12u);
    EXPECT_EQ(images.size(), 12u);
    EXPECT_EQ(std::string(comp.begin(), comp.begin() + 4), "COMP");
    EXPECT_EQ(vorlin_foundation::bytes::load_u32(images.data() + 4), 2u);
    EXPECT_FALSE(has_instance_geometry(empty));
    EXPECT_FALSE(has_instance_overrides(empty));

    auto back = decode_component_chunk(comp);
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->mains().empty() && back->sets().empty() && back->instances().empty());
    ASSERT_TRUE(decode_property_chunk(props, one_instance()));
    ASSERT_TRUE(decode_instance_chunk(geometry, one_instance()));
    ASSERT_TRUE(decode_instance_override_chunk(images, one_instance()));

    for (const Bytes* body : {&comp, &props, &geometry, &images}) {
        Bytes longer = *body;
        longer.push_back(0);
        auto read = body == &comp       ? decode_component_chunk(longer)
                    : body == &props    ? decode_property_chunk(longer, one_instance())
                    : body == &geometry ? decode_instance_chunk(longer, one_instance())
                                        : decode_instance_override_chunk(longer, one_instance());
        ASSERT_FALSE(read);
        EXPECT_EQ(read.error().kind(), ErrorKind::InvalidDocument);
    }
}

TEST(ComponentChunks, HeadsOfEveryChunk) {
    using Decode = std::function<vorlin_foundation::Result<Components>(const Bytes&)>;
    struct Chunk {
        const char* magic;
        std::uint32_t newest;
        ErrorKind wrong_magic;
        Decode decode;
    };
    const Chunk chunks[] = {
        {"COMP", 1, ErrorKind::UnsupportedVersion, [](const Bytes& b) { return decode_component_chunk(b); }},
        {"CPRP", 1, ErrorKind::UnsupportedVersion, [](const Bytes& b) { return decode_property_chunk(b, one_instance()); }},
        {"CIGE", 1, ErrorKind::UnsupportedVersion, [](const Bytes& b) { return decode_instance_chunk(b, one_instance()); }},
        // The overrides chunk answers a foreign magic as damage, unlike the others.
        {"IOVR", 2, ErrorKind::InvalidDocument, [](const Bytes& b) { return decode_instance_override_chunk(b, one_instance()); }},
    };
    for (const Chunk& c : chunks) {
        SCOPED_TRACE(c.magic);
        const auto kind_of = [&](const Bytes& b) {
            auto r = c.decode(b);
            return r ? std::optional<vorlin_foundation::Error>() : std::optional(r.error());
        };
        EXPECT_EQ(kind_of(Bytes{'C', 'O'})->kind(), ErrorKind::InvalidDocument);
        Fixture wrong;
        head(wrong, "XXXX", 1);
        wrong.u32(0);
        EXPECT_EQ(kind_of(std::move(wrong).done())->kind(), c.wrong_magic);
        Fixture zero;
        head(zero, c.magic, 0);
        zero.u32(0);
        EXPECT_EQ(kind_of(std::move(zero).done())->kind(), ErrorKind::UnsupportedVersion);
        Fixture newer;
        head(newer, c.magic, c.newest + 1);
        newer.u32(0);
        const auto error = kind_of(std::move(newer).done());
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind(), ErrorKind::NewerVersion);
        EXPECT_EQ(error->what(), c.magic);
        EXPECT_EQ(error->found(), c.newest + 1);
        EXPECT_EQ(error->reads(), c.newest);
        Fixture cut;
        head(cut, c.magic, 1);
        EXPECT_EQ(kind_of(std::move(cut).done())->kind(), ErrorKind::InvalidDocument);
    }
}

TEST(ComponentChunks, OversizedBodiesAreCapacityEvenWhenWellFormed) {
    Bytes component(67'108'865, 0);
    EXPECT_EQ(decode_component_chunk(component).error().kind(), ErrorKind::Capacity);
    EXPECT_EQ(decode_property_chunk(component, {}).error().kind(), ErrorKind::Capacity);
    EXPECT_EQ(decode_instance_chunk(component, {}).error().kind(), ErrorKind::Capacity);
    // 17 MiB of a valid "IOVR": one instance with overrides of cleared images, then filler records.
    Fixture f;
    head(f, "IOVR", 2);
    f.u32(1);
    f.u64(10);
    f.u8(0);
    const std::uint32_t records = (17u << 20) / 10;
    f.u32(records);
    for (std::uint32_t i = 0; i < records; ++i) {
        f.u64(100 + i);
        f.u8(2);
        f.u8(0);
    }
    const Bytes big = std::move(f).done();
    ASSERT_GT(big.size(), 17u << 20);
    EXPECT_EQ(decode_instance_override_chunk(big, one_instance()).error().kind(), ErrorKind::Capacity);
}

TEST(ComponentChunks, ComponentRecordRules) {
    struct Case {
        const char* name;
        Bytes bytes;
        std::optional<ErrorKind> error;
    };
    const auto stroke = [](std::uint8_t state, float weight, std::uint8_t align) {
        return comp_with_override([=](Fixture& f) {
            f.u8(2);
            f.u8(state);
            if (state == 1) {
                f.u32(0xFF00'00FF);
                f.f32(weight);
                f.u8(align);
            }
        });
    };
    const auto text_box = [](double width) {
        return comp_with_override([=](Fixture& f) {
            f.u8(8);
            f.f64(width);
            f.f64(10);
            f.u16(5);
            f.ascii("Inter");
            f.u16(400);
            f.f64(12);
            f.u8(0);
            f.f64(0);
            f.u8(0);
            f.f64(0);
            f.u8(0);
            f.u8(0);
            f.u32(2);
            f.ascii("Hi");
        });
    };
    const Case cases[] = {
        {"256 four-byte characters", comp_with_variant(repeat("\xF0\x9F\x8E\xA8", 256), "On"), std::nullopt},
        {"257 characters", comp_with_variant("State", repeat("a", 257)), ErrorKind::InvalidDocument},
        {"trailing space", comp_with_variant("State ", "On"), ErrorKind::InvalidDocument},
        {"tab", comp_with_variant("St\tate", "On"), ErrorKind::InvalidDocument},
        {"empty value", comp_with_variant("State", ""), ErrorKind::InvalidDocument},
        {"cleared stroke", stroke(0, 0, 0), std::nullopt},
        {"set stroke", stroke(1, 2, 2), std::nullopt},
        {"negative zero weight", stroke(1, -0.0f, 0), std::nullopt},
        {"weight -1", stroke(1, -1, 0), ErrorKind::InvalidDocument},
        {"weight NaN", stroke(1, std::numeric_limits<float>::quiet_NaN(), 0), ErrorKind::InvalidDocument},
        {"alignment 3", stroke(1, 1, 3), ErrorKind::InvalidDocument},
        {"stroke state 2", stroke(2, 1, 0), ErrorKind::InvalidDocument},
        {"text box", text_box(40), std::nullopt},
        {"text width infinite", text_box(std::numeric_limits<double>::infinity()), ErrorKind::InvalidDocument},
        {"flags 0", comp_with_override([](Fixture& f) { f.u8(0); }), ErrorKind::InvalidDocument},
        {"flags 32", comp_with_override([](Fixture& f) { f.u8(32); }), ErrorKind::InvalidDocument},
        {"visibility 2", comp_with_override([](Fixture& f) { f.u8(4), f.u8(2); }), ErrorKind::InvalidDocument},
        {"paint state 2", comp_with_override([](Fixture& f) { f.u8(16), f.u8(2); }), ErrorKind::InvalidDocument},
        {"cleared paint", comp_with_override([](Fixture& f) { f.u8(16), f.u8(0); }), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto read = decode_component_chunk(c.bytes);
        if (!c.error) {
            ASSERT_TRUE(read) << read.error().debug_string();
            EXPECT_EQ(encode_component_chunk(*read), c.bytes);
        } else {
            ASSERT_FALSE(read);
            EXPECT_EQ(read.error().kind(), *c.error);
        }
    }
}

TEST(ComponentChunks, RepeatedIdsAndInvalidIds) {
    Fixture twice;
    head(twice, "COMP", 1);
    twice.u32(0);
    twice.u32(0);
    twice.u32(2);
    for (int i = 0; i < 2; ++i) {
        twice.u64(10);
        twice.u64(2);
        twice.u8(0);
        twice.u32(0);
        twice.u32(0);
        twice.u32(0);
    }
    EXPECT_EQ(decode_component_chunk(std::move(twice).done()).error().kind(), ErrorKind::DuplicateId);
    for (const std::uint64_t bad : {std::uint64_t{0}, ~std::uint64_t{0}}) {
        Fixture f;
        head(f, "COMP", 1);
        f.u32(1);
        f.u64(bad);
        f.u32(0);
        f.u32(0);
        f.u32(0);
        EXPECT_EQ(decode_component_chunk(std::move(f).done()).error().kind(), ErrorKind::InvalidDocument);
    }
    Fixture mirror;
    head(mirror, "COMP", 1);
    mirror.u32(0);
    mirror.u32(0);
    mirror.u32(1);
    mirror.u64(10);
    mirror.u64(2);
    mirror.u8(0);
    mirror.u32(2);
    mirror.u64(2), mirror.u64(10), mirror.u64(2), mirror.u64(11);
    mirror.u32(0);
    mirror.u32(0);
    EXPECT_EQ(decode_component_chunk(std::move(mirror).done()).error().kind(), ErrorKind::DuplicateId);
}

TEST(ComponentChunks, OverridesWithOnlyGeometryOrImagesStayOutOfTheComponentsChunk) {
    Override sized;
    sized.size = Size{4, 5};
    Override imaged;
    imaged.image = std::optional<ImageFill>();
    Override cleared_stroke;
    cleared_stroke.stroke = std::optional<vorlin_scene::style::Stroke>();
    const Components state = one_instance({{5, sized}, {6, imaged}, {7, cleared_stroke}});
    const Bytes bytes = encode_component_chunk(state);
    // Head and main count, main 2 (8 + 4), the set and instance counts, the instance (8 + 8 + 1,
    // mirror 4 + 16, swaps 4, count 4), one 10-byte override record.
    EXPECT_EQ(bytes.size(), 12u + 12 + 4 + 4 + 8 + 8 + 1 + 4 + 16 + 4 + 4 + 10);
    EXPECT_EQ(vorlin_foundation::bytes::load_u32(bytes.data() + bytes.size() - 14), 1u);
    EXPECT_TRUE(has_instance_geometry(state));
    EXPECT_TRUE(has_instance_overrides(state));
}

// "CPRP" with one definition list of `count` boolean definitions on main 2.
Bytes definitions(std::uint32_t count, std::string_view first_name = "p0") {
    Fixture f;
    head(f, "CPRP", 1);
    f.u32(1);
    f.u64(2);
    f.u32(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::string name = i == 0 ? std::string(first_name) : "p" + std::to_string(i);
        f.u32(i + 1);
        f.u16(static_cast<std::uint16_t>(name.size()));
        f.ascii(name);
        f.u8(1);
        f.u8(1);
        f.u32(0);
    }
    f.u32(0);
    f.u32(0);
    return std::move(f).done();
}

// "CPRP" giving instance `id` one text value of `length` bytes.
Bytes text_value(NodeId id, std::uint32_t length, int records = 1) {
    Fixture f;
    head(f, "CPRP", 1);
    f.u32(0);
    f.u32(0);
    f.u32(static_cast<std::uint32_t>(records));
    for (int r = 0; r < records; ++r) {
        f.u64(id);
        f.u32(1);
        f.u32(7);
        f.u8(0);
        f.u32(length);
        f.ascii(std::string(length, 'x'));
        f.u32(0);
    }
    return std::move(f).done();
}

TEST(ComponentChunks, PropertyRecordRules) {
    struct Case {
        const char* name;
        Bytes bytes;
        std::optional<ErrorKind> error;
    };
    const Case cases[] = {
        {"256 definitions", definitions(256), std::nullopt},
        {"257 definitions", definitions(257), ErrorKind::InvalidDocument},
        {"name with a leading space", definitions(1, " p"), ErrorKind::InvalidDocument},
        {"empty name", definitions(1, ""), ErrorKind::InvalidDocument},
        {"text of 65,536 bytes", text_value(10, 65'536), std::nullopt},
        {"text of 65,537 bytes", text_value(10, 65'537), ErrorKind::InvalidDocument},
        {"values for a missing instance", text_value(11, 1), ErrorKind::InvalidDocument},
        {"one instance twice", text_value(10, 1, 2), ErrorKind::DuplicateId},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto read = decode_property_chunk(c.bytes, one_instance());
        if (!c.error) {
            ASSERT_TRUE(read) << read.error().debug_string();
            EXPECT_EQ(encode_property_chunk(*read), c.bytes);
        } else {
            ASSERT_FALSE(read);
            EXPECT_EQ(read.error().kind(), *c.error);
        }
    }
}

TEST(ComponentChunks, BindingsAndValuesThatCarryNothingAreLeftOut) {
    BindingMap bindings;
    bindings[7] = Binding{};
    Binding exposed;
    exposed.exposed_flag = 1;
    bindings[8] = exposed;
    const Components state = Components::with_properties(one_instance(), {}, bindings);
    const Bytes bytes = encode_property_chunk(state);
    // Head, no lists, one binding (8 + 1 bytes, flags 8), no valued instances.
    ASSERT_EQ(bytes.size(), 12u + 4 + 9 + 4);
    EXPECT_EQ(bytes[12 + 4 + 8], 8);
    auto back = decode_property_chunk(bytes, one_instance());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->bindings().size(), 1u);
    EXPECT_EQ(back->bindings().at(8).exposed_flag, 1);
}

// "CIGE" for instance 10 at `scale` with the given size entries.
Bytes geometry(double scale, std::vector<std::tuple<NodeId, double, double>> sizes = {}, NodeId id = 10) {
    Fixture f;
    head(f, "CIGE", 1);
    f.u32(1);
    f.u64(id);
    f.f64(scale);
    f.u32(static_cast<std::uint32_t>(sizes.size()));
    for (const auto& [layer, w, h] : sizes) {
        f.u64(layer);
        f.f64(w);
        f.f64(h);
    }
    return std::move(f).done();
}

TEST(ComponentChunks, GeometryRecordRules) {
    struct Case {
        const char* name;
        Bytes bytes;
        std::optional<ErrorKind> error;
    };
    const Case cases[] = {
        {"scale 0.01", geometry(0.01), std::nullopt},
        {"scale 100", geometry(100), std::nullopt},
        {"scale just below 0.01", geometry(std::nextafter(0.01, 0.0)), ErrorKind::InvalidDocument},
        {"scale 100.5", geometry(100.5), ErrorKind::InvalidDocument},
        {"scale NaN", geometry(std::numeric_limits<double>::quiet_NaN()), ErrorKind::InvalidDocument},
        {"width negative zero", geometry(1, {{5, -0.0, 3}}), std::nullopt},
        {"width -1", geometry(1, {{5, -1, 3}}), ErrorKind::InvalidDocument},
        {"height infinite", geometry(1, {{5, 1, std::numeric_limits<double>::infinity()}}), ErrorKind::InvalidDocument},
        {"second size of one layer", geometry(1, {{5, 1, 1}, {5, 2, 2}}), ErrorKind::DuplicateId},
        {"missing instance", geometry(2, {}, 11), ErrorKind::InvalidDocument},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto read = decode_instance_chunk(c.bytes, one_instance());
        if (c.error) {
            ASSERT_FALSE(read);
            EXPECT_EQ(read.error().kind(), *c.error);
        } else {
            ASSERT_TRUE(read) << read.error().debug_string();
        }
    }
    auto sized = decode_instance_chunk(geometry(2, {{5, 3, 4}}), one_instance());
    ASSERT_TRUE(sized);
    const Instance& instance = *sized->instance(10);
    EXPECT_EQ(instance.scale, 2.0);
    ASSERT_TRUE(instance.overrides.contains(5));
    EXPECT_EQ(instance.overrides.at(5).part_count(), 1);
    EXPECT_EQ(encode_instance_chunk(one_instance({}, 2.0)).size(), 12u + 20);
}

TEST(ComponentChunks, GeometryChangesOnlyTheDecodedStateNotItsSnapshots) {
    const Components before = one_instance();
    const SharedInstance held = before.instance_record(10);
    auto after = decode_instance_chunk(geometry(3, {{5, 1, 1}}), before);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->instance(10)->scale, 3.0);
    EXPECT_EQ(held.get()->scale, 1.0);
    EXPECT_TRUE(held.get()->overrides.empty());
}

struct ImageRecord {
    std::uint8_t kind = 2;
    std::uint8_t state = 1;
    std::uint8_t scale = 0;
    float tile = 1;
    float opacity = 1;
    float fx = 0.5f;
    float fy = 0.5f;
    bool focus = true;
};

// "IOVR" of `version` for instance 10 and layer 5.
Bytes iovr(std::uint32_t version, const ImageRecord& r, std::optional<double> scale = std::nullopt) {
    Fixture f;
    head(f, "IOVR", version);
    f.u32(1);
    f.u64(10);
    f.u8(scale ? 1 : 0);
    if (scale) f.f64(*scale);
    f.u32(1);
    f.u64(5);
    f.u8(r.kind);
    if (r.kind & 1) {
        f.f64(7);
        f.f64(8);
    }
    if (r.kind & 2) {
        f.u8(r.state);
        if (r.state == 1) {
            for (int i = 0; i < 32; ++i) f.u8(static_cast<std::uint8_t>(i));
            f.u32(640);
            f.u32(480);
            f.u8(r.scale);
            f.f32(r.tile);
            f.f32(r.opacity);
            if (r.focus) {
                f.f32(r.fx);
                f.f32(r.fy);
            }
        }
    }
    return std::move(f).done();
}

TEST(ComponentChunks, ImageOverrideRecordRules) {
    struct Case {
        const char* name;
        Bytes bytes;
        std::optional<ErrorKind> error;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {"set image", iovr(2, {}), std::nullopt},
        {"cleared image", iovr(2, {.state = 0}), std::nullopt},
        {"opacity 0, focus (0, 1)", iovr(2, {.opacity = 0, .fx = 0, .fy = 1}), std::nullopt},
        {"smallest tile scale", iovr(2, {.tile = std::numeric_limits<float>::denorm_min()}), std::nullopt},
        {"tile scale 0", iovr(2, {.tile = 0}), ErrorKind::InvalidDocument},
        {"tile scale NaN", iovr(2, {.tile = nan}), ErrorKind::InvalidDocument},
        {"opacity above 1", iovr(2, {.opacity = 1.5f}), ErrorKind::InvalidDocument},
        {"focus NaN", iovr(2, {.fx = nan}), ErrorKind::InvalidDocument},
        {"scale byte 4", iovr(2, {.scale = 4}), ErrorKind::InvalidDocument},
        {"image state 2", iovr(2, {.state = 2}), ErrorKind::InvalidDocument},
        {"kind 0", iovr(2, {.kind = 0}), ErrorKind::InvalidDocument},
        {"kind 4", iovr(2, {.kind = 4}), ErrorKind::InvalidDocument},
        {"version 2 without focus", iovr(2, {.focus = false}), ErrorKind::InvalidDocument},
        {"old scale 3", iovr(2, {}, 3.0), std::nullopt},
        {"old scale 0", iovr(2, {}, 0.0), ErrorKind::InvalidDocument},
        {"old scale -1", iovr(2, {}, -1.0), ErrorKind::InvalidDocument},
        // Outside what the components model holds: such a page could be opened but never saved.
        {"old scale 500", iovr(2, {}, 500.0), ErrorKind::InvalidDocument},
        {"old scale 0.001", iovr(2, {}, 0.001), ErrorKind::InvalidDocument},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto read = decode_instance_override_chunk(c.bytes, one_instance());
        if (c.error) {
            ASSERT_FALSE(read);
            EXPECT_EQ(read.error().kind(), *c.error);
        } else {
            ASSERT_TRUE(read) << read.error().debug_string();
        }
    }
    Fixture wrong;
    head(wrong, "IOVX", 2);
    wrong.u32(0);
    EXPECT_EQ(decode_instance_override_chunk(std::move(wrong).done(), one_instance()).error().kind(),
              ErrorKind::InvalidDocument);
}

TEST(ComponentChunks, VersionOneImagesGetACentredFocus) {
    auto read = decode_instance_override_chunk(iovr(1, {.fx = 0.25f, .focus = false}), one_instance());
    ASSERT_TRUE(read) << read.error().debug_string();
    const Override& o = read->instance(10)->overrides.at(5);
    ASSERT_TRUE(o.image && *o.image);
    EXPECT_EQ((*o.image)->focus.x, 0.5f);
    EXPECT_EQ((*o.image)->focus.y, 0.5f);
    EXPECT_EQ((*o.image)->size.width, 640u);
    // Written back at version 2 with the focus: 67 bytes per set image record.
    const Bytes again = encode_instance_override_chunk(*read);
    EXPECT_EQ(again.size(), 12u + 8 + 1 + 4 + 67);
    EXPECT_EQ(vorlin_foundation::bytes::load_u32(again.data() + 4), 2u);
}

TEST(ComponentChunks, OldScalesAndSizesInTheOverridesChunk) {
    // A scale from the geometry chunk wins over one here.
    auto kept = decode_instance_override_chunk(iovr(2, {}, 3.0), one_instance({}, 2.0));
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->instance(10)->scale, 2.0);
    auto taken = decode_instance_override_chunk(iovr(2, {}, 3.0), one_instance());
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->instance(10)->scale, 3.0);

    Override had_image;
    vorlin_scene::image::ImageFill fill;
    fill.size = {1, 1};
    had_image.image = std::optional(fill);
    auto size_only = decode_instance_override_chunk(iovr(2, {.kind = 1}), one_instance({{5, had_image}}));
    ASSERT_TRUE(size_only);
    const Override& o = size_only->instance(10)->overrides.at(5);
    EXPECT_EQ(o.size, (Size{7, 8}));
    EXPECT_EQ(o.image, had_image.image);
    auto both = decode_instance_override_chunk(iovr(2, {.kind = 3}), one_instance());
    ASSERT_TRUE(both);
    EXPECT_EQ(both->instance(10)->overrides.at(5).part_count(), 2);
}

TEST(ComponentChunks, RandomStatesRoundTripThroughAllFourChunks) {
    for (const auto seed : test_seed::seeds({1, 2, 3, 4, 5, 6})) {
        const test_seed::Trace trace(seed);
        vorlin_document::testing::RandomPage page(seed.value);
        vorlin_document::testing::PageParts parts;
        parts.nodes = 1 + page.below(150);
        const auto scene = page.scene(parts);
        const Components state = vorlin_document::testing::random_components(page, scene);
        const Bytes comp = encode_component_chunk(state);
        const Bytes props = encode_property_chunk(state);
        const Bytes geometry = encode_instance_chunk(state);
        const Bytes images = encode_instance_override_chunk(state);
        auto back = decode_component_chunk(comp);
        ASSERT_TRUE(back) << back.error().debug_string();
        back = decode_property_chunk(props, std::move(*back));
        ASSERT_TRUE(back) << back.error().debug_string();
        back = decode_instance_chunk(geometry, std::move(*back));
        ASSERT_TRUE(back) << back.error().debug_string();
        back = decode_instance_override_chunk(images, std::move(*back));
        ASSERT_TRUE(back) << back.error().debug_string();
        EXPECT_EQ(back->mains(), state.mains());
        EXPECT_EQ(back->sets(), state.sets());
        EXPECT_EQ(back->definitions_map(), state.definitions_map());
        EXPECT_EQ(back->bindings(), state.bindings());
        ASSERT_EQ(back->instances().size(), state.instances().size());
        for (const auto& [id, record] : state.instances()) EXPECT_EQ(*back->instance(id), *record.get()) << id;
        EXPECT_EQ(encode_component_chunk(*back), comp);
        EXPECT_EQ(encode_property_chunk(*back), props);
        EXPECT_EQ(encode_instance_chunk(*back), geometry);
        EXPECT_EQ(encode_instance_override_chunk(*back), images);
    }
}

TEST(ComponentChunks, EveryPrefixAndBitFlipIsAValueNotAStop) {
    vorlin_document::testing::RandomPage page(7);
    const auto scene = page.scene({.nodes = 60});
    const Components state = vorlin_document::testing::random_components(page, scene);
    const Bytes bodies[] = {encode_component_chunk(state), encode_property_chunk(state), encode_instance_chunk(state),
                            encode_instance_override_chunk(state)};
    for (int which = 0; which < 4; ++which) {
        const Bytes& body = bodies[which];
        const auto decode = [&](const Bytes& b) {
            switch (which) {
                case 0: return decode_component_chunk(b).has_value();
                case 1: return decode_property_chunk(b, state).has_value();
                case 2: return decode_instance_chunk(b, state).has_value();
                default: return decode_instance_override_chunk(b, state).has_value();
            }
        };
        for (std::size_t cut = 0; cut < body.size(); ++cut) {
            EXPECT_FALSE(decode(Bytes(body.begin(), body.begin() + static_cast<std::ptrdiff_t>(cut)))) << which << " " << cut;
        }
        for (std::size_t bit = 0; bit < body.size() * 8; bit += 7) {
            Bytes flipped = body;
            flipped[bit / 8] ^= static_cast<std::uint8_t>(1u << (bit % 8));
            (void)decode(flipped);
        }
    }
}

}  // namespace
