// Image keys, scale modes, image fill checks, placements and the pooled fill handle.
#include "vorlin_scene/image.hpp"

#include <cmath>
#include <limits>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "vorlin_foundation/test_seed.hpp"

namespace vorlin_scene::image {
namespace {

using vorlin_foundation::ErrorKind;

constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

ImageKey key_counting_from(std::uint8_t first) {
    ImageKey key;
    for (std::size_t i = 0; i < key.bytes.size(); ++i) key.bytes[i] = static_cast<std::uint8_t>(first + i * 7);
    return key;
}

ImageFill fill_of(ImageScale scale, std::uint32_t w, std::uint32_t h) {
    ImageFill fill;
    fill.size = {w, h};
    fill.scale = scale;
    return fill;
}

TEST(ImageKey, HexRoundTrips) {
    const ImageKey key = key_counting_from(0xF0);
    const std::string hex = key.hex();
    ASSERT_EQ(hex.size(), 64u);
    EXPECT_EQ(hex.substr(0, 6), "f0f7fe");
    EXPECT_EQ(ImageKey::from_hex(hex), key);
    EXPECT_EQ(ImageKey{}.hex(), std::string(64, '0'));

    std::string upper = hex;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(ImageKey::from_hex(upper), key);
}

TEST(ImageKey, FromHexRefusesAnythingElse) {
    const std::string good = key_counting_from(3).hex();
    const std::string cases[] = {
        "",
        good.substr(0, 63),
        good + "0",
        " " + good.substr(1),
        good.substr(0, 63) + "g",
        "0x" + good.substr(2),
        good.substr(0, 10) + "-" + good.substr(11),
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(ImageKey::from_hex(text), std::nullopt);
    }
}

TEST(ImageKey, OrdersBytewiseFirstByteFirst) {
    ImageKey low;
    ImageKey high;
    low.bytes[0] = 1;
    low.bytes[31] = 0xFF;
    high.bytes[0] = 2;
    EXPECT_LT(low, high);
    const std::set<ImageKey> keys = {high, low, ImageKey{}};
    EXPECT_EQ(*keys.begin(), ImageKey{});
    EXPECT_EQ(*keys.rbegin(), high);
}

TEST(ImageScale, NamesAndBytes) {
    struct Case {
        std::string_view text;
        ImageScale scale;
        std::uint8_t byte;
    };
    const Case cases[] = {
        {"fill", ImageScale::Fill, 0},
        {"fit", ImageScale::Fit, 1},
        {"crop", ImageScale::Crop, 2},
        {"tile", ImageScale::Tile, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ImageScale::parse(c.text), c.scale);
        EXPECT_EQ(c.scale.byte(), c.byte);
        EXPECT_EQ(c.scale.name(), c.text);
        EXPECT_EQ(ImageScale::from_byte(c.byte), c.scale);
        EXPECT_TRUE(c.scale.is_valid());
    }
    for (std::string_view text : {"", "Fill", "FIT", " crop", "tile ", "stretch", "cover"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(ImageScale::parse(text).byte(), 255);
        EXPECT_FALSE(ImageScale::parse(text).is_valid());
    }
    EXPECT_EQ(ImageScale::from_byte(4), ImageScale::Invalid);
    EXPECT_EQ(ImageScale::Invalid, ImageScale::from_byte(200));
    EXPECT_EQ(ImageScale(ImageScale::Invalid).name(), "invalid");
}

TEST(ImageFill, DefaultsAreANewPlacement) {
    const ImageFill fill;
    EXPECT_EQ(fill.scale, ImageScale::Fill);
    EXPECT_EQ(fill.tile_scale, 1.0f);
    EXPECT_EQ(fill.opacity, 1.0f);
    EXPECT_EQ(fill.focus, (ImageFocus{0.5f, 0.5f}));
    EXPECT_TRUE(fill.validated().has_value());
}

TEST(ImageFill, ValidatedChecksFieldsInOrder) {
    struct Case {
        const char* name;
        void (*edit)(ImageFill&);
        std::optional<ErrorKind> error;
    };
    const Case cases[] = {
        {"any size", [](ImageFill& f) { f.size = {0, 0xFFFF'FFFFu}; }, std::nullopt},
        {"scale byte 4", [](ImageFill& f) { f.scale = ImageScale::from_byte(4); }, ErrorKind::InvalidRect},
        {"scale before tile scale",
         [](ImageFill& f) {
             f.scale = ImageScale::Invalid;
             f.tile_scale = nan;
         },
         ErrorKind::InvalidRect},
        {"tile scale NaN", [](ImageFill& f) { f.tile_scale = nan; }, ErrorKind::NonFinite},
        {"tile scale infinite", [](ImageFill& f) { f.tile_scale = inf; }, ErrorKind::NonFinite},
        {"tile scale 0", [](ImageFill& f) { f.tile_scale = 0.0f; }, ErrorKind::InvalidRect},
        {"tile scale negative", [](ImageFill& f) { f.tile_scale = -1.0f; }, ErrorKind::InvalidRect},
        {"tile scale tiny", [](ImageFill& f) { f.tile_scale = std::numeric_limits<float>::denorm_min(); },
         std::nullopt},
        {"opacity 0 and focus corners",
         [](ImageFill& f) {
             f.opacity = 0.0f;
             f.focus = {0.0f, 1.0f};
         },
         std::nullopt},
        {"negative zero focus", [](ImageFill& f) { f.focus.x = -0.0f; }, std::nullopt},
        {"opacity above 1", [](ImageFill& f) { f.opacity = std::nextafter(1.0f, 2.0f); }, ErrorKind::InvalidRect},
        {"opacity NaN", [](ImageFill& f) { f.opacity = nan; }, ErrorKind::NonFinite},
        {"opacity before focus",
         [](ImageFill& f) {
             f.opacity = -0.5f;
             f.focus.y = nan;
         },
         ErrorKind::InvalidRect},
        {"focus x below 0", [](ImageFill& f) { f.focus.x = -0.01f; }, ErrorKind::InvalidRect},
        {"focus y infinite", [](ImageFill& f) { f.focus.y = inf; }, ErrorKind::NonFinite},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImageFill fill = fill_of(ImageScale::Tile, 10, 10);
        c.edit(fill);
        auto checked = fill.validated();
        if (c.error) {
            ASSERT_FALSE(checked.has_value());
            EXPECT_EQ(checked.error(), *c.error);
        } else {
            ASSERT_TRUE(checked.has_value()) << checked.error().debug_string();
            EXPECT_EQ(*checked, fill);
        }
    }
}

TEST(ImageFill, PlacementPerMode) {
    struct Case {
        const char* name;
        ImageFill fill;
        Rect box;
        ImagePlacement placed;
    };
    ImageFill fill_left = fill_of(ImageScale::Fill, 200, 100);
    fill_left.focus = {0.0f, 0.5f};
    ImageFill fill_right = fill_left;
    fill_right.focus = {1.0f, 0.5f};
    ImageFill fill_quarter = fill_left;
    fill_quarter.focus = {0.25f, 0.5f};
    ImageFill tiles = fill_of(ImageScale::Tile, 30, 20);
    tiles.tile_scale = 0.5f;
    const Rect square{10.0, 20.0, 110.0, 120.0};
    const Case cases[] = {
        // 200×100 into 100×100: scale 1, 200 wide; centred focus puts the middle in view.
        {"fill centred", fill_of(ImageScale::Fill, 200, 100), square, {-40.0, 20.0, 200.0, 100.0, false}},
        // The focus lands on the box centre only as far as the image still covers the box.
        {"fill focus at the left edge", fill_left, square, {10.0, 20.0, 200.0, 100.0, false}},
        {"fill focus at the right edge", fill_right, square, {-90.0, 20.0, 200.0, 100.0, false}},
        {"fill focus a quarter in", fill_quarter, square, {10.0, 20.0, 200.0, 100.0, false}},
        {"fill scales up", fill_of(ImageScale::Fill, 10, 20), Rect{0, 0, 40, 40}, {0.0, -20.0, 40.0, 80.0, false}},
        {"fit", fill_of(ImageScale::Fit, 200, 100), square, {10.0, 45.0, 100.0, 50.0, false}},
        {"fit tall", fill_of(ImageScale::Fit, 10, 40), Rect{0, 0, 40, 40}, {15.0, 0.0, 10.0, 40.0, false}},
        {"crop stretches", fill_of(ImageScale::Crop, 7, 3), square, {10.0, 20.0, 100.0, 100.0, false}},
        {"tile", tiles, square, {10.0, 20.0, 15.0, 10.0, true}},
        {"invalid mode places as fill", fill_of(ImageScale::Invalid, 200, 100), square,
         {-40.0, 20.0, 200.0, 100.0, false}},
        {"image without pixels", fill_of(ImageScale::Fit, 0, 50), square, {10.0, 20.0, 100.0, 100.0, false}},
        {"tile without pixels", fill_of(ImageScale::Tile, 20, 0), square, {10.0, 20.0, 100.0, 100.0, true}},
        {"empty box fit", fill_of(ImageScale::Fit, 20, 10), Rect{5, 5, 5, 5}, {5.0, 5.0, 0.0, 0.0, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ImagePlacement placed = c.fill.placement(c.box);
        EXPECT_DOUBLE_EQ(placed.x, c.placed.x);
        EXPECT_DOUBLE_EQ(placed.y, c.placed.y);
        EXPECT_DOUBLE_EQ(placed.width, c.placed.width);
        EXPECT_DOUBLE_EQ(placed.height, c.placed.height);
        EXPECT_EQ(placed.repeat, c.placed.repeat);
    }
}

TEST(ImageFill, FillAlwaysCoversTheBox) {
    for (const auto seed : vorlin_foundation::test_seed::seeds({20240611})) {
        const vorlin_foundation::test_seed::Trace trace(seed);
        std::mt19937 random(seed.value);
        std::uniform_int_distribution<std::uint32_t> side(1, 5000);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        std::uniform_real_distribution<double> length(0.0, 3000.0);
        for (int i = 0; i < 2000; ++i) {
            ImageFill fill = fill_of(ImageScale::Fill, side(random), side(random));
            fill.focus = {unit(random), unit(random)};
            const Rect box{-50.0, 10.0, -50.0 + length(random), 10.0 + length(random)};
            const ImagePlacement p = fill.placement(box);
            ASSERT_LE(p.x, box.min_x + 1e-9) << "case " << i;
            ASSERT_LE(p.y, box.min_y + 1e-9) << "case " << i;
            ASSERT_GE(p.x + p.width, box.max_x - 1e-6) << "case " << i;
            ASSERT_GE(p.y + p.height, box.max_y - 1e-6) << "case " << i;
        }
    }
}

TEST(ImageFill, DebugTextShowsEveryField) {
    ImageFill fill = fill_of(ImageScale::Tile, 640, 480);
    fill.image = key_counting_from(1);
    fill.tile_scale = 0.25f;
    fill.opacity = 0.1f;
    fill.focus = {0.0f, 1.0f};
    EXPECT_EQ(fill.debug_string(), "ImageFill { image: " + fill.image.hex() +
                                       ", size: ImageSize { width: 640, height: 480 }, scale: Tile, tile_scale: 0.25, "
                                       "opacity: 0.1, focus: ImageFocus { x: 0, y: 1 } }");
    ImageFill other = fill;
    other.opacity = std::nextafter(0.1f, 1.0f);
    EXPECT_NE(other.debug_string(), fill.debug_string());
    fill.scale = ImageScale::from_byte(9);
    EXPECT_NE(fill.debug_string().find("scale: Invalid,"), std::string::npos);
}

TEST(ImageFillRef, EqualValuesShareAHandle) {
    ImageFill a = fill_of(ImageScale::Crop, 31, 17);
    a.image = key_counting_from(77);
    const ImageFillRef first = a;
    const ImageFillRef second = a;
    EXPECT_TRUE(first.has_value());
    EXPECT_EQ(first.handle(), second.handle());
    EXPECT_EQ(*first, a);
    EXPECT_EQ(first->size.width, 31u);
    EXPECT_EQ(first.to_optional(), a);

    ImageFill b = a;
    b.opacity = 0.5f;
    const ImageFillRef third = b;
    EXPECT_NE(third.handle(), first.handle());
    EXPECT_NE(third, first);

    // Equal as numbers but not bit for bit: separate handles, equal refs.
    ImageFill positive = a;
    positive.focus.x = 0.0f;
    ImageFill negative = a;
    negative.focus.x = -0.0f;
    const ImageFillRef p = positive;
    const ImageFillRef n = negative;
    EXPECT_NE(p.handle(), n.handle());
    EXPECT_EQ(p, n);
    EXPECT_TRUE(std::signbit(n->focus.x));

    // A NaN value is kept as given but equals nothing, itself included.
    ImageFill broken = a;
    broken.opacity = nan;
    const ImageFillRef nan_ref = broken;
    EXPECT_NE(nan_ref, nan_ref);
}

TEST(ImageFillRef, AbsenceReadsLikeAnOptional) {
    ImageFillRef none;
    EXPECT_FALSE(none);
    EXPECT_EQ(none.get(), nullptr);
    EXPECT_EQ(none.to_optional(), std::nullopt);
    EXPECT_EQ(none, ImageFillRef(std::nullopt));
    EXPECT_NE(none, ImageFillRef(ImageFill{}));
    ImageFillRef some = std::optional<ImageFill>(ImageFill{});
    EXPECT_TRUE(some);
    some.reset();
    EXPECT_EQ(some, none);
    some = std::optional<ImageFill>();
    EXPECT_FALSE(some);
    EXPECT_DEATH((void)none.value(), "an image fill");
}

TEST(ImageFillRef, ThreadsInterningTogetherAgree) {
    // More distinct values than the first pool chunks hold, interned from several threads at once.
    constexpr int threads = 4;
    constexpr int values = 600;
    std::vector<std::vector<std::uint32_t>> handles(threads, std::vector<std::uint32_t>(values));
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([t, &handles] {
            for (int i = 0; i < values; ++i) {
                const int v = (i * 7 + t * 13) % values;
                ImageFill fill = fill_of(ImageScale::Fit, 1000 + static_cast<std::uint32_t>(v), 3);
                const ImageFillRef ref = fill;
                handles[t][v] = ref.handle();
                ASSERT_EQ(*ref, fill);
            }
        });
    }
    for (auto& w : workers) w.join();
    std::set<std::uint32_t> distinct;
    for (int v = 0; v < values; ++v) {
        for (int t = 1; t < threads; ++t) ASSERT_EQ(handles[t][v], handles[0][v]) << "value " << v;
        distinct.insert(handles[0][v]);
    }
    EXPECT_EQ(distinct.size(), static_cast<std::size_t>(values));
}

}  // namespace
}  // namespace vorlin_scene::image
