// The rich text runs chunk and its records: which texts are rich, the versions written and read
// (older forms written here byte by byte from the layout), the bounds a span must keep, and the
// style library that the chunk rebuilds.
#include "vorlin_document/rich_text_chunk.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "vorlin_document/testing/fixtures.hpp"
#include "vorlin_document/text_chunk.hpp"
#include "vorlin_document/testing/older_forms.hpp"
#include "vorlin_scene/scene_testing.hpp"

namespace {

using namespace vorlin_document::rich_text_chunk;
using vorlin_document::testing::scene_of;
using vorlin_document::testing::SpanFields;
using vorlin_document::testing::Txrc;
using vorlin_foundation::ErrorKind;
using vorlin_scene::node::NodeKind;
using vorlin_text::style::DropCap;
using vorlin_text::style::TextStyle;
using vorlin_text::style::VerticalAlign;

TextStyle plain_style() {
    TextStyle s;
    s.family = "Inter";
    return s;
}

TextValue text(std::string content, TextStyle style = plain_style(), std::vector<StyleSpan> spans = {}) {
    auto made = TextValue::create(std::move(content), std::move(style), std::move(spans));
    if (!made) vorlin_foundation::fatal("test text refused: " + made.error().debug_string());
    return *made;
}

// A page whose node k shows texts[k] under text id k, with `library`.
Scene page(const std::vector<TextValue>& texts, TextStyleLibrary library = {}) {
    std::vector<std::pair<TextId, std::shared_ptr<const TextValue>>> pairs;
    std::vector<vorlin_scene::node::Node> nodes;
    for (std::size_t k = 0; k < texts.size(); ++k) {
        pairs.emplace_back(k, std::make_shared<const TextValue>(texts[k]));
        nodes.push_back(
            vorlin_scene::scene::testing::make_node(k + 1, std::nullopt, NodeKind::Text(k), {0, 0, 10, 10}));
    }
    vorlin_scene::scene::SceneTables tables;
    tables.texts = std::make_shared<const vorlin_scene::text::TextTable>(*vorlin_scene::text::TextTable::from_pairs(
        std::move(pairs), std::make_shared<const TextStyleLibrary>(library)));
    return scene_of(std::move(nodes), tables);
}

TextStyleDefinition definition(std::string name) {
    TextStyleDefinition d;
    d.name = std::move(name);
    d.family = "Inter";
    return d;
}

Bytes one_entry(std::uint32_t version, SpanFields span) {
    Txrc t(version);
    t.styles({});
    t.entries(1);
    t.entry(3, {span});
    return std::move(t).done();
}

// ---- Tests --------------------------------------------------------------------------------------

TEST(RichRecord, TellsRichTextsFromPlainOnes) {
    TextStyle negative_zero = plain_style();
    negative_zero.paragraph_spacing = -0.0;
    EXPECT_FALSE(rich_record_of(text("plain", negative_zero)));

    TextStyle upper = plain_style();
    upper.case_ = vorlin_text::runs::TextCase::Upper;
    EXPECT_TRUE(rich_record_of(text("x", upper)));
    TextStyle flowing = plain_style();
    flowing.flow.columns = 2;
    EXPECT_TRUE(rich_record_of(text("x", flowing)));
    RunStyle bold = plain_style().run_style();
    bold.weight = 700;
    const auto with_span = rich_record_of(text("ab", plain_style(), {{{0, 1}, bold}}));
    ASSERT_TRUE(with_span);
    EXPECT_EQ(with_span->spans.size(), 1u);
}

TEST(RichRecord, MergesWithoutTouchingCharactersOrPlainFields) {
    TextStyle base = plain_style();
    base.size = 30;
    base.align = vorlin_text::style::TextAlign::Right;
    const TextValue plain = text("héllo", base);
    RichRecord record;
    record.italic = true;
    record.max_lines = 2;
    RunStyle bold = base.run_style();
    bold.weight = 700;
    record.spans = {{{0, 3}, bold}};
    auto merged = merge_rich_record(record, plain);
    ASSERT_TRUE(merged);
    EXPECT_EQ(merged->content, plain.content);
    EXPECT_EQ(merged->style.size, 30);
    EXPECT_EQ(merged->style.align, vorlin_text::style::TextAlign::Right);
    EXPECT_TRUE(merged->style.italic);
    EXPECT_EQ(merged->spans.size(), 1u);

    record.spans = {{{0, 9}, bold}};  // past the end of the content
    EXPECT_FALSE(merge_rich_record(record, plain));
}

TEST(RichRecord, RecordsAndMergesGiveEveryTextBackAndTheChunksReencodeIdentically) {
    using vorlin_text::runs::FontFeature;
    TextStyleLibrary library;
    library.styles.emplace(7, definition("Heading"));
    library.next = 8;

    RunStyle featured = plain_style().run_style();
    featured.features = {FontFeature::make("kern", 1), FontFeature::make("liga", 0)};
    featured.weight = 700;
    TextStyle upper = plain_style();
    upper.case_ = vorlin_text::runs::TextCase::Upper;
    TextStyle named = plain_style();
    named.style_id = 7;
    TextStyle decorated = plain_style();
    decorated.italic = true;
    decorated.decoration = vorlin_text::runs::TextDecoration::Underline;
    decorated.max_lines = 3;
    decorated.truncate = true;
    decorated.paragraph_spacing = 6;
    TextStyle flowing = plain_style();
    flowing.flow.columns = 2;
    struct Case {
        const char* name;
        TextValue text;
    };
    const std::vector<Case> cases = {
        {"plain", text("plain")},
        {"a span with features", text("features", plain_style(), {{{0, 4}, featured}})},
        {"upper case", text("shout", upper)},
        {"a named style", text("title", named)},
        {"italic, underlined, three lines", text("note", decorated)},
        {"two columns", text("columns", flowing)},
    };
    std::vector<TextValue> texts;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        texts.push_back(c.text);
        // The text record alone gives the plain part; the rich record gives the rest back.
        vorlin_foundation::bytes::ByteWriter out;
        vorlin_document::text_chunk::write_text_record(out, c.text);
        const Bytes record = std::move(out).take();
        vorlin_foundation::bytes::ByteReader in(record);
        auto plain = vorlin_document::text_chunk::read_text_record(in);
        ASSERT_TRUE(plain) << plain.error().debug_string();
        const auto rich = rich_record_of(c.text);
        auto merged = rich ? merge_rich_record(*rich, *plain) : TextResult<TextValue>(*plain);
        ASSERT_TRUE(merged);
        EXPECT_EQ(*merged, c.text);
    }

