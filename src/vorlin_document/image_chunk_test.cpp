// The image and image preview chunks: layout, key order, verified and unverified reads, older and
// newer versions, and the refusals of each reading step.
#include "vorlin_document/image_chunk.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "vorlin_document/image_preview_chunk.hpp"
#include "vorlin_document/testing/fixtures.hpp"
#include "vorlin_document/testing/image_files.hpp"

namespace {

using namespace vorlin_document::image_chunk;
using namespace vorlin_document::testing::image_files;
using vorlin_document::image_preview_chunk::decode_image_preview_chunk;
using vorlin_document::image_preview_chunk::encode_image_preview_chunk;
using vorlin_document::image_store::ImagePreview;
using vorlin_foundation::ErrorKind;
using vorlin_foundation::bytes::load_u64;
using vorlin_foundation::bytes::store;

std::shared_ptr<const ImagePreview> preview(Bytes bytes, std::uint32_t level) {
    return std::make_shared<const ImagePreview>(ImagePreview{std::make_shared<const Bytes>(std::move(bytes)), level});
}

// A store of a PNG and a rotated JPEG, the JPEG with a level-3 preview.
ImageStore sample() {
    ImageStore images;
    const auto jpeg_asset = images.insert(jpeg({app1(6), frame(1000, 600)}));
    const auto png_asset = images.insert(png(640, 480));
    if (!jpeg_asset || !png_asset) vorlin_foundation::fatal("test images refused");
    if (!images.set_preview((*jpeg_asset)->key, preview(png(75, 125), 3))) vorlin_foundation::fatal("preview refused");
    return images;
}

TEST(ImageChunk, RoundTripInKeyOrderVerifiedAndUnverified) {
    const ImageStore images = sample();
    const Bytes body = encode_image_chunk(images);
    ASSERT_EQ(std::string(body.begin(), body.begin() + 4), "IMGS");
    EXPECT_EQ(load_u64(body.data() + 8), 2u);
    // Records follow in key order whatever the insertion order.
    const auto first = images.images().begin()->first;
    EXPECT_TRUE(std::equal(first.bytes.begin(), first.bytes.end(), body.begin() + 16));
    for (bool verify : {true, false}) {
        SCOPED_TRACE(verify);
        auto back = decode_image_chunk(body, verify);
        ASSERT_TRUE(back) << back.error().debug_string();
        ASSERT_EQ(back->images().size(), 2u);
        for (const auto& [key, asset] : images.images()) {
            const auto& read = back->images().at(key);
            EXPECT_EQ(*read->bytes, *asset->bytes);
            EXPECT_EQ(read->width, asset->width);
            EXPECT_EQ(read->height, asset->height);
            EXPECT_EQ(read->format, asset->format);
        }
        EXPECT_EQ(encode_image_chunk(*back), body);
        auto previews = encode_image_preview_chunk(images);
        ASSERT_TRUE(previews);
        ASSERT_TRUE(decode_image_preview_chunk(*previews, *back));
        EXPECT_EQ(encode_image_preview_chunk(*back), previews);
    }
    EXPECT_EQ(encode_image_chunk(ImageStore{}).size(), 16u);
    EXPECT_FALSE(encode_image_preview_chunk(ImageStore{}));
}

TEST(ImageChunk, ImageReadRefusals) {
    const Bytes good = encode_image_chunk(sample());
    const auto changed = [&](auto change) {
        Bytes bytes = good;
        change(bytes);
        return bytes;
    };
    struct Case {
        const char* name;
        Bytes body;
        ErrorKind kind;
        bool verify = true;
    };
    const std::vector<Case> cases = {
        {"three bytes", Bytes{'I', 'M', 'G'}, ErrorKind::InvalidDocument},
        {"other magic", changed([](Bytes& b) { b[0] = 'X'; }), ErrorKind::UnsupportedVersion},
        {"no version", Bytes{'I', 'M', 'G', 'S', 1}, ErrorKind::InvalidDocument},
        {"version 0", changed([](Bytes& b) { b[4] = 0; }), ErrorKind::UnsupportedVersion},
        {"version 2", changed([](Bytes& b) { b[4] = 2; }), ErrorKind::NewerVersion},
        {"no count", Bytes(good.begin(), good.begin() + 12), ErrorKind::InvalidDocument},
        {"1,025 images", changed([](Bytes& b) { store(b.data() + 8, std::uint64_t{1025}); }), ErrorKind::Capacity},
        {"empty with a byte more", [] {
             Bytes b = encode_image_chunk(ImageStore{});
             b.push_back(0);
             return b;
         }(), ErrorKind::InvalidDocument},
        {"format 3", changed([](Bytes& b) { b[16 + 32] = 3; }), ErrorKind::InvalidDocument},
        {"format of the other kind", changed([](Bytes& b) { b[16 + 32] ^= 3; }), ErrorKind::InvalidDocument},
        {"width not the sniffed one", changed([](Bytes& b) { b[16 + 33] ^= 1; }), ErrorKind::InvalidDocument},
        {"length above 32 MiB", changed([](Bytes& b) { store(b.data() + 16 + 41, std::uint64_t{33'554'433}); }),
         ErrorKind::Capacity},
        {"record past the end", Bytes(good.begin(), good.end() - 1), ErrorKind::InvalidDocument},
        {"a byte left over", changed([](Bytes& b) { b.push_back(0); }), ErrorKind::InvalidDocument},
        {"key not the hash, verified", changed([](Bytes& b) { b[16] ^= 0x80; }), ErrorKind::InvalidDocument},
        {"keys out of order", changed([](Bytes& b) { b[16] = 0xFF; }), ErrorKind::InvalidDocument, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto back = decode_image_chunk(c.body, c.verify);
        ASSERT_FALSE(back);
        EXPECT_EQ(back.error().kind(), c.kind) << back.error().debug_string();
    }
    const vorlin_document::testing::LargeInput huge(max_chunk_bytes + 1);
    auto too_large = decode_image_chunk(huge.bytes(), false);
    ASSERT_FALSE(too_large);
    EXPECT_EQ(too_large.error().kind(), ErrorKind::Capacity);
    // Without verification a key that is not the bytes' hash is taken as stored.
    Bytes rekeyed = good;
    rekeyed[16] ^= 0x01;
    EXPECT_TRUE(decode_image_chunk(rekeyed, false));
    auto newer = decode_image_chunk(changed([](Bytes& b) { b[4] = 7; }), true);
    ASSERT_FALSE(newer);
    EXPECT_EQ(newer.error().what(), "IMGS");
    EXPECT_EQ(newer.error().found(), 7u);
    EXPECT_EQ(newer.error().reads(), 1u);
}

TEST(ImageChunk, StoredSizeMayBeExchanged) {
    const Bytes good = encode_image_chunk(sample());
    // Find the JPEG record (format 2) and exchange its stored width and height.
    Bytes bytes = good;
    std::size_t at = 16;
    while (bytes[at + 32] != 2) at += 49 + load_u64(bytes.data() + at + 41);
    std::swap_ranges(bytes.begin() + at + 33, bytes.begin() + at + 37, bytes.begin() + at + 37);
    EXPECT_TRUE(decode_image_chunk(bytes, true));
}

TEST(ImageChunk, PreviewReading) {
    const ImageStore images = sample();
    const Bytes body = *encode_image_preview_chunk(images);

    ImageStore without;  // the image the preview belongs to is missing: dropped without error
    ASSERT_TRUE(without.insert(png(8, 8)));
    ASSERT_TRUE(decode_image_preview_chunk(body, without));
    EXPECT_TRUE(without.previews().empty());

    struct Case {
        const char* name;
        Bytes body;
        ErrorKind kind;
    };
    const auto changed = [&](auto change) {
        Bytes bytes = body;
        change(bytes);
        return bytes;
    };
    const std::vector<Case> cases = {
        {"other magic", changed([](Bytes& b) { b[0] = 'X'; }), ErrorKind::UnsupportedVersion},
        {"version 2", changed([](Bytes& b) { b[4] = 2; }), ErrorKind::NewerVersion},
        {"1,025 previews", changed([](Bytes& b) { store(b.data() + 8, std::uint64_t{1025}); }), ErrorKind::Capacity},
        {"length above 512 KiB", changed([](Bytes& b) { store(b.data() + 16 + 36, std::uint64_t{524'289}); }),
         ErrorKind::Capacity},
        {"level 17", changed([](Bytes& b) { b[16 + 32] = 17; }), ErrorKind::Capacity},
        {"level 2 for a level-3 size", changed([](Bytes& b) { b[16 + 32] = 2; }), ErrorKind::InvalidDocument},
        {"record past the end", Bytes(body.begin(), body.end() - 1), ErrorKind::InvalidDocument},
        {"a byte left over", changed([](Bytes& b) { b.push_back(0); }), ErrorKind::InvalidDocument},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ImageStore target = *decode_image_chunk(encode_image_chunk(images), true);
        auto read = decode_image_preview_chunk(c.body, target);
        ASSERT_FALSE(read);
        EXPECT_EQ(read.error().kind(), c.kind) << read.error().debug_string();
    }
}

}  // namespace
