// The states half of the history: checkpoints and pruning, naming versions, resolving references,
// references to outside keys, and packed blobs.
#include "vorlin_history/history.hpp"

#include <gtest/gtest.h>

#include "vorlin_history/deflate.hpp"
#include "vorlin_history/testing/histories.hpp"

namespace vorlin_history {
namespace {

using namespace testing;

const Author ann = Author::person("Ann");

// A blob that counts as `size` plain bytes (distinct by `tag`): packed, so its length is known
// without holding the bytes.
Key store_sized(History& h, std::uint64_t tag, std::size_t size) {
    const Key key = key_of("sized " + std::to_string(tag));
    h.store(key, states::Blob{{}, states::BlobBytes::packed(std::make_shared<const Bytes>(), size, key, key_function)});
    return key;
}

TEST(History, CheckpointOfAMissingBlobChangesNothing) {
    History h;
    const Key key = key_of("never stored");
    const auto result = h.checkpoint(key, ann, 1, "Saved", 1);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), HistoryError::not_found(to_hex(key)));
    EXPECT_EQ(result.error().value().size(), 64u);
    EXPECT_TRUE(h.holds_no_entries());
}

TEST(History, RepeatedCheckpointsOfOneKey) {
    History h;
    const Key key = store_text(h, "state A");
    const auto first = h.checkpoint(key, ann, 1, "  Saved ", 4);
    ASSERT_TRUE(first);
    EXPECT_EQ(h.checkpoint(key, ann, 2, "Saved", 4), first);
    EXPECT_EQ(h.operations.size(), 1u);
    ASSERT_EQ(h.saved.size(), 1u);
    EXPECT_EQ(h.saved[0].text, "Saved");
    EXPECT_EQ(h.operations[0].page, 4u);

    // An edit in between logs the save again but adds no saved state.
    h.record(OperationKind::Edit, ann, 3, "Move", 0, std::nullopt);
    const auto third = h.checkpoint(key, ann, 4, "Saved", 4);
    ASSERT_TRUE(third);
    EXPECT_NE(*third, *first);
    EXPECT_EQ(h.operations.size(), 3u);
    EXPECT_EQ(h.saved.size(), 1u);
}

TEST(History, SixtyFifthSavedStateDropsTheOldest) {
    History h;
    std::vector<Key> keys;
    for (int i = 0; i < 65; ++i) {
        keys.push_back(store_text(h, "state " + std::to_string(i)));
        ASSERT_TRUE(h.checkpoint(keys.back(), ann, i, "Saved", 1));
    }
    ASSERT_EQ(h.saved.size(), 64u);
    EXPECT_EQ(h.saved.front().key, keys[1]);
    EXPECT_FALSE(h.blobs.contains(keys[0]));
}

TEST(History, SizeBudgetPrunesOnlyWhatSavedStatesAloneKeep) {
    constexpr std::size_t mib = std::size_t{1} << 20;
    {
        History h;
        const Key a = store_sized(h, 1, 200 * mib);
        ASSERT_TRUE(h.checkpoint(a, ann, 1, "Saved", 1));
        const Key b = store_sized(h, 2, 200 * mib);
        ASSERT_TRUE(h.checkpoint(b, ann, 2, "Saved", 1));
        ASSERT_EQ(h.saved.size(), 1u) << "of two saved states keeping 200 MiB each, the older goes";
        EXPECT_EQ(h.saved[0].key, b);
        EXPECT_FALSE(h.blobs.contains(a));
    }
    {
        History h;
        const Key big = store_sized(h, 3, 300 * mib);
        ASSERT_TRUE(h.checkpoint(big, ann, 1, "Saved", 1));
        EXPECT_EQ(h.saved.size(), 1u) << "a single saved state stays whatever its size";
    }
    {
        History h;
        const Key a = store_sized(h, 4, 200 * mib);
        ASSERT_TRUE(h.checkpoint(a, ann, 1, "Saved", 1));
        ASSERT_TRUE(h.name_version("Cover", "", a, ann, 1, 1));
        const Key b = store_sized(h, 5, 200 * mib);
        ASSERT_TRUE(h.checkpoint(b, ann, 2, "Saved", 1));
        EXPECT_EQ(h.saved.size(), 2u) << "bytes a version reaches do not count";
        for (int i = 0; i < 64; ++i) ASSERT_TRUE(h.checkpoint(store_text(h, std::to_string(i)), ann, 3, "Saved", 1));
        EXPECT_TRUE(h.blobs.contains(a)) << "a pruned saved state's blob stays while a version reaches it";
    }
}