    const Scene written = page(texts, library);
    const Bytes text_bytes = vorlin_document::text_chunk::encode_text_chunk(written);
    const Bytes rich_bytes = encode_rich_text_chunk(written);
    auto read = vorlin_document::text_chunk::decode_text_chunks(text_bytes, ByteSpan(rich_bytes));
    ASSERT_TRUE(read) << read.error().debug_string();
    EXPECT_EQ(*read->table.library(), library);
    for (std::size_t k = 0; k < texts.size(); ++k) EXPECT_EQ(*read->table.get(k), texts[k]) << cases[k].name;

    std::vector<TextValue> back;
    for (std::size_t k = 0; k < texts.size(); ++k) back.push_back(*read->table.get(k));
    const Scene rewritten = page(back, *read->table.library());
    EXPECT_EQ(vorlin_document::text_chunk::encode_text_chunk(rewritten), text_bytes);
    EXPECT_EQ(encode_rich_text_chunk(rewritten), rich_bytes);
}

TEST(RichRecord, CanonicalFeaturesKeepTheLastValueOfEachTagInTagOrder) {
    using vorlin_text::runs::FontFeature;
    const std::vector<FontFeature> given = {FontFeature::make("liga", 0), FontFeature::make("kern", 1),
                                            FontFeature::make("liga", 1)};
    EXPECT_EQ(canonical_features(given),
              (std::vector<FontFeature>{FontFeature::make("kern", 1), FontFeature::make("liga", 1)}));
}

TEST(RichRecord, LibrariesHoldUpTo4096Definitions) {
    std::map<std::uint64_t, TextStyleDefinition> definitions;
    for (std::uint64_t id = 1; id <= 4096; ++id) definitions.emplace(id * 2, definition("Style " + std::to_string(id)));
    auto library = library_from_definitions(definitions);
    ASSERT_TRUE(library);
    EXPECT_EQ(library->next, 8193u);
    definitions.emplace(1, definition("One more"));
    EXPECT_FALSE(library_from_definitions(definitions));
    EXPECT_FALSE(library_from_definitions({{1, definition(" padded")}}));
    EXPECT_EQ(*library_from_definitions({}), TextStyleLibrary{});
}

