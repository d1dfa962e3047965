// The extensions table: the key rule, copy-on-write sharing, and its stored form with the
// refusals of each reading step.
#include "vorlin_document/extensions.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace vorlin_document::extensions;
using vorlin_foundation::ErrorKind;

// A payload of these entries in the given order, written independently of the encoder.
Bytes payload(const std::vector<std::pair<std::string, std::string>>& entries) {
    vorlin_foundation::bytes::ByteWriter out;
    out.u64(entries.size());
    for (const auto& [key, value] : entries) {
        out.u64(key.size());
        out.text(key);
        out.u64(value.size());
        out.text(value);
    }
    return std::move(out).take();
}

TEST(Extensions, KeyRule) {
    struct Case {
        std::string key;
        bool valid;
    };
    const Case cases[] = {
        {"component-aliases", true},       {"orrel.chunk.0011223344556677", true}, {std::string(64, 'k'), true},
        {"A_z-0.9", true},                 {std::string(65, 'k'), false},          {"", false},
        {"has space", false},              {"a/b", false},                          {"caf\xC3\xA9", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        Extensions table;
        auto set = table.set(c.key, "v");
        EXPECT_EQ(set.has_value(), c.valid);
        if (!c.valid) {
            EXPECT_EQ(set.error().kind(), ErrorKind::InvalidDocument);
            EXPECT_TRUE(table.empty());
        }
    }
}

TEST(Extensions, SetGetRemoveAndCopyOnWrite) {
    Extensions table;
    ASSERT_TRUE(table.set("kit", "one"));
    const Extensions snapshot = table;
    ASSERT_TRUE(table.set("kit", "two"));
    ASSERT_TRUE(table.set("agent.keys", ""));
    EXPECT_EQ(table.get("kit"), "two");
    EXPECT_EQ(table.get("agent.keys"), "");
    EXPECT_EQ(snapshot.get("kit"), "one");
    EXPECT_EQ(snapshot.get("agent.keys"), std::nullopt);
    ASSERT_TRUE(table.set("kit", std::nullopt));
    ASSERT_TRUE(table.set("absent", std::nullopt));
    EXPECT_EQ(table.get("kit"), std::nullopt);
    EXPECT_EQ(table.get("not a key"), std::nullopt);
}

TEST(Extensions, StoredFormRoundTripsInByteOrder) {
    EXPECT_EQ(Extensions{}.encode(), Bytes(8, 0));
    auto empty = Extensions::decode(Bytes(8, 0));
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());

    Extensions table;
    ASSERT_TRUE(table.set("a", "lower"));
    ASSERT_TRUE(table.set("Z", "upper"));
    ASSERT_TRUE(table.set("empty", ""));
    ASSERT_TRUE(table.set("text", "Кнопка \xF0\x9F\x8E\xA8"));
    const Bytes bytes = table.encode();
    EXPECT_EQ(bytes, payload({{"Z", "upper"}, {"a", "lower"}, {"empty", ""}, {"text", "Кнопка \xF0\x9F\x8E\xA8"}}));
    auto back = Extensions::decode(bytes);
    ASSERT_TRUE(back) << back.error().debug_string();
    EXPECT_EQ(*back, table);
}

TEST(Extensions, DecodeRefusals) {
    Bytes past_end = payload({{"key", "value"}});
    vorlin_foundation::bytes::store(past_end.data() + 8 + 8 + 3, std::uint64_t{~0ull});
    Bytes nine = Bytes(8, 0);
    nine.push_back(0);
    Bytes count_two = payload({{"k", "v"}});
    count_two[0] = 2;
    Bytes extra = payload({{"key", "value"}});
    extra.push_back(0);
    struct Case {
        const char* name;
        Bytes bytes;
        ErrorKind kind;
    };
    const std::vector<Case> cases = {
        {"seven bytes", Bytes(7, 0), ErrorKind::InvalidDocument},
        {"count 0 and one byte more", nine, ErrorKind::InvalidDocument},
        {"equal keys", payload({{"k", "1"}, {"k", "2"}}), ErrorKind::InvalidDocument},
        {"falling keys", payload({{"b", "1"}, {"a", "2"}}), ErrorKind::InvalidDocument},
        {"key breaks the rule", payload({{"a b", "1"}}), ErrorKind::InvalidDocument},
        {"empty key", payload({{"", "1"}}), ErrorKind::InvalidDocument},
        {"value not UTF-8", payload({{"k", "\xC3\x28"}}), ErrorKind::InvalidDocument},
        {"length past the end", past_end, ErrorKind::InvalidDocument},
        {"count past the entries", count_two, ErrorKind::InvalidDocument},
        {"bytes left over", extra, ErrorKind::InvalidDocument},
        {"above 16 MiB", Bytes(max_payload_bytes + 1), ErrorKind::Capacity},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto decoded = Extensions::decode(c.bytes);
        ASSERT_FALSE(decoded);
        EXPECT_EQ(decoded.error().kind(), c.kind);
    }
    const Bytes good = payload({{"kit", "value"}, {"kit.libraries", "x"}});
    for (std::size_t length = 0; length < good.size(); ++length) {
        EXPECT_FALSE(Extensions::decode(vorlin_foundation::bytes::ByteSpan(good).first(length))) << length;
    }
}

TEST(Extensions, LargestPayloadAndLargestCount) {
    // One entry whose value fills the payload to exactly 16 MiB.
    const std::string key = "big";
    const std::size_t value_bytes = max_payload_bytes - 8 - 8 - key.size() - 8;
    const Bytes exact = payload({{key, std::string(value_bytes, 'v')}});
    ASSERT_EQ(exact.size(), max_payload_bytes);
    auto read = Extensions::decode(exact);
    ASSERT_TRUE(read) << read.error().debug_string();
    EXPECT_EQ(read->get(key)->size(), value_bytes);
    Bytes over = exact;
    over.push_back(0);
    EXPECT_EQ(Extensions::decode(over).error().kind(), ErrorKind::Capacity);

    // A count far beyond the entries present fails at the first missing entry.
    for (const std::uint64_t count : {std::uint64_t{2}, std::uint64_t{2'000'000}, ~std::uint64_t{0}}) {
        Bytes claiming = payload({{"kit", "value"}});
        vorlin_foundation::bytes::store(claiming.data(), count);
        auto decoded = Extensions::decode(claiming);
        ASSERT_FALSE(decoded) << count;
        EXPECT_EQ(decoded.error().kind(), ErrorKind::InvalidDocument);
    }
}

TEST(Extensions, EveryOneByteChangeGivesAnErrorOrATableThatReencodesAsRead) {
    const Bytes good = payload({{"component-aliases", "[[1,2,3,4]]"}, {"kit", "value"}, {"note", ""}});
    Bytes bytes = good;
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        for (const std::uint8_t value : {std::uint8_t{0x00}, std::uint8_t{0x01}, std::uint8_t{0x2F},
                                         std::uint8_t{0x80}, std::uint8_t{0xFF}}) {
            bytes[at] = value;
            if (auto decoded = Extensions::decode(bytes)) {
                EXPECT_EQ(decoded->encode(), bytes) << "byte " << at << " set to " << int(value);
            }
            bytes[at] = good[at];
        }
    }
}

}  // namespace
