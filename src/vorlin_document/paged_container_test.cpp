// The paged container: chunk walk and checksum, newer generations, verification of image keys,
// store chunks with their order and newer versions, kept chunks written back byte for byte, the
// refusals that keep a save from writing a file the reader rejects, and component aliases.
#include "vorlin_document/paged_container.hpp"

#include <gtest/gtest.h>

#include "vorlin_document/sha256.hpp"
#include "vorlin_document/testing/image_files.hpp"
#include "vorlin_foundation/checksum.hpp"
#include "vorlin_history/codec.hpp"

namespace vorlin_document::paged {
namespace {

using vorlin_foundation::ErrorKind;
using vorlin_foundation::bytes::ByteWriter;
using vorlin_foundation::bytes::load_u64;
using vorlin_foundation::bytes::store;

Tag tag(std::string_view name) {
    Tag t{};
    std::copy(name.begin(), name.end(), t.begin());
    return t;
}

Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }

using namespace std::string_view_literals;

// A file of the given records under `magic` and `count` (the records' number by default), sealed.
Bytes file_of(const std::vector<std::pair<Tag, Bytes>>& records, std::string_view magic = written_magic,
              std::optional<std::uint64_t> count = std::nullopt, const Bytes& between = {}) {
    ByteWriter w;
    w.text(magic);
    w.u64(count.value_or(records.size()));
    for (const auto& [t, body] : records) {
        w.bytes(t);
        w.u64(body.size());
        w.bytes(body);
    }
    w.bytes(between);
    w.u64(vorlin_foundation::checksum::fnv1a(w.view()));
    return std::move(w).take();
}

void reseal(Bytes& file) {
    store(file.data() + file.size() - 8,
          vorlin_foundation::checksum::fnv1a(ByteSpan(file).first(file.size() - 8)));
}

const Bytes some_pages = bytes_of("PAGE page table stand-in");

vorlin_history::Key digest_of(ByteSpan bytes) { return sha256::sha256(bytes); }

// A history of one saved state whose blob references `image`.
vorlin_history::History history_with(const std::optional<vorlin_scene::image::ImageKey>& image) {
    vorlin_history::History h;
    const Bytes state = bytes_of("a stored state");
    std::vector<vorlin_history::Key> refs;
    if (image) refs.push_back(image->bytes);
    h.store(digest_of(state), vorlin_history::states::Blob{refs, vorlin_history::states::BlobBytes(state)});
    EXPECT_TRUE(h.checkpoint(digest_of(state), vorlin_history::Author::person("Ann"), 1, "Saved", 1));
    return h;
}

vorlin_behavior::library::Library library_of_one_chart() {
    auto library = vorlin_behavior::library::Library::decode(
        R"({"version":1,"features":[{"chart":{"id":"button","initial":"a","states":{"a":{}}}}]})");
    EXPECT_TRUE(library);
    return library ? *library : vorlin_behavior::library::Library{};
}

vorlin_variables::store::Variables variables_of_one_collection() {
    vorlin_variables::store::Variables vars;
    EXPECT_TRUE(vars.create_collection("Brand"));
    return vars;
}

TEST(PagedContainer, NewerGenerations) {
    struct Case {
        std::string_view magic;
        bool newer;
        std::uint32_t generation;
    };
    const Case cases[] = {
        {"IVORLN13", true, 13}, {"IVORLN99", true, 99}, {"IVORLN12", false, 12},
        {"IVORLN+9", false, 9}, {"IVORLN1x", false, 0}, {"IVORLIN9", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.magic);
        const Generation g = newer_generation(bytes_of(c.magic));
        EXPECT_EQ(g.newer, c.newer);
        EXPECT_EQ(g.generation, c.generation);
    }
    EXPECT_FALSE(newer_generation(bytes_of("IVORLN1")).newer);
}

TEST(PagedContainer, ChunkWalk) {
    const Bytes smallest = file_of({{tag("PAGES"), {}}});
    EXPECT_EQ(smallest.size(), 40u);
    ASSERT_TRUE(walk_chunks(smallest));
    EXPECT_TRUE(walk_chunks(smallest)->body(KnownChunk::Pages));

    struct Case {
        const char* name;
        Bytes file;
        std::optional<ErrorKind> error;
    };
    const auto three = std::vector<std::pair<Tag, Bytes>>{
        {tag("PAGES"), some_pages}, {tag("IMAGESXY"), {1}}, {tag("EXTENSN1"), Bytes(8, 0)}};
    Bytes short_count = file_of(three, written_magic, 3, Bytes(4, 0));
    const Case cases[] = {
        {"23 bytes", Bytes(23, 0), ErrorKind::InvalidDocument},
        {"count 0", file_of({}, written_magic, 0), ErrorKind::InvalidDocument},
        {"count 65", file_of({{tag("PAGES"), {}}}, written_magic, 65), ErrorKind::InvalidDocument},
        {"24 bytes with count 1", file_of({}, written_magic, 1), ErrorKind::InvalidDocument},
        {"four bytes before the checksum", short_count, ErrorKind::InvalidDocument},
        {"a fourth record before the checksum", [&] {
             auto four = three;
             four.emplace_back(tag("ZZZZZZZZ"), Bytes{});
             return file_of(four, written_magic, 3);
         }(),
         ErrorKind::InvalidDocument},
        {"count past the records", file_of(three, written_magic, 4), ErrorKind::InvalidDocument},
        {"length 2^64 - 1", [] {
             Bytes f = file_of({{tag("PAGES"), {}}});
             store(f.data() + 24, ~std::uint64_t{0});
             return f;
         }(),
         ErrorKind::InvalidDocument},
        {"known tag twice", file_of({{tag("PAGES"), {}}, {tag("PAGES"), {}}}), ErrorKind::DuplicateId},
        {"kept tag twice", file_of({{tag("ABCDEFGH"), {}}, {tag("ABCDEFGH"), {1}}}), ErrorKind::DuplicateId},
        {"three chunks", file_of(three), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto walked = walk_chunks(c.file);
        if (c.error) {
            ASSERT_FALSE(walked);
            EXPECT_EQ(walked.error(), *c.error);
        } else {
            ASSERT_TRUE(walked);
        }
    }
    const auto walked = walk_chunks(file_of(three));
    ASSERT_EQ(walked->kept.size(), 1u) << "IMAGESXY is not the image chunk";
    EXPECT_EQ(walked->kept[0].first, tag("IMAGESXY"));
    EXPECT_FALSE(walked->body(KnownChunk::Images));
}

TEST(PagedContainer, VerifyChecksumAndImageKeys) {
    image_store::ImageStore images;
    const Bytes picture = testing::image_files::png(3, 2);
    ASSERT_TRUE(images.insert(picture));
    const auto stores = encode_store_chunks(images, {}, {}, {}, {});
    ASSERT_TRUE(stores);
    const auto file = assemble(some_pages, *stores, {});
    ASSERT_TRUE(file);
    EXPECT_TRUE(verify_checksum(*file));
    EXPECT_TRUE(verify_paged(*file));

    Bytes flipped = *file;
    flipped.back() ^= 1;
    EXPECT_EQ(verify_checksum(flipped).error(), ErrorKind::Checksum);
    EXPECT_EQ(verify_paged(flipped).error(), ErrorKind::Checksum);

    // Altered image bytes under a recomputed container checksum.
    Bytes altered = *file;
    const auto at = std::search(altered.begin(), altered.end(), picture.begin(), picture.end());
    ASSERT_NE(at, altered.end());
    *(at + static_cast<std::ptrdiff_t>(picture.size()) - 1) ^= 0x10;  // past the header the sniffer reads
    reseal(altered);
    EXPECT_TRUE(verify_checksum(altered));
    EXPECT_EQ(verify_paged(altered).error(), ErrorKind::InvalidDocument);
    const auto walked = walk_chunks(altered);
    ASSERT_TRUE(walked);
    EXPECT_TRUE(read_images(*walked, false)) << "an unverified read takes the keys as written";
    EXPECT_FALSE(read_images(*walked, true));

    struct Case {
        const char* name;
        Bytes file;
        std::optional<ErrorKind> error;
    };
    const Case cases[] = {
        {"single-document bytes", bytes_of("IVORLIN8 whatever follows"), std::nullopt},
        {"short paged file", bytes_of("IVORLN12 too short"), ErrorKind::InvalidDocument},
        {"no images", file_of({{tag("PAGES"), {}}}), std::nullopt},
        {"count 0", file_of({}, written_magic, 0), std::nullopt},
        {"count above 64 walks 64", file_of(std::vector<std::pair<Tag, Bytes>>(64, {tag("PAGES"), {}}), written_magic,
                                            1000),
         std::nullopt},
        {"images stop the walk", file_of({{tag("IMAGES"), bytes_of("IMGS\1\0\0\0\0\0\0\0\0\0\0\0"sv)}}, written_magic, 5),
         std::nullopt},
        {"overrun", file_of({{tag("PAGES"), {}}}, written_magic, 2), ErrorKind::InvalidDocument},
        {"image body not IMGS", file_of({{tag("IMAGES"), bytes_of("IMGX and more bytes")}}),
         ErrorKind::UnsupportedVersion},
        {"image body of 3 bytes", file_of({{tag("IMAGES"), bytes_of("IMG")}}), ErrorKind::InvalidDocument},
        {"image count of 2^64 - 1", file_of({{tag("IMAGES"), [] {
                                                  Bytes b = bytes_of("IMGS\1\0\0\0"sv);
                                                  b.resize(16, 0xFF);
                                                  return b;
                                              }()}}),
         ErrorKind::InvalidDocument},
        {"newer container", file_of({{tag("PAGES"), {}}}, "IVORLN13"), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto verified = verify_paged(c.file);
        if (c.error) {
            ASSERT_FALSE(verified);
            EXPECT_EQ(verified.error(), *c.error);
        } else {
            EXPECT_TRUE(verified);
        }
    }
    Bytes newer_flipped = file_of({{tag("PAGES"), {}}}, "IVORLN13");
    newer_flipped[20] ^= 1;
    EXPECT_EQ(verify_checksum(newer_flipped).error(), ErrorKind::Checksum);
}

TEST(PagedContainer, StoreChunksInOrderAndBack) {
    image_store::ImageStore images;
    const auto asset = images.insert(testing::image_files::png(4, 4));
    ASSERT_TRUE(asset);
    const auto kept_image = (*asset)->key;
    const auto unused = images.insert(testing::image_files::png(5, 5, 1));
    ASSERT_TRUE(unused);

    const auto history = history_with(kept_image);
    const auto variables = variables_of_one_collection();
    const auto library = library_of_one_chart();
    extensions::Extensions ext;
    ASSERT_TRUE(ext.set("note", "kept"));
    ASSERT_TRUE(ext.set(kept_chunk_key(tag("ABCDEFGH")), "01ff"));
    ASSERT_TRUE(ext.set("orrel.chunk.zz", "stays"));

    const auto referenced = referenced_images(images, history, {});
    ASSERT_TRUE(referenced);
    EXPECT_EQ(referenced->images().size(), 1u) << "the image nothing references is dropped";
    auto kept = take_kept_chunks(ext);
    ASSERT_TRUE(kept);
    const auto stores = encode_store_chunks(*referenced, variables, history, library, ext);
    ASSERT_TRUE(stores);
    std::vector<Tag> order;
    for (const auto& c : *stores) order.push_back(c.tag);
    EXPECT_EQ(order, (std::vector<Tag>{tag("IMAGES"), tag("VARIABL1"), tag("HISTORY"), tag("BEHAVIR1"),
                                       tag("EXTENSN1")}));
    const auto file = assemble(some_pages, *stores, *kept);
    ASSERT_TRUE(file);
    EXPECT_EQ(load_u64(file->data() + 8), 7u);

    const auto walked = walk_chunks(*file);
    ASSERT_TRUE(walked);
    EXPECT_EQ(std::vector<std::uint8_t>(walked->body(KnownChunk::Pages)->begin(),
                                        walked->body(KnownChunk::Pages)->end()),
              some_pages);
    const auto read_back = read_images(*walked, true);
    ASSERT_TRUE(read_back);
    const auto read = read_stores(*walked, *read_back);
    ASSERT_TRUE(read) << read.error().debug_string();
    EXPECT_TRUE(read->variables == variables);
    EXPECT_EQ(read->history.saved, history.saved);
    EXPECT_EQ(read->library.features.size(), 1u);
    EXPECT_EQ(read->extensions.get("note"), "kept");
    EXPECT_EQ(read->extensions.get("orrel.chunk.zz"), "stays");
    EXPECT_EQ(read->extensions.get("orrel.chunk.4142434445464748"), "01ff");

    // Written back: the kept chunk comes out byte for byte.
    auto again_ext = read->extensions;
    const auto again_kept = take_kept_chunks(again_ext);
    ASSERT_TRUE(again_kept);
    ASSERT_EQ(again_kept->size(), 1u);
    EXPECT_EQ((*again_kept)[0], (KeptChunk{tag("ABCDEFGH"), {0x01, 0xff}}));
    EXPECT_EQ(again_ext, ext);

    // A history referencing an image the store lacks.
    EXPECT_EQ(referenced_images(image_store::ImageStore{}, history, {}).error(), ErrorKind::MissingId);
    const std::vector<Chunk> no_images{(*stores)[1], (*stores)[2]};
    const auto without_images = assemble(some_pages, no_images, {});
    ASSERT_TRUE(without_images);
    const auto without = walk_chunks(*without_images);
    ASSERT_TRUE(without);
    EXPECT_EQ(read_stores(*without, image_store::ImageStore{}).error(), ErrorKind::MissingId);
}

TEST(PagedContainer, EmptyStoresWriteNoChunks) {
    const auto stores = encode_store_chunks({}, {}, {}, {}, {});
    ASSERT_TRUE(stores);
    EXPECT_TRUE(stores->empty());
    const auto file = assemble(some_pages, *stores, {});
    ASSERT_TRUE(file);
    EXPECT_EQ(file->size(), 40 + some_pages.size());
    const auto read = read_stores(walk_chunks(*file).value(), {});
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->history.holds_no_entries());
    EXPECT_TRUE(read->extensions.empty());
    EXPECT_TRUE(read->library.features.empty());
}

TEST(PagedContainer, NewerStoresAreFoundBeforeAnyStoreDecodes) {
    struct Case {
        const char* name;
        std::vector<std::pair<Tag, Bytes>> records;
        std::string what;
        std::uint32_t found;
        std::uint32_t reads;
    };
    const Case cases[] = {
        {"history 7 before broken variables",
         {{tag("PAGES"), {}}, {tag("VARIABL1"), bytes_of("garbage!")}, {tag("HISTORY"), bytes_of("HISTORY7")}},
         "HISTORY", 7, 3},
        {"variables version 3", {{tag("PAGES"), {}}, {tag("VARIABL1"), bytes_of("VARS\3\0\0\0"sv)}}, "VARS", 3, 2},
        {"behaviour version 2", {{tag("PAGES"), {}}, {tag("BEHAVIR1"), bytes_of(R"({"version":2,"features":[]})")}},
         "BEHAVIOR", 2, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes file = file_of(c.records);
        const auto walked = walk_chunks(file);
        ASSERT_TRUE(walked);
        const auto read = read_stores(*walked, {});
        ASSERT_FALSE(read);
        EXPECT_EQ(read.error(), vorlin_foundation::Error::newer_version(c.what, c.found, c.reads));
    }
    const Case invalid[] = {
        {"history 3 of garbage", {{tag("PAGES"), {}}, {tag("HISTORY"), bytes_of("HISTORY3")}}, "", 0, 0},
        {"variables of garbage", {{tag("PAGES"), {}}, {tag("VARIABL1"), bytes_of("VARS\1\0\0\0xx"sv)}}, "", 0, 0},
        {"behaviour of garbage", {{tag("PAGES"), {}}, {tag("BEHAVIR1"), bytes_of("{")}}, "", 0, 0},
    };
    for (const auto& c : invalid) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(read_stores(walk_chunks(file_of(c.records)).value(), {}).error(), ErrorKind::InvalidDocument);
    }
}

TEST(PagedContainer, KeptChunkKeys) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> entries;
        std::optional<ErrorKind> error;
        std::vector<KeptChunk> kept;
        std::size_t left;
    };
    const Case cases[] = {
        {"ZZZZZZZZ", {{"orrel.chunk.5a5a5a5a5a5a5a5a", "0102"}}, std::nullopt, {{tag("ZZZZZZZZ"), {1, 2}}}, 0},
        {"upper-case digits", {{"orrel.chunk.5A5A5A5A5A5A5A5A", "0A"}}, std::nullopt, {{tag("ZZZZZZZZ"), {10}}}, 0},
        {"empty body", {{"orrel.chunk.5a5a5a5a5a5a5a5a", ""}}, std::nullopt, {{tag("ZZZZZZZZ"), {}}}, 0},
        {"not hexadecimal", {{"orrel.chunk.zz", "x"}}, std::nullopt, {}, 1},
        {"odd length", {{"orrel.chunk.abc", "x"}}, std::nullopt, {}, 1},
        {"other prefix case", {{"Orrel.chunk.5a5a5a5a5a5a5a5a", "00"}}, std::nullopt, {}, 1},
        {"two bytes", {{"orrel.chunk.0102", "00"}}, ErrorKind::InvalidDocument, {}, 1},
        {"prefix alone", {{"orrel.chunk.", "00"}}, ErrorKind::InvalidDocument, {}, 1},
        {"value 0g", {{"orrel.chunk.5a5a5a5a5a5a5a5a", "0g"}}, ErrorKind::InvalidDocument, {}, 1},
        {"a known tag", {{"orrel.chunk.5041474553000000", "00"}}, ErrorKind::DuplicateId, {}, 1},
        {"one tag in two cases",
         {{"orrel.chunk.5a5a5a5a5a5a5a5a", "00"}, {"orrel.chunk.5A5A5A5A5A5A5A5A", "01"}},
         ErrorKind::DuplicateId, {}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        extensions::Extensions ext;
        for (const auto& [k, v] : c.entries) ASSERT_TRUE(ext.set(k, v));
        const auto taken = take_kept_chunks(ext);
        if (c.error) {
            ASSERT_FALSE(taken);
            EXPECT_EQ(taken.error(), *c.error);
        } else {
            ASSERT_TRUE(taken);
            EXPECT_EQ(*taken, c.kept);
        }
        EXPECT_EQ(ext.entries().size(), c.left);
    }
}

TEST(PagedContainer, SavesTheReaderWouldRefuseAreRefused) {
    // More than 64 chunks.
    std::vector<KeptChunk> kept;
    for (int i = 0; i < 63; ++i) kept.push_back({tag("K" + std::to_string(100000 + i)), {}});
    EXPECT_TRUE(assemble(some_pages, {}, kept));
    kept.push_back({tag("TOO MANY"), {}});
    EXPECT_EQ(assemble(some_pages, {}, kept).error(), ErrorKind::Capacity);

    // An extensions body over 16 MiB.
    extensions::Extensions big;
    ASSERT_TRUE(big.set("a", std::string(extensions::max_payload_bytes / 2, 'x')));
    ASSERT_TRUE(big.set("b", std::string(extensions::max_payload_bytes / 2, 'y')));
    EXPECT_EQ(encode_store_chunks({}, {}, {}, {}, big).error(), ErrorKind::Capacity);

    // A history the reader would refuse.
    auto history = history_with(std::nullopt);
    history.saved.resize(257, history.saved[0]);
    ASSERT_EQ(vorlin_history::codec::unreadable_reason(history), "count");
    EXPECT_EQ(encode_store_chunks({}, {}, history, {}, {}).error(), ErrorKind::Capacity);
}

TEST(PagedContainer, ComponentAliases) {
    struct Case {
        const char* text;
        std::optional<std::vector<ComponentAlias>> aliases;
    };
    const Case cases[] = {
        {"[[1, 5, 7, 9]]", std::vector<ComponentAlias>{{1, 5, 7, 9}}},
        {" [ [1,5,7,9] , [+2,6,4294967296,1] ] ", std::vector<ComponentAlias>{{1, 5, 7, 9}, {2, 6, 4294967296, 1}}},
        {"[]", std::vector<ComponentAlias>{}},
        {"[ ]", std::vector<ComponentAlias>{}},
        {"[[1,5,7]]", std::nullopt},
        {"[[1,5,7,9,2]]", std::nullopt},
        {"[[1,5,7,9]]x", std::nullopt},
        {"[[1,5,,9]]", std::nullopt},
        {"[[1,5,7,9],]", std::nullopt},
        {"[[1,5,a,9]]", std::nullopt},
        {"[[1,5,7,18446744073709551616]]", std::nullopt},
        {"[[1,5,7,-9]]", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse_component_aliases(c.text), c.aliases);
    }
    const std::vector<ComponentAlias> two{{1, 5, 7, 9}, {2, 6, 8, 10}};
    EXPECT_EQ(format_component_aliases(two), "[[1,5,7,9],[2,6,8,10]]");
    EXPECT_EQ(parse_component_aliases(format_component_aliases(two)), two);
    EXPECT_EQ(format_component_aliases({}), "");
}

}  // namespace
}  // namespace vorlin_document::paged