TEST(History, NamingVersions) {
    History h;
    const Key key = store_text(h, "state");
    std::string four_256;
    for (int i = 0; i < 256; ++i) four_256 += "\U0001F600";
    struct Case {
        const char* name;
        std::string version;
        std::optional<HistoryError> error;
    };
    const Case cases[] = {
        {"spaces only", "   ", HistoryError::name_length()},
        {"257 characters", std::string(257, 'a'), HistoryError::name_length()},
        {"256 four-byte characters", four_256, std::nullopt},
        {"spaces around", "  Cover \t", std::nullopt},
        {"same trimmed name", "Cover", HistoryError::name_taken("Cover")},
        {"other case", "cover", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto named = h.name_version(c.version, " a note ", key, ann, 5, 2);
        if (c.error) {
            ASSERT_FALSE(named);
            EXPECT_EQ(named.error(), *c.error);
        } else {
            ASSERT_TRUE(named);
            EXPECT_EQ(named->note, "a note");
            EXPECT_EQ(h.versions.back(), *named);
        }
    }
    EXPECT_EQ(h.versions[1].name, "Cover");
    EXPECT_EQ(h.operations[1].text, "named version \u201cCover\u201d");
    EXPECT_EQ(h.operations[1].kind, OperationKind::Version);
    EXPECT_EQ(h.operations[1].state, key);

    const Key missing = key_of("missing");
    EXPECT_EQ(h.name_version("Other", "", missing, ann, 5, 2).error(), HistoryError::not_found(to_hex(missing)));
}

TEST(History, VersionCountLimitComesAfterTheNameCheck) {
    History h;
    const Key key = store_text(h, "state");
    for (int i = 0; i < 1024; ++i) ASSERT_TRUE(h.name_version("v" + std::to_string(i), "", key, ann, 1, 1));
    EXPECT_EQ(h.name_version("v1000", "", key, ann, 1, 1).error(), HistoryError::name_taken("v1000"));
    EXPECT_EQ(h.name_version("new", "", key, ann, 1, 1).error(), HistoryError::too_many_versions());
    EXPECT_EQ(h.versions.size(), 1024u);
}

TEST(History, ErrorTexts) {
    EXPECT_EQ(HistoryError::name_length().to_string(), "A version name needs 1 to 256 characters");
    EXPECT_EQ(HistoryError::name_taken("Cover").to_string(), "A version named \"Cover\" exists");
    EXPECT_EQ(HistoryError::not_found("saved:0").to_string(), "No version or saved state \"saved:0\"");
    EXPECT_EQ(HistoryError::too_many_versions().to_string(), "The document holds 1024 versions");
    EXPECT_EQ(HistoryError::invalid("count").to_string(), "Invalid history: count");
}

TEST(History, Resolve) {
    History h;
    const Key a = store_text(h, "a");
    const Key b = store_text(h, "b");
    const Key c = store_text(h, "c");
    for (const Key& k : {a, b, c}) ASSERT_TRUE(h.checkpoint(k, ann, 1, "Saved", 1));
    const Key named = store_text(h, "named");
    ASSERT_TRUE(h.name_version("saved:1", "", named, ann, 1, 1));
    ASSERT_TRUE(h.name_version("Cover", "", a, ann, 1, 1));

    // Two stored blobs whose hex forms share their first 8 digits.
    const Key first = key_of("p");
    Key second = first;
    second[31] ^= 1;
    h.store(first, states::Blob{});
    h.store(second, states::Blob{});
    const std::string both = to_hex(first).substr(0, 8);

    std::string upper = to_hex(b).substr(0, 8);
    for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));

    struct Case {
        const char* name;
        std::string reference;
        std::optional<Key> key;
        std::string carried;
    };
    const Case cases[] = {
        {"oldest", "saved:+2", b, ""},
        {"newest", "saved:-1", c, ""},
        {"third newest", "saved:-3", a, ""},
        {"version wins over saved:1", " saved:1 ", named, ""},
        {"version with spaces", "  Cover ", a, ""},
        {"zero", "saved:0", std::nullopt, "saved:0"},
        {"bare", "saved:", std::nullopt, "saved:"},
        {"sign only", "saved:-", std::nullopt, "saved:-"},
        {"not a number", "saved:x", std::nullopt, "saved:x"},
        {"past the newest", "saved:4", std::nullopt, "saved:4"},
        {"past the oldest", "saved:-4", std::nullopt, "saved:-4"},
        {"overflowing", "saved:99999999999999999999", std::nullopt, "saved:99999999999999999999"},
        {"7 hex digits", to_hex(b).substr(0, 7), std::nullopt, to_hex(b).substr(0, 7)},
        {"8 hex digits", to_hex(b).substr(0, 8), b, ""},
        {"upper case", upper, b, ""},
        {"whole key", to_hex(c), c, ""},
        {"two matches", both, std::nullopt, both},
        {"empty", "  ", std::nullopt, ""},
        {"no such name", "Draft", std::nullopt, "Draft"},
    };
    for (const auto& cs : cases) {
        SCOPED_TRACE(cs.name);
        const auto resolved = h.resolve(cs.reference);
        if (cs.key) {
            ASSERT_TRUE(resolved) << resolved.error().to_string();
            EXPECT_EQ(*resolved, *cs.key);
        } else {
            ASSERT_FALSE(resolved);
            EXPECT_EQ(resolved.error(), HistoryError::not_found(cs.carried));
        }
    }
    EXPECT_EQ(h.resolve("saved:1").value(), named) << "the version named saved:1";
}

