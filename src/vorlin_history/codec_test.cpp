// The history body: the written form, the three read forms and every failure reason, the cache of
// compressed blobs, lazy blobs and the lazy check, and seeded round trips.
#include "vorlin_history/codec.hpp"

#include <gtest/gtest.h>

#include "vorlin_foundation/env.hpp"
#include "vorlin_foundation/test_seed.hpp"
#include "vorlin_history/testing/histories.hpp"

namespace vorlin_history::codec {
namespace {

using namespace vorlin_history::testing;
namespace test_seed = vorlin_foundation::test_seed;
using vorlin_foundation::bytes::load_u64;
using vorlin_foundation::bytes::store;

const Author ann = Author::person("Ann");
const std::optional<KeyFunction> lazy = key_function;
const std::optional<KeyFunction> eager = std::nullopt;

std::string reason_of(const Bytes& body, const std::optional<KeyFunction>& digest = eager) {
    const auto read = decode(body, key_function, digest);
    return read ? std::string("read") : read.error().value();
}

// A history of one saved state referencing a part, a version of it, and a loose blob.
History sample(std::string_view salt) {
    History h;
    const Key part = store_text(h, std::string("part ") + std::string(salt) + std::string(2000, 'p'));
    const Key state = store_text(h, std::string("state ") + std::string(salt), {part, key_of("an image")});
    store_text(h, std::string("loose ") + std::string(salt));
    EXPECT_TRUE(h.checkpoint(state, ann, 100, "Saved", 3));
    EXPECT_TRUE(h.name_version("Cover", "first", state, ann, 200, 3));
    return h;
}

// Offset of the blob area of a "HISTORY3" body.
std::size_t blob_area(const Bytes& body) { return 24 + static_cast<std::size_t>(load_u64(body.data() + 16)); }

// A "HISTORY3" body whose index section is `index` and whose blob area is `blobs`.
Bytes history3(const Bytes& index, const Bytes& blobs = {}) {
    Body b;
    const Bytes packed = deflate::compress(index);
    b.magic("HISTORY3").u64(index.size()).u64(packed.size()).raw(packed).raw(blobs);
    return b.take();
}

TEST(HistoryCodec, EmptyHistory) {
    History h;
    h.next_seq = 42;
    const Bytes body = encode(h);
    ASSERT_GE(body.size(), 24u);
    EXPECT_EQ(std::string(body.begin(), body.begin() + 8), "HISTORY3");
    EXPECT_EQ(load_u64(body.data() + 8), 32u);
    EXPECT_EQ(load_u64(body.data() + 16), body.size() - 24) << "no blob bytes";
    const auto read = decode(body, key_function, lazy);
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->holds_no_entries());
    EXPECT_TRUE(read->blobs.empty());
    EXPECT_EQ(read->next_seq, 42u);
}

TEST(HistoryCodec, WritesOnlyReachedBlobsAndReadsThemBack) {
    const History h = sample("reached");
    const Bytes body = encode(h);
    for (const auto& digest : {eager, lazy}) {
        const auto read = decode(body, key_function, digest);
        ASSERT_TRUE(read) << read.error().to_string();
        EXPECT_EQ(read->blobs.size(), 2u) << "the loose blob is not written; the part reached through refs is";
        EXPECT_TRUE(same_stored(*read, swept(h)));
        EXPECT_FALSE(read->observed);
        EXPECT_FALSE(read->continuing);
        EXPECT_EQ(read->references(), std::set<Key>{key_of("an image")});
    }
    EXPECT_EQ(h.blobs.size(), 3u) << "encoding never changes the history";
}

TEST(HistoryCodec, UnchangedHistoryIsWrittenAgainWithoutCompressing) {
    const History h = sample("twice");
    const Bytes first = encode(h);
    const std::uint64_t before = blobs_compressed();
    const Bytes second = encode(h);
    EXPECT_EQ(blobs_compressed(), before);
    EXPECT_EQ(first, second);
}

TEST(HistoryCodec, LazyLoadIsSavedWithoutInflatingOrCompressing) {
    const Bytes body = encode(sample("lazy"));
    const auto read = decode(body, key_function, lazy);
    ASSERT_TRUE(read);
    const std::uint64_t before = blobs_compressed();
    const Bytes again = encode(*read);
    EXPECT_EQ(blobs_compressed(), before);
    EXPECT_EQ(again, body);
    for (const auto& [key, blob] : read->blobs) {
        ASSERT_TRUE(blob.bytes.is_packed());
        EXPECT_FALSE(blob.bytes.packed_blob()->is_inflated());
    }
}

TEST(HistoryCodec, OlderFormsReadAndTheirFirstSaveCompressesEveryBlob) {
    const Bytes plain = bytes_of("plain state bytes");
    for (const auto& [name, body] : {std::pair{"HISTORY1", history1_body()}, std::pair{"HISTORY2", history2_body()}}) {
        SCOPED_TRACE(name);
        const auto read = decode(body, key_function, lazy);
        ASSERT_TRUE(read) << read.error().to_string();
        EXPECT_EQ(read->next_seq, 3u);
        ASSERT_EQ(read->operations.size(), 1u);
        EXPECT_EQ(read->operations[0],
                  (Operation{ann, "Saved", 1, 1000, 7, false, test_key(plain), OperationKind::Save}));
        ASSERT_EQ(read->saved.size(), 1u);
        EXPECT_EQ(read->saved[0], (states::SavedState{ann, "Saved", test_key(plain), 1, 1000}));
        ASSERT_EQ(read->versions.size(), 1u);
        EXPECT_EQ(read->versions[0],
                  (states::Version{"Cover", "first look", Author::agent("bot"), test_key(plain), 2, 2000}));
        ASSERT_EQ(read->blobs.size(), 1u);
        EXPECT_FALSE(read->blobs.begin()->second.bytes.is_packed());
        EXPECT_EQ(*read->blobs.begin()->second.bytes.bytes(), plain);
        EXPECT_FALSE(cache_holds(test_key(plain))) << "older forms never enter the cache";

        const std::uint64_t before = blobs_compressed();
        const Bytes written = encode(*read);
        EXPECT_EQ(blobs_compressed(), before + 1);
        const auto again = decode(written, key_function, eager);
        ASSERT_TRUE(again);
        EXPECT_TRUE(same_stored(*again, *read));
        // Remove the blob from the cache's reach for the next form: a different history.
        for (int i = 0; i < 16; ++i) encode(History{});
    }
}

TEST(HistoryCodec, ReadFailures) {
    const Bytes plain = bytes_of("plain state bytes");
    const Key state = test_key(plain);
    const auto section = [&](auto&& tail) {
        Body b;
        small_section(b, state);
        tail(b);
        return b.take();
    };
    const auto with_state = [&](Body& b) { b.u32(1).key(state).u32(0).u64(plain.size()).raw(plain); };

    // An index section from its magic with custom operations, and no states.
    const auto operations = [](std::uint64_t next_seq, auto&& ops) {
        Body b;
        b.magic("HISTORY1").u64(next_seq);
        ops(b);
        b.u32(0).u32(0).u32(0);
        return b.take();
    };
    const auto op = [](Body& b, std::uint64_t seq, std::uint8_t kind = 0, std::uint8_t author = 0,
                       std::string_view text = "t", std::uint8_t undone = 0, std::uint8_t present = 0) {
        b.u64(seq).u8(kind).u8(author).text("Ann").u64(5).text(text).u64(0).u8(undone).u8(present);
    };
    const auto one_op = [&](auto&&... args) {
        return operations(10, [&](Body& b) {
            b.u32(1);
            op(b, 1, args...);
        });
    };
    const auto versions = [&](std::vector<std::string> names) {
        Body b;
        b.magic("HISTORY1").u64(10).u32(0).u32(0);
        b.u32(static_cast<std::uint32_t>(names.size()));
        for (const auto& n : names) b.text(n).text("").key(state).u64(1).u64(1).u8(0).text("Ann");
        with_state(b);
        return b.take();
    };

    Bytes bad_h3_r;
    {
        Body b;
        b.magic("HISTORY3").u64((std::uint64_t{1} << 30) + 1).u64(0);
        bad_h3_r = b.take();
    }
    Bytes huge_c;
    {
        Body b;
        b.magic("HISTORY3").u64(32).u64(~std::uint64_t{0});
        huge_c = b.take();
    }
    Bytes h2_huge;
    {
        Body b;
        b.magic("HISTORY2").u64(~std::uint64_t{0});
        h2_huge = b.take();
    }
    std::string four_256;
    for (int i = 0; i < 256; ++i) four_256 += "\U0001F600";

    struct Case {
        const char* name;
        Bytes body;
        std::string reason;
    };
    const Case cases[] = {
        {"7 bytes", bytes_of("HISTORY"), "truncated"},
        {"empty", {}, "truncated"},
        {"HISTORY4", bytes_of("HISTORY4 and more"), "unknown version"},
        {"HISTORY3 of 23 bytes", [] { Bytes b = bytes_of("HISTORY3"); b.resize(23); return b; }(), "truncated"},
        {"HISTORY2 of 15 bytes", [] { Bytes b = bytes_of("HISTORY2"); b.resize(15); return b; }(), "truncated"},
        {"R of 2^30 + 1", bad_h3_r, "too large"},
        {"C of 2^64 - 1", huge_c, "truncated"},
        {"HISTORY2 R of 2^64 - 1", h2_huge, "too large"},
        {"valid HISTORY1", section(with_state), "read"},
        {"no state count", section([](Body&) {}), "truncated"},
        {"state count 2^32 - 1", section([](Body& b) { b.u32(~0u); }), "count"},
        {"state count 1,048,577", section([](Body& b) { b.u32(1048577); }), "count"},
        {"refs count 1,048,577", section([&](Body& b) { b.u32(1).key(state).u32(1048577); }), "count"},
        {"refs past the end", section([&](Body& b) { b.u32(1).key(state).u32(1000); }), "truncated"},
        {"plain length 2^64 - 1", section([&](Body& b) { b.u32(1).key(state).u32(0).u64(~std::uint64_t{0}); }),
         "truncated"},
        {"state key", section([&](Body& b) { b.u32(1).key(key_of("x")).u32(0).u64(plain.size()).raw(plain); }),
         "state key"},
        {"duplicate state", section([&](Body& b) {
             b.u32(2);
             for (int i = 0; i < 2; ++i) b.key(state).u32(0).u64(plain.size()).raw(plain);
         }),
         "duplicate state"},
        {"trailing byte", section([&](Body& b) { with_state(b); b.u8(0); }), "trailing bytes"},
        {"missing state", section([&](Body& b) { b.u32(0); }), "missing state"},
        {"kind 6", one_op(6), "kind"},
        {"author 2", one_op(0, 2), "author"},
        {"undone 2", one_op(0, 0, "t", 2), "flag"},
        {"state present 2", one_op(0, 0, "t", 0, 2), "flag"},
        {"text not UTF-8", one_op(0, 0, "\xc0\xaf"), "text encoding"},
        {"257 one-byte characters", one_op(0, 0, std::string(257, 'a')), "text length"},
        {"256 four-byte characters", one_op(0, 0, four_256), "read"},
        {"length field 1025", operations(10, [](Body& b) { b.u32(1).u64(1).u8(0).u8(0).u32(1025); }),
         "text length"},
        {"same seq twice", operations(10, [&](Body& b) { b.u32(2); op(b, 1); op(b, 1); }), "operation order"},
        {"seq equal to next_seq", operations(10, [&](Body& b) { b.u32(1); op(b, 10); }), "operation order"},
        {"operation cut short", operations(10, [&](Body& b) { b.u32(1).u64(1).u8(0); }), "truncated"},
        {"two versions named Cover", versions({"Cover", "Cover"}), "version name"},
        {"version name with a leading space", versions({" Cover"}), "version name"},
        {"empty version name", versions({""}), "version name"},
        {"Cover and cover", versions({"Cover", "cover"}), "read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Plain sections are read as "HISTORY1", and inside "HISTORY2" and "HISTORY3" alike.
        EXPECT_EQ(reason_of(c.body), c.reason);
        if (c.body.size() >= 8 && std::string(c.body.begin(), c.body.begin() + 8) == "HISTORY1") {
            Body h2;
            h2.magic("HISTORY2").u64(c.body.size()).raw(deflate::compress(c.body));
            EXPECT_EQ(reason_of(h2.take()), c.reason);
        }
    }
}

TEST(HistoryCodec, CountLimitsOfTheSection) {
    const auto body = [](std::uint32_t ops, std::uint32_t saved, std::uint32_t versions) {
        const Bytes plain = bytes_of("s");
        const Key state = test_key(plain);
        Body b;
        b.magic("HISTORY1").u64(ops + 1).u32(ops);
        for (std::uint32_t i = 0; i < ops; ++i) {
            b.u64(i).u8(0).u8(0).text("A").u64(0).text("").u64(0).u8(0).u8(0);
        }
        b.u32(saved);
        for (std::uint32_t i = 0; i < saved; ++i) b.key(state).u64(0).u64(0).u8(0).text("A").text("");
        b.u32(versions);
        for (std::uint32_t i = 0; i < versions; ++i) {
            b.text("v" + std::to_string(i)).text("").key(state).u64(0).u64(0).u8(0).text("A");
        }
        b.u32(1).key(state).u32(0).u64(1).raw(plain);
        return b.take();
    };
    EXPECT_EQ(reason_of(body(20000, 256, 1024)), "read");
    EXPECT_EQ(reason_of(body(20001, 0, 0)), "count");
    EXPECT_EQ(reason_of(body(0, 257, 0)), "count");
    EXPECT_EQ(reason_of(body(0, 0, 1025)), "count");
}

TEST(HistoryCodec, BlobAreaFailures) {
    const History h = sample("area");
    const Bytes body = encode(h);
    const std::size_t area = blob_area(body);
    ASSERT_LT(area, body.size());

    Bytes extra = body;
    extra.push_back(0);
    EXPECT_EQ(reason_of(extra), "trailing bytes");
    EXPECT_EQ(reason_of(extra, lazy), "trailing bytes");

    Bytes cut = body;
    cut.pop_back();
    EXPECT_EQ(reason_of(cut), "truncated");

    // Altered compressed bytes fail an eager read and load in the lazy form.
    Bytes altered = body;
    for (std::size_t i = area; i < altered.size(); i += 7) altered[i] ^= 0x5A;
    const std::string eager_reason = reason_of(altered);
    EXPECT_TRUE(eager_reason == "state key" || eager_reason == "compression" || eager_reason == "compressed length")
        << eager_reason;
    const auto loaded = decode(altered, key_function, lazy);
    ASSERT_TRUE(loaded);
    bool some_empty = false;
    for (const auto& [key, blob] : loaded->blobs) some_empty = some_empty || blob.bytes.bytes()->empty();
    EXPECT_TRUE(some_empty) << "a damaged packed blob reads as empty bytes";
}

TEST(HistoryCodec, StateRecordFailuresOfTheBlobwiseForm) {
    const Bytes plain = bytes_of("blob");
    const Key state = test_key(plain);
    const Bytes packed = deflate::compress(plain);
    const auto index = [&](std::uint64_t raw, std::uint64_t compressed) {
        Body b;
        small_section(b, state);
        b.u32(1).key(state).u32(0).u64(raw).u64(compressed);
        return b.take();
    };
    Bytes tail_after_stream = packed;
    tail_after_stream.push_back(0xEE);
    struct Case {
        const char* name;
        Bytes body;
        std::string reason;
    };
    const Case cases[] = {
        {"valid", history3(index(plain.size(), packed.size()), packed), "read"},
        {"a byte after the stream inside the piece", history3(index(plain.size(), tail_after_stream.size()),
                                                              tail_after_stream),
         "read"},
        {"raw length 2^64 - 1", history3(index(~std::uint64_t{0}, packed.size()), packed), "too large"},
        {"raw length 2^30 + 1", history3(index((std::uint64_t{1} << 30) + 1, packed.size()), packed), "too large"},
        {"compressed length 2^64 - 1", history3(index(plain.size(), ~std::uint64_t{0}), packed), "truncated"},
        {"raw length one short", history3(index(plain.size() - 1, packed.size()), packed), "compressed length"},
        {"raw length one long", history3(index(plain.size() + 1, packed.size()), packed), "compressed length"},
        {"piece cut short", history3(index(plain.size(), packed.size() - 1), Bytes(packed.begin(), packed.end() - 1)),
         "compression"},
        {"index left over", history3([&] { Bytes i = index(plain.size(), packed.size()); i.push_back(0); return i; }(),
                                     packed),
         "trailing bytes"},
        {"index not deflate", [] {
             Body b;
             b.magic("HISTORY3").u64(32).u64(4).u32(0xFFFFFFFF);
             return b.take();
         }(),
         "compression"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(reason_of(c.body), c.reason);
    }
}

TEST(HistoryCodec, CacheEntriesLeaveAfterSixteenEncodings) {
    const History h = sample("evicted");
    encode(h);
    const Key part = h.saved[0].key;
    ASSERT_TRUE(cache_holds(part));
    for (int i = 0; i < 15; ++i) encode(History{});
    EXPECT_TRUE(cache_holds(part)) << "used by generation g, still found by g + 15";
    encode(History{});
    EXPECT_FALSE(cache_holds(part)) << "dropped at the end of generation g + 16";
}

TEST(HistoryCodec, LoadsSeedTheCacheAndFailedLoadsLeaveIt) {
    History h = sample("seeded");
    const Bytes body = encode(h);
    const Key state = h.saved[0].key;
    for (int i = 0; i < 16; ++i) encode(History{});
    ASSERT_FALSE(cache_holds(state));
    Bytes extra = body;
    extra.push_back(0);
    EXPECT_FALSE(decode(extra, key_function, lazy));
    EXPECT_FALSE(cache_holds(state));
    EXPECT_TRUE(decode(body, key_function, eager));
    EXPECT_TRUE(cache_holds(state));
}

std::optional<std::string> lazy_check_on(std::string_view name) {
    if (name == "VORLIN_HISTORY_LAZY_CHECK") return std::string();
    return std::nullopt;
}

TEST(HistoryCodec, LazyCheckRefusesABlobThatDoesNotHoldItsKey) {
    const History h = sample("checked");
    const Bytes body = encode(h);
    vorlin_foundation::env::set_lookup(lazy_check_on);
    const auto checked = decode(body, key_function, lazy);
    EXPECT_TRUE(checked) << "a sound body passes the check";
    Bytes altered = body;
    altered[blob_area(body)] ^= 0x01;
    const auto refused = decode(altered, key_function, lazy);
    vorlin_foundation::env::set_lookup(nullptr);
    ASSERT_FALSE(refused);
    const std::string reason = refused.error().value();
    EXPECT_TRUE(reason == lazy_check_message || reason == "compression" || reason == "compressed length") << reason;
    EXPECT_TRUE(decode(altered, key_function, lazy)) << "without the switch the blob loads packed";
}

TEST(HistoryCodec, UnreadableHistoriesAreNamedBeforeWriting) {
    History h = sample("limits");
    EXPECT_EQ(unreadable_reason(h), std::nullopt);
    History long_author = h;
    long_author.operations[0].author.name = std::string(300, 'a');
    EXPECT_EQ(unreadable_reason(long_author), "text length");
    History bad_text = h;
    bad_text.saved[0].author.name = "\xff";
    EXPECT_EQ(unreadable_reason(bad_text), "text encoding");
    History many = h;
    many.saved.resize(257, h.saved[0]);
    EXPECT_EQ(unreadable_reason(many), "count");
    History big = h;
    const Key huge = key_of("huge");
    big.blobs[huge] = states::Blob{{}, states::BlobBytes::packed(std::make_shared<const Bytes>(),
                                                                 (std::uint64_t{1} << 30) + 1, huge, key_function)};
    EXPECT_EQ(unreadable_reason(big), std::nullopt) << "a blob nothing reaches is not written";
    big.saved[0].key = huge;
    EXPECT_EQ(unreadable_reason(big), "too large");
}

TEST(HistoryCodec, WorkerCount) {
    EXPECT_EQ(compression_workers(0, 8), 0u);
    EXPECT_EQ(compression_workers(3, 8), 3u);
    EXPECT_EQ(compression_workers(20, 8), 8u);
    EXPECT_EQ(compression_workers(5, -1), 1u);
    EXPECT_EQ(compression_workers(1, 8), 1u);
}

TEST(HistoryCodec, SeededRoundTrips) {
    for (const auto seed : test_seed::seeds({1, 2, 3, 4, 5, 6, 7, 8})) {
        test_seed::Trace trace(seed);
        const History h = random_history(seed.value, "round " + std::to_string(seed.value));
        const Bytes body = encode(h);
        for (const auto& digest : {eager, lazy}) {
            const auto read = decode(body, key_function, digest);
            ASSERT_TRUE(read) << read.error().to_string();
            EXPECT_TRUE(same_stored(*read, swept(h)));
            EXPECT_EQ(encode(*read), body);
        }
        // Every strict prefix fails with a reason and never stops the process.
        for (std::size_t n = 0; n < body.size(); n += 1 + body.size() / 64) {
            EXPECT_FALSE(decode(std::span(body).first(n), key_function, lazy));
        }
    }
}

}  // namespace
}  // namespace vorlin_history::codec

namespace vorlin_history::codec {
namespace {

// The fuzz seeds were written from the byte tables by a separate script: each must read.
TEST(HistoryCodec, SeedCorpusReads) {
    const char* root = std::getenv("ORREL_SOURCE_DIR");
    ASSERT_NE(root, nullptr);
    const std::string dir = std::string(root) + "/src/vorlin_history/codec_fuzz_corpus/";
    for (const char* name : {"history1", "history2", "history3", "history3_empty"}) {
        SCOPED_TRACE(name);
        std::FILE* file = std::fopen((dir + name).c_str(), "rb");
        ASSERT_NE(file, nullptr);
        Bytes body;
        for (int c; (c = std::fgetc(file)) != EOF;) body.push_back(static_cast<std::uint8_t>(c));
        std::fclose(file);
        for (const auto& digest : {eager, lazy}) {
            const auto read = decode(body, key_function, digest);
            ASSERT_TRUE(read) << read.error().to_string();
            if (std::string_view(name) != "history3_empty") {
                EXPECT_EQ(read->operations.size(), 2u);
                EXPECT_EQ(read->blobs.size(), 2u);
                EXPECT_EQ(read->versions.at(0).name, "Cover");
                EXPECT_EQ(read->operations.at(1).state, read->saved.at(0).key);
            }
        }
    }
}

}  // namespace
}  // namespace vorlin_history::codec
