#include "vorlin_fonts/catalog.hpp"

#include <cstdlib>

#include <fmt/core.h>
#include <gtest/gtest.h>

#include "vorlin_fonts/detail/gzip.hpp"
#include "vorlin_fonts/testing/support.hpp"

namespace vorlin_fonts::catalog {
namespace {

using testing::TempDir;

constexpr std::string_view header = "# vorlin-fonts catalog 1\n";

std::string with_header(std::string_view body) { return std::string(header) + std::string(body); }

std::span<const std::uint8_t> bytes_of(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(CatalogParse, RefusesWhatIsNotACatalog) {
    const std::string header_message = "the font catalog must start with \"# vorlin-fonts catalog 1\"";
    struct Case {
        const char* name;
        std::string text;
        std::string message;
    };
    const Case cases[] = {
        {"empty text", "", header_message},
        {"other version", "# vorlin-fonts catalog 2\n", header_message},
        {"byte-order mark", "\xEF\xBB\xBF# vorlin-fonts catalog 1\n", header_message},
        {"blank first line", "\n# vorlin-fonts catalog 1\n", header_message},
        {"eight fields on line 4", with_header("# generated 2026-01-01 from x\n\nA\tserif\t-\t-\t-\t-\t-\t1\n"),
         "font catalog line 4: expected 9 fields, found 8"},
        {"two commas in weights", with_header("A\tserif\t100,,200\t-\t-\t-\t-\t1\t-\n"),
         "font catalog line 2: weight \"\""},
        {"space after comma", with_header("A\tserif\t100, 200\t-\t-\t-\t-\t1\t-\n"),
         "font catalog line 2: weight \" 200\""},
        {"weight too large", with_header("A\tserif\t-\t70000\t-\t-\t-\t1\t-\n"),
         "font catalog line 2: weight \"70000\""},
        {"axis of three parts", with_header("A\tserif\t-\t-\twght:100:900\t-\t-\t1\t-\n"),
         "font catalog line 2: axis \"wght:100:900\""},
        {"axis that is not a number", with_header("A\tserif\t-\t-\twght:1:x:2\t-\t-\t1\t-\n"),
         "font catalog line 2: axis \"wght:1:x:2\""},
        {"unknown licence", with_header("A\tserif\t-\t-\t-\t-\tOFL/a\t1\t-\n"), "font catalog line 2: license \"OFL\""},
        {"category on line 7", with_header("#\n#x\n\n  \nB\tserif\t-\t-\t-\t-\t-\t1\t-\nA\tScript\t-\t-\t-\t-\t-\t1\t-\n"),
         "font catalog line 7: category \"Script\""},
        {"popularity too large", with_header("A\tserif\t-\t-\t-\t-\t-\t4294967296\t-\n"),
         "font catalog line 2: popularity \"4294967296\""},
        {"popularity dash", with_header("A\tserif\t-\t-\t-\t-\t-\t-\t-\n"), "font catalog line 2: popularity \"-\""},
        {"popularity sign alone", with_header("A\tserif\t-\t-\t-\t-\t-\t+\t-\n"), "font catalog line 2: popularity \"+\""},
        {"weights before category", with_header("A\tScript\tx\t-\t-\t-\t-\t1\t-\n"), "font catalog line 2: weight \"x\""},
        {"control characters quoted", with_header("A\tsc\x01ript\"\t-\t-\t-\t-\t-\t1\t-\n"),
         "font catalog line 2: category \"sc\\u{1}ript\\\"\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto parsed = Catalog::parse(c.text);
        ASSERT_FALSE(parsed.has_value());
        EXPECT_EQ(parsed.error(), c.message);
    }
}

TEST(CatalogParse, ReadsRowsAndWritesThemBack) {
    const std::string text = with_header(
        "# generated 2026-01-15 from somewhere else\r\n"
        "Zilla\tSERIF\t+400,700\t400\twdth:75:1e2:100,GRAD:-0.5:62.5:0\tlatin,,greek\tapache/zil/la\t+7\t2025-09-08\r\n"
        "abel\tSans Serif\t-\t400\t\t-\tdash\t1\t\n"
        "\n");
    auto parsed = Catalog::parse(text);
    ASSERT_TRUE(parsed.has_value()) << parsed.error();
    const Catalog& catalog = *parsed;
    EXPECT_EQ(catalog.generated(), "2026-01-15");
    ASSERT_EQ(catalog.families().size(), 2u);

    const Family& abel = catalog.families()[0];
    EXPECT_EQ(abel.name, "abel");
    EXPECT_EQ(abel.category, Category::SansSerif);
    EXPECT_EQ(abel.variants, (std::vector<Variant>{{true, 400}}));
    EXPECT_TRUE(abel.axes.empty());
    EXPECT_FALSE(abel.repository.has_value());  // "dash" has no slash
    EXPECT_EQ(abel.modified, "");

    const Family& zilla = catalog.families()[1];
    EXPECT_EQ(zilla.variants, (std::vector<Variant>{{false, 400}, {false, 700}, {true, 400}}));
    ASSERT_EQ(zilla.axes.size(), 2u);
    EXPECT_EQ(zilla.axes[0], (Axis{"wdth", 75.0f, 100.0f, 100.0f}));
    EXPECT_EQ(zilla.axes[1], (Axis{"GRAD", -0.5f, 62.5f, 0.0f}));
    EXPECT_EQ(zilla.subsets, (std::vector<std::string>{"latin", "", "greek"}));
    ASSERT_TRUE(zilla.repository.has_value());
    EXPECT_EQ(zilla.repository->license, License::Apache);
    EXPECT_EQ(zilla.repository->folder, "zil/la");
    EXPECT_EQ(zilla.popularity, 7u);
    EXPECT_EQ(zilla.modified, "2025-09-08");

    const std::string written = catalog.to_text();
    EXPECT_EQ(written,
              "# vorlin-fonts catalog 1\n"
              "# generated 2026-01-15 from https://fonts.google.com/metadata/fonts\n"
              "abel\tsans-serif\t-\t400\t-\t-\t-\t1\t-\n"
              "Zilla\tserif\t400,700\t400\twdth:75:100:100,GRAD:-0.5:62.5:0\tlatin,,greek\tapache/zil/la\t7\t2025-09-08\n");
    auto again = Catalog::parse(written);
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(*again, catalog);
    EXPECT_EQ(again->to_text(), written);
}

TEST(CatalogParse, GenerationComments) {
    struct Case {
        const char* name;
        std::string body;
        std::string generated;
    };
    const Case cases[] = {
        {"no comment", "", ""},
        {"no space after the hash", "#generated 2026-02-03 from x\n", "2026-02-03"},
        {"only the word", "# generated 2026-02-03\n#  generated  \n", "2026-02-03"},
        {"several words", "# generated a b c\n", "a"},
        {"a later comment replaces", "# generated 1\n# other\n# generated 2\n", "2"},
        {"other comment", "# made 2026-02-03\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto parsed = Catalog::parse(with_header(c.body));
        ASSERT_TRUE(parsed.has_value());
        EXPECT_EQ(parsed->generated(), c.generated);
        EXPECT_TRUE(parsed->families().empty());
    }
}

TEST(CatalogText, EmptyDateRoundTrips) {
    auto parsed = Catalog::parse("# vorlin-fonts catalog 1");
    ASSERT_TRUE(parsed.has_value());
    EXPECT_TRUE(parsed->families().empty());
    EXPECT_EQ(parsed->generated(), "");
    // A word after "generated" would read back as the date, so an empty date writes none.
    const std::string text = parsed->to_text();
    EXPECT_EQ(text, "# vorlin-fonts catalog 1\n# generated\n");
    auto again = Catalog::parse(text);
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->generated(), "");
}

TEST(CatalogText, AxisNumbers) {
    struct Case {
        std::string_view written;
        std::string_view expected;
    };
    constexpr Case cases[] = {
        {"1e2", "100"}, {"-14", "-14"}, {"-0", "0"},       {"0.5", "0.5"},   {"62.5", "62.5"},
        {"112.5", "112.5"}, {"0.1", "0.1"}, {"+3.25", "3.25"}, {"1e-3", "0.001"}, {"-1.5E1", "-15"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        const std::string row = fmt::format("A\tserif\t-\t-\tx:{}:0:0\t-\t-\t1\t-\n", c.written);
        auto parsed = Catalog::parse(with_header(row));
        ASSERT_TRUE(parsed.has_value()) << parsed.error();
        const std::string text = parsed->to_text();
        EXPECT_NE(text.find(fmt::format("\tx:{}:0:0\t", c.expected)), std::string::npos) << text;
        auto again = Catalog::parse(text);
        ASSERT_TRUE(again.has_value());
        EXPECT_EQ(*again, *parsed);
    }
}

TEST(CatalogModel, OrderKeysAndLookups) {
    auto parsed = Catalog::parse(with_header("foo-bar\tserif\t-\t-\t-\t-\t-\t2\t-\n"
                                             "Foo Bar\tserif\t-\t-\t-\t-\t-\t1\t-\n"
                                             "FOO BAR\tserif\t-\t-\t-\t-\t-\t3\t-\n"
                                             "Zeta\tserif\t-\t-\t-\t-\t-\t4\t-\n"
                                             "alpha\tserif\t-\t-\t-\t-\t-\t5\t-\n"));
    ASSERT_TRUE(parsed.has_value());
    const auto& families = parsed->families();
    // "foo bar" sorts before "foo-bar"; of the two equal lower-cased names the first in the file stays.
    ASSERT_EQ(families.size(), 3u);
    EXPECT_EQ(families[0].name, "alpha");
    EXPECT_EQ(families[1].name, "Foo Bar");
    EXPECT_EQ(families[2].name, "Zeta");
    for (const char* name : {"foo-bar", "FOO_BAR", "Foo Bar", "foobar"}) {
        SCOPED_TRACE(name);
        const Family* found = parsed->get(name);
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->name, "Foo Bar");
    }
    EXPECT_EQ(parsed->get("Foo Baz"), nullptr);
    EXPECT_EQ(parsed->get("--"), nullptr);
}

TEST(CatalogModel, SameKeysThatAreNotAdjacentBothStay) {
    // "a-b" and "ab" share the key "ab", but "a-c" sorts between them.
    Catalog catalog({Family{.name = "ab"}, Family{.name = "a-c"}, Family{.name = "a-b"}}, "d");
    ASSERT_EQ(catalog.families().size(), 3u);
    EXPECT_EQ(catalog.get("ab")->name, "ab");  // the later position wins the index
}

TEST(CatalogNames, Keys) {
    struct Case {
        std::string_view name;
        std::string_view key;
    };
    constexpr Case cases[] = {
        {"Open Sans", "opensans"},  {"open-sans", "opensans"}, {"OPEN_SANS", "opensans"},
        {"Baloo 2", "baloo2"},      {"!?- ", ""},              {"\xC3\x9C" "ber Fett", "\xC3\xBC" "berfett"},
        {"\xC4\xB0stanbul", "i\xCC\x87stanbul"},  // U+0130 lower-cases to two characters
        {"Noto \xD9\xA3", "noto\xD9\xA3"},        // an Arabic-Indic digit is numeric
        {"bad\xFF" "byte", "badbyte"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(key(c.name), c.key);
    }
}

TEST(CatalogNames, WeightAndVariantNames) {
    struct Case {
        std::uint16_t weight;
        std::string_view name;
    };
    constexpr Case cases[] = {
        {0, "Hairline"},  {1, "Hairline"},  {50, "Hairline"},  {51, "Thin"},      {150, "Thin"},
        {450, "Regular"}, {451, "Medium"},  {600, "Semi Bold"}, {949, "Black"},    {950, "Extra Black"},
        {1000, "Extra Black"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.weight);
        EXPECT_EQ(weight_name(c.weight), c.name);
    }
    EXPECT_EQ((Variant{true, 400}).name(), "Italic");
    EXPECT_EQ((Variant{true, 700}).name(), "Bold Italic");
    EXPECT_EQ((Variant{true, 950}).name(), "Extra Black Italic");
    EXPECT_EQ((Variant{false, 600}).name(), "Semi Bold");
    EXPECT_LT((Variant{false, 900}), (Variant{true, 100}));
    EXPECT_LT((Variant{false, 100}), (Variant{false, 200}));
}

TEST(CatalogNames, Categories) {
    struct Case {
        std::string_view text;
        std::optional<Category> category;
    };
    const Case cases[] = {
        {"sans-serif", Category::SansSerif}, {"Sans Serif", Category::SansSerif}, {"SANS_SERIF", Category::SansSerif},
        {"sans", Category::SansSerif},       {"serif", Category::Serif},          {"Display", Category::Display},
        {"hand-writing", Category::Handwriting}, {"Mono", Category::Monospace},   {"monospace", Category::Monospace},
        {"script", std::nullopt},            {"", std::nullopt},                  {"sans serif 2", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse_category(c.text), c.category);
    }
    for (const auto category : {Category::SansSerif, Category::Serif, Category::Display, Category::Handwriting,
                                Category::Monospace}) {
        EXPECT_EQ(parse_category(category_word(category)), category);
    }
}

TEST(CatalogGzip, EncodesOneMemberAndDecodesIt) {
    auto parsed = Catalog::parse(with_header("# generated 2026-03-04 from x\nA\tserif\t400\t-\t-\tlatin\tofl/a\t1\t-\n"));
    ASSERT_TRUE(parsed.has_value());
    const auto bytes = parsed->encode();
    ASSERT_GE(bytes.size(), 18u);
    const std::vector<std::uint8_t> header_bytes(bytes.begin(), bytes.begin() + 10);
    EXPECT_EQ(header_bytes, (std::vector<std::uint8_t>{0x1f, 0x8b, 0x08, 0x00, 0, 0, 0, 0, 0x02, 0xff}));
    auto decoded = Catalog::decode(bytes);
    ASSERT_TRUE(decoded.has_value()) << decoded.error();
    EXPECT_EQ(*decoded, *parsed);
}

TEST(CatalogGzip, RefusesBrokenBytes) {
    auto parsed = Catalog::parse(with_header("A\tserif\t400\t-\t-\tlatin\tofl/a\t1\t-\n"));
    ASSERT_TRUE(parsed.has_value());
    const auto good = parsed->encode();

    auto corrupt_crc = good;
    corrupt_crc[corrupt_crc.size() - 6] ^= 0xFF;
    auto corrupt_stream = good;
    corrupt_stream[12] ^= 0xFF;
    const std::vector<std::uint8_t> truncated(good.begin(), good.end() - 5);
    const std::vector<std::uint8_t> not_gzip{'#', ' ', 'v'};
    const std::string latin1 = "# vorlin-fonts catalog 1\nCaf\xE9\tserif\t-\t-\t-\t-\t-\t1\t-\n";
    const auto not_utf8 = detail::gzip(bytes_of(latin1));

    const std::vector<const std::vector<std::uint8_t>*> broken{&corrupt_crc, &corrupt_stream, &truncated, &not_gzip,
                                                              &not_utf8};
    for (const auto* bytes : broken) {
        auto decoded = Catalog::decode(*bytes);
        ASSERT_FALSE(decoded.has_value());
        EXPECT_TRUE(decoded.error().starts_with("the font catalog is not gzip text: ")) << decoded.error();
        EXPECT_GT(decoded.error().size(), std::string_view("the font catalog is not gzip text: ").size());
    }
    // Well-formed gzip of a text that is not a catalog fails as the text does.
    auto wrong_text = Catalog::decode(detail::gzip(bytes_of("hello\n")));
    ASSERT_FALSE(wrong_text.has_value());
    EXPECT_EQ(wrong_text.error(), "the font catalog must start with \"# vorlin-fonts catalog 1\"");
}

TEST(BuiltinCatalog, DecodesAndWritesBackByteForByte) {
    auto inflated = detail::gunzip(builtin_bytes(), 64 << 20);
    ASSERT_TRUE(inflated.has_value());
    const std::string text(inflated->begin(), inflated->end());
    auto catalog = Catalog::decode(builtin_bytes());
    ASSERT_TRUE(catalog.has_value()) << catalog.error();
    EXPECT_EQ(catalog->to_text(), text);
    EXPECT_EQ(catalog->generated(), "2026-01-15");
    EXPECT_GT(catalog->families().size(), 1800u);

    const Family* open_sans = catalog->get("open-sans");
    ASSERT_NE(open_sans, nullptr);
    EXPECT_EQ(open_sans->name, "Open Sans");
    EXPECT_EQ(open_sans->category, Category::SansSerif);
    ASSERT_TRUE(open_sans->repository.has_value());
    EXPECT_EQ(open_sans->repository->folder, "opensans");
    EXPECT_FALSE(open_sans->variants.empty());
}

TEST(BuiltinCatalog, EmbeddedBytesAreTheCommittedTable) {
    const char* source = std::getenv("ORREL_SOURCE_DIR");
    if (source == nullptr) GTEST_SKIP() << "ORREL_SOURCE_DIR is not set";
    const std::string file = testing::read_text(std::filesystem::path(source) / "src/vorlin_fonts/data/catalog.tsv.gz");
    const auto embedded = builtin_bytes();
    EXPECT_EQ(file, std::string(reinterpret_cast<const char*>(embedded.data()), embedded.size()));
}

TEST(SharedCatalog, ChoosesACachedCatalogOnlyWhenItsDateIsLater) {
    auto builtin = std::make_shared<const Catalog>(std::vector<Family>{Family{.name = "Built"}}, "2026-01-15");
    const auto cached = [](std::string date) {
        return std::optional<Catalog>(Catalog({Family{.name = "Cached"}}, std::move(date)));
    };
    struct Case {
        const char* name;
        std::optional<Catalog> cached;
        bool taken;
    };
    const Case cases[] = {
        {"none", std::nullopt, false},
        {"same date", cached("2026-01-15"), false},
        {"earlier", cached("2025-12-31"), false},
        {"empty date", cached(""), false},
        {"a word that sorts high", cached("from"), false},
        {"not a date", cached("2026-1-16"), false},
        {"later", cached("2026-01-16"), true},
        {"five-digit year", cached("12026-01-01"), false},  // sorts lower as text
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto chosen = choose(builtin, c.cached);
        EXPECT_EQ(chosen->families().front().name, c.taken ? "Cached" : "Built");
    }
}

TEST(SharedCatalog, TakesTheRefreshedFileOnceAndKeepsIt) {
    TempDir dir;
    testing::ScopedEnv cache("VORLIN_CACHE_DIR", dir.path().string());
    std::filesystem::create_directories(dir / "fonts");
    const Catalog newer({Family{.name = "Only In The Refresh", .popularity = 1}}, "2099-01-01");
    const auto bytes = newer.encode();
    testing::write_text(dir / "fonts" / "catalog.tsv.gz",
                        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));

    const auto first = shared();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->generated(), "2099-01-01");
    EXPECT_NE(first->get("only in the refresh"), nullptr);
    // A later change of the file takes effect only at the next start.
    std::filesystem::remove(dir / "fonts" / "catalog.tsv.gz");
    EXPECT_EQ(shared().get(), first.get());
}

}  // namespace
}  // namespace vorlin_fonts::catalog