TEST(History, ReferencesAreOutsideKeysOnce) {
    History h;
    EXPECT_TRUE(h.references().empty());
    const Key image = key_of("image");
    const Key part = store_text(h, "part", {image});
    store_text(h, "state", {part, image, image});
    EXPECT_EQ(h.references(), std::set<Key>{image});

    History inner;
    const Key p = store_text(inner, "p");
    store_text(inner, "s", {p});
    EXPECT_TRUE(inner.references().empty());
}

TEST(History, SweepKeepsWhatStatesReachThroughRefs) {
    History h;
    const Key part = store_text(h, "part");
    const Key state = store_text(h, "state", {part, key_of("absent")});
    const Key loose = store_text(h, "loose");
    ASSERT_TRUE(h.checkpoint(state, ann, 1, "Saved", 1));
    EXPECT_TRUE(h.blobs.contains(loose)) << "a checkpoint that prunes nothing sweeps nothing";
    h.sweep_blobs();
    EXPECT_TRUE(h.blobs.contains(part));
    EXPECT_TRUE(h.blobs.contains(state));
    EXPECT_FALSE(h.blobs.contains(loose));
}

TEST(History, PackedBlobsInflateOnceAndReadEmptyWhenDamaged) {
    const Bytes plain = bytes_of("the plain bytes of a state, the plain bytes of a state");
    const Key key = test_key(plain);
    const auto compressed = std::make_shared<const Bytes>(deflate::compress(plain));
    const auto good = states::BlobBytes::packed(compressed, plain.size(), key, key_function);
    EXPECT_EQ(good.len(), plain.size());
    EXPECT_FALSE(good.packed_blob()->is_inflated()) << "len never inflates";
    EXPECT_EQ(*good.bytes(), plain);
    EXPECT_EQ(good.bytes().get(), good.bytes().get()) << "inflated once";

    const Bytes other = bytes_of("other bytes");
    const auto wrong_key = states::BlobBytes::packed(std::make_shared<const Bytes>(deflate::compress(other)),
                                                     other.size(), key, key_function);
    EXPECT_TRUE(wrong_key.bytes()->empty());
    EXPECT_TRUE(wrong_key.bytes()->empty());

    Bytes broken = *compressed;
    broken.resize(broken.size() / 2);
    const auto cut = states::BlobBytes::packed(std::make_shared<const Bytes>(broken), plain.size(), key, key_function);
    EXPECT_TRUE(cut.bytes()->empty());
    EXPECT_EQ(cut.len(), plain.size());
}

}  // namespace
}  // namespace vorlin_history