TEST(RichTextChunk, IsWrittenForRichTextsOrStylesInTheLowestVersion) {
    EXPECT_FALSE(has_rich_text(page({text("a"), text("b")})));

    TextStyleLibrary library;
    library.styles.emplace(4, definition("Body"));
    library.next = 5;
    const Scene styles_only = page({text("a")}, library);
    EXPECT_TRUE(has_rich_text(styles_only));
    auto read = decode_rich_text_chunk(encode_rich_text_chunk(styles_only));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->library, library);
    EXPECT_TRUE(read->entries.empty());

    TextStyle italic = plain_style();
    italic.italic = true;
    TextStyle fractional = italic;
    fractional.fractional = true;
    const auto v12 = encode_rich_text_chunk(page({text("a", italic), text("b", italic)}));
    const auto v13 = encode_rich_text_chunk(page({text("a", italic), text("b", fractional)}));
    EXPECT_EQ(v12[4], 12);
    EXPECT_EQ(v13[4], 13);
    EXPECT_EQ(v13.size(), v12.size() + 2);  // the fractional byte in every entry
    auto back = decode_rich_text_chunk(v13);
    ASSERT_TRUE(back);
    EXPECT_FALSE(back->entries[0].second.fractional);
    EXPECT_TRUE(back->entries[1].second.fractional);
}

TEST(RichTextChunk, WritesAbsentLinksAndFamiliesAsTheLayoutSays) {
    TextStyle style = plain_style();
    style.flow.drop_cap = DropCap{};  // no family: a zero-length family string still follows
    RunStyle run = style.run_style();
    run.weight = 700;
    const auto bytes = encode_rich_text_chunk(page({text("ab", style, {{{0, 1}, run}})}));
    // Frame 8, style count 4, entry count 8; entry: id 8, five bytes, style id 8, spacing 8,
    // truncate 1, max lines 4; flow: columns 1, gap 9, drop cap flag 1, lines 1, family flag 1,
    // then the family's length.
    const std::size_t family_length = 20 + 8 + 5 + 8 + 8 + 1 + 4 + 1 + 9 + 1 + 1 + 1;
    EXPECT_EQ(bytes[family_length], 0);
    EXPECT_EQ(bytes[family_length + 1], 0);
    // The span ends with: baseline shift 8, link flag 0, then the decoration line (style byte,
    // thickness 8, offset flag 1, offset 8) and the background flag: no link string between.
    const std::size_t link_flag = bytes.size() - 1 - 18 - 1;
    EXPECT_EQ(bytes[link_flag], 0);
    auto read = decode_rich_text_chunk(bytes);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->entries[0].second.flow.drop_cap, DropCap{});
}

TEST(RichTextChunk, ReadsEveryOlderVersionWithTheMissingMembersAtTheirDefaults) {
    for (std::uint32_t version = 1; version <= newest_version; ++version) {
        SCOPED_TRACE(version);
        SpanFields span;
        span.features = {{"kern", 0}};
        span.baseline_shift = 3;
        span.link = "https://example.com";
        span.line_style = 2;
        span.thickness = 1.5;
        span.background = true;
        Txrc t(version);
        t.styles({4});
        t.entries(1);
        t.entry(9, {span});
        auto read = decode_rich_text_chunk(std::move(t).done());
        ASSERT_TRUE(read) << read.error().debug_string();
        const TextStyleDefinition& d = read->library.styles.at(4);
        const RichRecord& r = read->entries.at(0).second;
        const RunStyle& s = r.spans.at(0).style;
        EXPECT_EQ(d.paragraph_spacing, 4);
        EXPECT_TRUE(r.italic);
        EXPECT_EQ(r.case_, vorlin_text::runs::TextCase::Upper);
        EXPECT_EQ(r.fractional, version >= 13);
        EXPECT_EQ(d.flow.has_value(), version >= 2);
        EXPECT_EQ(r.flow.columns, version >= 2 ? 2 : 1);
        EXPECT_EQ(r.flow.indent.has_value(), version >= 3);
        EXPECT_EQ(r.flow.hyphenate, version < 4);  // stored off from version 4; on before it
        EXPECT_EQ(r.flow.language.has_value(), version >= 5);
        EXPECT_EQ(r.flow.list.has_value(), version >= 11);
        EXPECT_EQ(r.flow.vertical_align, version >= 12 ? VerticalAlign::Center : VerticalAlign::Top);
        EXPECT_EQ(s.features.size(), version >= 6 ? 1u : 0u);
        EXPECT_EQ(s.baseline_shift, version >= 7 ? 3 : 0);
        EXPECT_EQ(s.link.has_value(), version >= 8);
        EXPECT_EQ(s.decoration_line.thickness, version >= 9 ? 1.5 : 0);
        EXPECT_EQ(s.background.has_value(), version >= 10);
    }
}

