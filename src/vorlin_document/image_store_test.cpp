// The image store and the header sniffer, on hand-built PNG and JPEG headers.
#include "vorlin_document/image_store.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vorlin_document/sha256.hpp"
#include "vorlin_document/testing/image_files.hpp"

namespace {

using namespace vorlin_document::image_store;
using vorlin_foundation::ErrorKind;
using namespace vorlin_document::testing::image_files;

TEST(ImageStore, SniffTable) {
    struct Case {
        const char* name;
        Bytes bytes;
        std::optional<SniffedImage> image;
        ErrorKind kind = ErrorKind::InvalidDocument;
    };
    Bytes short_png = png(5, 5);
    short_png.resize(20);
    Bytes bad_ihdr = png(10, 10);
    bad_ihdr[12] = 'X';
    const std::vector<Case> cases = {
        {"png", png(640, 480), SniffedImage{ImageFormat::Png, 640, 480}},
        {"png 16,384 wide", png(16'384, 1), SniffedImage{ImageFormat::Png, 16'384, 1}},
        {"png 16,385 wide", png(16'385, 1), std::nullopt, ErrorKind::Capacity},
        {"png zero height", png(5, 0), std::nullopt},
        {"png short", short_png, std::nullopt},
        {"png without IHDR", bad_ihdr, std::nullopt},
        {"jpeg", jpeg({frame(4000, 3000)}), SniffedImage{ImageFormat::Jpeg, 4000, 3000}},
        {"jpeg orientation 6", jpeg({app1(6), frame(4000, 3000)}), SniffedImage{ImageFormat::Jpeg, 3000, 4000}},
        {"jpeg orientation 8, little-endian", jpeg({app1(8, true), frame(4000, 3000)}),
         SniffedImage{ImageFormat::Jpeg, 3000, 4000}},
        {"jpeg orientation 3", jpeg({app1(3), frame(4000, 3000)}), SniffedImage{ImageFormat::Jpeg, 4000, 3000}},
        {"jpeg APP1 after the frame", jpeg({frame(4000, 3000), app1(6)}), SniffedImage{ImageFormat::Jpeg, 4000, 3000}},
        {"jpeg fill bytes and restart markers", jpeg({Bytes{0xFF, 0xFF, 0xFF, 0xD0}, frame(7, 9)}),
         SniffedImage{ImageFormat::Jpeg, 7, 9}},
        {"jpeg 16,385 high", jpeg({frame(1, 16'385)}), std::nullopt, ErrorKind::Capacity},
        {"jpeg zero width", jpeg({frame(0, 5)}), std::nullopt},
        {"jpeg ends after its start", Bytes{0xFF, 0xD8}, std::nullopt},
        {"jpeg scan before a frame", jpeg({}), std::nullopt},
        {"jpeg segment length 1", Bytes{0xFF, 0xD8, 0xFF, 0xE0, 0, 1, 0, 0}, std::nullopt},
        {"jpeg stray byte", Bytes{0xFF, 0xD8, 0x00, 0xFF}, std::nullopt},
        {"gif", Bytes{'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0}, std::nullopt, ErrorKind::UnsupportedVersion},
        {"webp", Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'E', 'B', 'P'}, std::nullopt,
         ErrorKind::UnsupportedVersion},
        {"one byte", Bytes{0xFF}, std::nullopt, ErrorKind::UnsupportedVersion},
        {"empty", Bytes{}, std::nullopt, ErrorKind::UnsupportedVersion},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto sniffed = sniff_image(c.bytes);
        if (c.image) {
            ASSERT_TRUE(sniffed) << sniffed.error().debug_string();
            EXPECT_EQ(*sniffed, *c.image);
        } else {
            ASSERT_FALSE(sniffed);
            EXPECT_EQ(sniffed.error().kind(), c.kind);
        }
    }
}

TEST(ImageStore, OrientationTable) {
    Bytes truncated_entry = app1(6);
    truncated_entry.resize(truncated_entry.size() - 4);  // the value's bytes gone
    truncated_entry[3] = static_cast<std::uint8_t>(truncated_entry.size() - 2);
    Bytes cut_app1 = {0xFF, 0xD8};
    const Bytes segment = app1(6);
    cut_app1.insert(cut_app1.end(), segment.begin(), segment.end() - 1);
    struct Case {
        const char* name;
        Bytes bytes;
        std::optional<std::uint16_t> orientation;
    };
    const std::vector<Case> cases = {
        {"big-endian 6", jpeg({app1(6), frame(4, 3)}), 6},
        {"little-endian 3", jpeg({app1(3, true), frame(4, 3)}), 3},
        {"after the frame", jpeg({frame(4, 3), app1(7)}), 7},
        {"raw value kept", jpeg({app1(42), frame(4, 3)}), 42},
        {"no APP1", jpeg({frame(4, 3)}), std::nullopt},
        {"entry cut short", jpeg({truncated_entry, frame(4, 3)}), std::nullopt},
        {"APP1 past the end", cut_app1, std::nullopt},
        {"not a JPEG", png(4, 3), std::nullopt},
        {"two bytes", Bytes{0xFF, 0xD8}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(jpeg_orientation(c.bytes), c.orientation);
    }
}

TEST(ImageStore, InsertKeepsOneAssetPerKey) {
    ImageStore store;
    const Bytes file = jpeg({app1(6), frame(4000, 3000)});
    auto first = store.insert(file);
    ASSERT_TRUE(first);
    EXPECT_EQ((*first)->width, 3000u);
    EXPECT_EQ((*first)->height, 4000u);
    EXPECT_EQ((*first)->key.bytes, vorlin_document::sha256::sha256(file));
    auto again = store.insert(file);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->get(), first->get());
    EXPECT_EQ(store.total_bytes(), file.size());
    EXPECT_EQ(store.images().size(), 1u);

    Bytes too_large(max_image_bytes + 1);
    auto refused = store.insert(too_large);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind(), ErrorKind::Capacity);
    auto gif = store.insert(Bytes{'G', 'I', 'F', '8', '9', 'a'});
    ASSERT_FALSE(gif);
    EXPECT_EQ(gif.error().kind(), ErrorKind::UnsupportedVersion);
}

TEST(ImageStore, TheImageCountLimit) {
    ImageStore store;
    for (std::uint32_t i = 0; i < max_images; ++i) ASSERT_TRUE(store.insert(png(8, 8, i))) << i;
    auto refused = store.insert(png(8, 8, max_images));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind(), ErrorKind::Capacity);
    EXPECT_TRUE(store.insert(png(8, 8, 7)));  // already held: still accepted
    EXPECT_EQ(store.images().size(), max_images);
}

TEST(ImageStore, MergeSharesAssetsAndIsAllOrNothing) {
    ImageStore here;
    ImageStore there;
    auto mine = here.insert(png(64, 64, 1));
    auto shared_key = there.insert(png(64, 64, 1));
    auto theirs = there.insert(png(64, 64, 2));
    ASSERT_TRUE(mine && shared_key && theirs);
    auto preview = std::make_shared<const ImagePreview>(ImagePreview{std::make_shared<const Bytes>(png(16, 16)), 2});
    ASSERT_TRUE(there.set_preview((*theirs)->key, preview));
    ASSERT_TRUE(here.merge(there));
    EXPECT_EQ(here.images().at((*mine)->key).get(), mine->get());  // this store's asset kept
    EXPECT_EQ(here.images().at((*theirs)->key).get(), theirs->get());  // shared, not copied
    EXPECT_EQ(here.previews().at((*theirs)->key).get(), preview.get());
    EXPECT_EQ(here.total_bytes(), 2 * png(64, 64).size());

    // A paste that would pass the image count adds nothing.
    ImageStore full;
    for (std::uint32_t i = 0; i < max_images - 1; ++i) ASSERT_TRUE(full.insert(png(8, 8, 100 + i)));
    const std::uint64_t bytes_before = full.total_bytes();
    auto refused = full.merge(here);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind(), ErrorKind::Capacity);
    EXPECT_EQ(full.images().size(), max_images - 1);
    EXPECT_EQ(full.total_bytes(), bytes_before);
    EXPECT_TRUE(full.previews().empty());
}

TEST(ImageStore, PreviewRules) {
    ImageStore store;
    auto image = store.insert(png(1000, 600));
    ASSERT_TRUE(image);
    const auto key = (*image)->key;
    const auto preview = [](Bytes bytes, std::uint32_t level) {
        return std::make_shared<const ImagePreview>(ImagePreview{std::make_shared<const Bytes>(std::move(bytes)), level});
    };
    struct Case {
        const char* name;
        std::shared_ptr<const ImagePreview> preview;
        std::optional<ErrorKind> kind;
    };
    const std::vector<Case> cases = {
        {"level 1 exact", preview(png(500, 300), 1), std::nullopt},
        {"level 3 within one pixel", preview(png(126, 74), 3), std::nullopt},
        {"level 16 gives one pixel", preview(png(1, 1), 16), std::nullopt},
        {"level 17", preview(Bytes{}, 17), ErrorKind::Capacity},
        {"two pixels off", preview(png(123, 75), 3), ErrorKind::InvalidDocument},
        {"larger side above 512", preview(png(1000, 600), 0), ErrorKind::InvalidDocument},
        {"too many bytes", preview(Bytes(max_preview_bytes + 1), 1), ErrorKind::Capacity},
        {"not an image", preview(Bytes{'G', 'I', 'F'}, 1), ErrorKind::UnsupportedVersion},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto set = store.set_preview(key, c.preview);
        if (!c.kind) {
            EXPECT_TRUE(set) << set.error().debug_string();
            EXPECT_EQ(store.previews().at(key).get(), c.preview.get());
        } else {
            ASSERT_FALSE(set);
            EXPECT_EQ(set.error().kind(), *c.kind);
        }
    }
    auto missing = store.set_preview(ImageKey{}, preview(png(1, 1), 0));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind(), ErrorKind::MissingId);
}

}  // namespace