TEST(RichTextChunk, RefusesEachFaultWithItsKind) {
    const auto span_with = [](auto change) {
        SpanFields s;
        change(s);
        return one_entry(13, s);
    };
    struct Case {
        const char* name;
        Bytes bytes;
        std::optional<ErrorKind> error;  // none: read
    };
    std::vector<Case> cases = {
        {"features in order",
         span_with([](SpanFields& s) {
             s.features = {{"kern", 1}, {"liga", 1}};
         }),
         {}},
        {"features out of order", span_with([](SpanFields& s) {
             s.features = {{"liga", 1}, {"kern", 1}};
         }),
         ErrorKind::InvalidDocument},
        {"a feature twice", span_with([](SpanFields& s) {
             s.features = {{"kern", 1}, {"kern", 0}};
         }),
         ErrorKind::InvalidDocument},
        {"baseline shift 1000", span_with([](SpanFields& s) { s.baseline_shift = 1000; }), {}},
        {"baseline shift 1000.5", span_with([](SpanFields& s) { s.baseline_shift = 1000.5; }),
         ErrorKind::InvalidDocument},
        {"baseline shift NaN", span_with([](SpanFields& s) { s.baseline_shift = std::nan(""); }),
         ErrorKind::InvalidDocument},
        {"thickness 100", span_with([](SpanFields& s) { s.thickness = 100; }), {}},
        {"thickness -1", span_with([](SpanFields& s) { s.thickness = -1; }), ErrorKind::InvalidDocument},
        {"thickness NaN", span_with([](SpanFields& s) { s.thickness = std::nan(""); }), ErrorKind::InvalidDocument},
        {"offset 100.5", span_with([](SpanFields& s) { s.line_offset = 100.5; }), ErrorKind::InvalidDocument},
        {"line style 5", span_with([](SpanFields& s) { s.line_style = 5; }), ErrorKind::InvalidDocument},
        {"a link refused", span_with([](SpanFields& s) { s.link = "ftp://x"; }), ErrorKind::InvalidDocument},
    };
    {
        Txrc t(12);
        t.styles({7, 7});
        t.entries(0);
        cases.push_back({"style ids 7 and 7", std::move(t).done(), ErrorKind::InvalidDocument});
    }
    {
        Txrc t(12);
        t.styles({});
        t.entries(2);
        t.entry(9, {});
        t.entry(5, {});
        cases.push_back({"text ids 9 then 5", std::move(t).done(), ErrorKind::InvalidDocument});
    }
    {
        Txrc t(12);
        t.styles({});
        t.entries(1);
        t.entry(9, {});
        Bytes b = std::move(t).done();
        b.push_back(0);
        cases.push_back({"a byte left over", b, ErrorKind::InvalidDocument});
    }
    {
        Txrc t(12);
        t.raw().u32(4097);
        cases.push_back({"4,097 styles", std::move(t).done(), ErrorKind::Capacity});
    }
    {
        Txrc t(12);
        t.styles({});
        t.entries(1);
        t.entry(1, {});
        Bytes b = std::move(t).done();
        vorlin_foundation::bytes::store(b.data() + b.size() - 4, std::uint32_t{16'385});
        cases.push_back({"16,385 spans", b, ErrorKind::Capacity});
    }
    {
        Txrc t(0);
        cases.push_back({"version 0", std::move(t).done(), ErrorKind::UnsupportedVersion});
        Bytes wrong = Txrc(12).done();
        wrong[0] = 'Q';
        cases.push_back({"wrong tag", wrong, ErrorKind::UnsupportedVersion});
        cases.push_back({"no style count", Txrc(12).done(), ErrorKind::InvalidDocument});
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto got = decode_rich_text_chunk(c.bytes);
        if (!c.error) {
            EXPECT_TRUE(got) << got.error().debug_string();
            continue;
        }
        ASSERT_FALSE(got);
        EXPECT_EQ(got.error().kind(), *c.error);
    }
    auto newer = decode_rich_text_chunk(Txrc(14).done());
    ASSERT_FALSE(newer);
    EXPECT_EQ(newer.error(), vorlin_foundation::Error::newer_version("TXRC", 14, 13));
}

TEST(RichTextChunk, AdmitsSixtyFourMebibytesAndRefusesOneByteMore) {
    // The size test comes first: 64 MiB passes it and fails only on the bytes after the chunk's
    // end, while one byte more is refused for its size. (64 MiB of valid runs means checking tens
    // of millions of link characters, too slow for the sanitized build.)
    constexpr std::size_t limit = 67'108'864;
    Txrc t(13);
    t.styles({});
    t.entries(0);
    Bytes bytes = std::move(t).done();
    bytes.resize(limit);
    auto padded = decode_rich_text_chunk(bytes);
    ASSERT_FALSE(padded);
    EXPECT_EQ(padded.error().kind(), ErrorKind::InvalidDocument);
    bytes.push_back(0);
    auto refused = decode_rich_text_chunk(bytes);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind(), ErrorKind::Capacity);
}

}  // namespace
