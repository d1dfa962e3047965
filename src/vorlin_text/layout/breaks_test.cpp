// Break arrays of a paragraph: hard hyphens, East Asian text and addresses, and hyphenation points
// from soft hyphens and the language's patterns, with the word cache that serves them.
#include "vorlin_text/layout/breaks.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "vorlin_foundation/utf8.hpp"
#include "vorlin_text/layout/hyphenation.hpp"
#include "vorlin_text/layout/test_shaper.hpp"

namespace vorlin_text::layout {
namespace {

namespace utf8 = vorlin_foundation::utf8;
using testing::TestShaper;
using value::TextValue;

// A text shaped into one paragraph by the layout's own step, with the runs it was shaped with.
struct Shaped {
    TextValue text;
    std::vector<StyleSpan> runs;
    Paragraph paragraph;
};

Shaped shaped(const TestShaper& shaper, std::string content) {
    style::TextStyle style;
    style.family = "Test";
    style.size = 10.0;
    auto text = TextValue::create(std::move(content), style, {});
    EXPECT_TRUE(text);
    Shaped out{*text, text->runs(), {}};
    FirstShaping first;
    PieceContext context{shaper, out.text, out.runs, std::nullopt, first};
    auto paragraph = shape_piece(context, 0, out.text.content.size(), false);
    EXPECT_TRUE(paragraph);
    out.paragraph = std::move(*paragraph);
    return out;
}

// The cluster indices whose entry is set.
std::vector<std::size_t> set_entries(const std::vector<bool>& array) {
    std::vector<std::size_t> out;
    for (std::size_t k = 0; k < array.size(); ++k) {
        if (array[k]) out.push_back(k);
    }
    return out;
}

std::vector<std::size_t> set_entries(const HyphenationPoints& points) {
    std::vector<std::size_t> out;
    for (std::size_t k = 0; k < points.size(); ++k) {
        if (points[k]) out.push_back(k);
    }
    return out;
}

TEST(BreakArrays, HardHyphensAndInnerWordBreaks) {
    struct Case {
        const char* text;
        std::vector<std::size_t> hard;
        std::vector<std::size_t> inner;
    };
    const Case cases[] = {
        {"well-known", {4}, {}},
        {"-5", {}, {}},
        {"a- b", {}, {}},
        {"a--b", {2}, {}},
        {"a\u2010b", {1}, {}},
        {"x - y", {}, {}},
        {"re-", {}, {}},
        {"ab://cd/ef?g=h", {}, {4, 7, 10, 12}},
        {"/a://b", {}, {4}},
        {"a/b", {}, {}},
        {"\u65E5\u672C\u8A9E", {}, {0, 1}},
        {"\u3010\u6CE8\u610F\u3011", {}, {1}},
        {"\u65E5\u3002\u300C\u672C", {}, {1}},
        {"\u65E5 \u672C", {}, {}},
        {"x", {}, {}},
    };
    TestShaper shaper;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Shaped s = shaped(shaper, c.text);
        EXPECT_EQ(set_entries(hard_hyphen_breaks(s.paragraph.clusters)), c.hard);
        EXPECT_EQ(set_entries(inner_word_breaks(s.paragraph.clusters)), c.inner);
    }
}

TEST(BreakArrays, HyphenationPoints) {
    struct Case {
        const char* name;
        const char* text;
        bool hyphenate;
        std::optional<std::string> language;
        std::vector<std::size_t> points;  // clusters after which a hyphen may go
    };
    const Case cases[] = {
        {"english word", "table", true, std::nullopt, {1}},
        {"four characters are too few for English", "four", true, std::nullopt, {}},
        {"quotes stay outside the core", "\u201Ctable\u201D", true, std::nullopt, {2}},
        {"a hyphen in the core stops automatic points", "e-mail", true, std::nullopt, {}},
        {"a digit in the core stops automatic points", "ta3ble", true, std::nullopt, {}},
        {"soft hyphen only", "co\u00ADoperate", false, std::nullopt, {2}},
        {"soft hyphen replaces the patterns", "co\u00ADoperate", true, std::nullopt, {2}},
        {"soft hyphen with a digit", "co\u00ADop3rate", true, std::nullopt, {}},
        {"hyphenation off", "table", false, std::nullopt, {}},
        {"pt-BR is Portuguese", "cidade", true, "pt-BR", {1}},
        {"zh has no set", "table", true, "zh", {}},
        {"three-letter code", "table", true, "eng", {}},
        {"empty tag", "table", true, "", {}},
        {"code without a dictionary", "kirjasto", true, "fi", {}},
        {"code without a dictionary keeps soft hyphens", "kir\u00ADjasto", true, "fi", {3}},
        {"upper-case letters are hyphenated as lower-case", "TABLE", true, std::nullopt, {1}},
        {"two words", "table table", true, std::nullopt, {1, 7}},
    };
    TestShaper shaper;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        style::TextFlow flow;
        flow.hyphenate = c.hyphenate;
        flow.language = c.language;
        const Shaped s = shaped(shaper, c.text);
        HyphenCache cache;
        const HyphenationPoints points =
            hyphenation_points(shaper, s.text.content, s.paragraph.clusters, s.runs, flow, cache);
        ASSERT_EQ(points.size(), s.paragraph.clusters.size());
        EXPECT_EQ(set_entries(points), c.points);
        for (const auto& p : points) {
            if (p) {
                EXPECT_EQ(*p, 5.0);  // the "-" of the test shaper at size 10
            }
        }
    }
}

TEST(BreakArrays, PointsInsideAClusterAreDropped) {
    // "a" and its combining acute are one cluster: a pattern point between them cannot be used.
    TestShaper shaper;
    const Shaped s = shaped(shaper, "ta\u0301ble");
    const auto* en = hyphenation::pattern_set(std::nullopt);
    ASSERT_NE(en, nullptr);
    HyphenCache cache;
    const HyphenationPoints points =
        hyphenation_points(shaper, s.text.content, s.paragraph.clusters, s.runs, {}, cache);
    const auto raw = hyphenation::word_points(*en, s.text.content);
    for (std::size_t k = 0; k < s.paragraph.clusters.size(); ++k) {
        const std::size_t end = s.paragraph.clusters[k].text.end;
        const bool pattern_point = std::find(raw->begin(), raw->end(), end) != raw->end();
        EXPECT_EQ(points[k].has_value(), pattern_point) << k;
    }
    for (const auto p : *raw) {
        const bool at_cluster_end = std::any_of(s.paragraph.clusters.begin(), s.paragraph.clusters.end(),
                                                [&](const Cluster& c) { return c.text.end == p; });
        if (!at_cluster_end) {
            EXPECT_EQ(p, 2u);  // after "t" and "a" but before the mark
        }
    }
}

TEST(BreakArrays, AHyphenThatCannotBeShapedGivesNoPoint) {
    TestShaper shaper;
    const Shaped s = shaped(shaper, "table co\u00ADoperate");
    shaper.failing_text = "-";
    HyphenCache cache;
    const HyphenationPoints points = hyphenation_points(shaper, s.text.content, s.paragraph.clusters, s.runs, {}, cache);
    EXPECT_TRUE(set_entries(points).empty());
    EXPECT_TRUE(cache.empty());
}

TEST(BreakArrays, OneHyphenShapedPerRun) {
    TestShaper shaper;
    const Shaped s = shaped(shaper, "table table co\u00ADoperate");
    HyphenCache cache;
    (void)hyphenation_points(shaper, s.text.content, s.paragraph.clusters, s.runs, {}, cache);
    std::size_t hyphen_requests = 0;
    for (const auto& r : shaper.requests()) hyphen_requests += r.text == "-" ? 1 : 0;
    EXPECT_EQ(hyphen_requests, 1u);
    EXPECT_EQ(cache.size(), 1u);
}

// Points for a word list, word by word as a paragraph of one-character clusters would get them.
std::vector<std::vector<std::size_t>> points_of_words(const std::vector<std::string>& words) {
    TestShaper shaper;
    const std::vector<StyleSpan> runs = {StyleSpan{{0, 1}, runs::RunStyle{}}};
    HyphenCache cache;
    std::vector<std::vector<std::size_t>> out;
    out.reserve(words.size());
    std::vector<Cluster> clusters;
    for (const std::string& word : words) {
        clusters.clear();
        for (std::size_t at = 0; at < word.size();) {
            Cluster c;
            c.text.start = at;
            c.first_char = utf8::next_or_replacement(word, at, utf8::Replacement::each_byte);
            c.text.end = at;
            c.hyphen = c.first_char == U'-';
            clusters.push_back(c);
        }
        const HyphenationPoints points = hyphenation_points(shaper, word, clusters, runs, {}, cache);
        std::vector<std::size_t> offsets;
        for (std::size_t k = 0; k < points.size(); ++k) {
            if (points[k]) offsets.push_back(clusters[k].text.end);
        }
        out.push_back(std::move(offsets));
    }
    return out;
}

TEST(Hyphenation, EveryWordOfTheEnglishListHyphenatesInsideItsCore) {
    std::ifstream list("/usr/share/dict/american-english");
    if (!list) GTEST_SKIP() << "the wamerican word list is not installed";
    std::vector<std::string> words;
    for (std::string line; std::getline(list, line);) {
        if (!line.empty()) words.push_back(line);
    }
    ASSERT_GT(words.size(), hyphenation::word_cache_capacity);
    // A thread of its own starts with an empty cache; going through the list twice empties it on the way.
    std::vector<std::vector<std::size_t>> first;
    std::vector<std::vector<std::size_t>> second;
    std::size_t cached_after_first = 0;
    std::thread([&] {
        first = points_of_words(words);
        cached_after_first = hyphenation::word_cache_size();
        second = points_of_words(words);
    }).join();
    EXPECT_LT(cached_after_first, words.size());
    EXPECT_LE(cached_after_first, hyphenation::word_cache_capacity);
    std::size_t hyphenated = 0;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        SCOPED_TRACE(word);
        // The core: from the first letter to the last.
        std::size_t core_start = std::string::npos;
        std::size_t core_end = 0;
        for (std::size_t at = 0; at < word.size();) {
            const std::size_t start = at;
            const char32_t c = utf8::next_or_replacement(word, at, utf8::Replacement::each_byte);
            if (hyphenation::is_letter(c)) {
                if (core_start == std::string::npos) core_start = start;
                core_end = at;
            }
        }
        for (const std::size_t p : first[i]) {
            EXPECT_TRUE(core_start != std::string::npos && p > core_start && p < core_end);
            EXPECT_TRUE(utf8::is_boundary(word, p));
        }
        EXPECT_EQ(first[i], second[i]);
        hyphenated += first[i].empty() ? 0 : 1;
    }
    EXPECT_GT(hyphenated, words.size() / 3);
}

TEST(Hyphenation, TheWordCacheEmptiesWhenFull) {
    const auto* en = hyphenation::pattern_set(std::nullopt);
    ASSERT_NE(en, nullptr);
    std::thread([&] {
        const auto before = *hyphenation::word_points(*en, "hyphenation");
        EXPECT_EQ(hyphenation::word_cache_size(), 1u);
        for (std::size_t i = 1; i < hyphenation::word_cache_capacity; ++i) {
            (void)hyphenation::word_points(*en, "w" + std::to_string(i));
        }
        EXPECT_EQ(hyphenation::word_cache_size(), hyphenation::word_cache_capacity);
        // Asked again, a cached word does not grow the cache; a new one empties it first.
        (void)hyphenation::word_points(*en, "hyphenation");
        EXPECT_EQ(hyphenation::word_cache_size(), hyphenation::word_cache_capacity);
        (void)hyphenation::word_points(*en, "another");
        EXPECT_EQ(hyphenation::word_cache_size(), 1u);
        EXPECT_EQ(*hyphenation::word_points(*en, "hyphenation"), before);
        EXPECT_FALSE(before.empty());
    }).join();
}

TEST(Hyphenation, LanguagesAndTheirSets) {
    struct Case {
        std::optional<std::string_view> tag;
        std::optional<std::string_view> code;
    };
    const Case cases[] = {
        {std::nullopt, "en"}, {"en-GB", "en"}, {"EN", "en"}, {"pt-BR", "pt"}, {"nb", "no"}, {"nn-NO", "no"},
        {"no", "no"},         {"de-1996", "de"}, {"zh", std::nullopt}, {"eng", std::nullopt}, {"", std::nullopt},
        {"e", std::nullopt},  {"-en", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag ? std::string(*c.tag) : std::string("(none)"));
        const auto* set = hyphenation::pattern_set(c.tag);
        EXPECT_EQ(set != nullptr, c.code.has_value());
        if (set && c.code) {
            EXPECT_EQ(hyphenation::code(*set), *c.code);
        }
    }
    // Debian ships no dictionary for these: they hyphenate at soft hyphens only.
    for (const std::string_view code : {"sq", "et", "fi", "ka", "ku", "la", "sa", "tr", "tk"}) {
        const auto* set = hyphenation::pattern_set(code);
        ASSERT_NE(set, nullptr) << code;
        EXPECT_FALSE(hyphenation::has_patterns(*set)) << code;
    }
    struct Minimum {
        std::string_view code;
        std::size_t chars;
    };
    for (const Minimum m : {Minimum{"en", 5}, Minimum{"et", 5}, Minimum{"pt", 5}, Minimum{"sk", 5}, Minimum{"af", 3},
                            Minimum{"ka", 3}, Minimum{"el", 2}, Minimum{"de", 4}, Minimum{"ru", 4}}) {
        EXPECT_EQ(hyphenation::min_word_chars(*hyphenation::pattern_set(m.code)), m.chars) << m.code;
    }
}

TEST(Hyphenation, EveryInstalledDictionaryLoadsAndHyphenatesItsOwnScript) {
    // A long word per language in its own script, written in UTF-8 whatever the dictionary's encoding.
    struct Case {
        std::string_view code;
        std::string_view word;
    };
    const Case cases[] = {
        {"de", "Donaudampfschifffahrt"}, {"fr", "anticonstitutionnellement"}, {"es", "electrodoméstico"},
        {"ru", "достопримечательность"}, {"uk", "довідково-інформаційний"}, {"el", "ηλεκτρονικός"},
        {"pl", "niezwyciężony"},          {"cs", "nejneobhospodařovávatelnějšími"}, {"hu", "elkelkáposztástalaníthatatlanság"},
        {"sv", "nationalencyklopedin"},   {"it", "precipitevolissimevolmente"}, {"nl", "ontwikkelingssamenwerking"},
        {"lt", "nebeprisikiškiakopūsteliaudavome"}, {"sr", "неупоредивост"}, {"da", "speciallægepraksisplanlægning"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const auto* set = hyphenation::pattern_set(c.code);
        ASSERT_NE(set, nullptr);
        if (!hyphenation::has_patterns(*set)) {
            ADD_FAILURE() << "no dictionary for " << c.code << ": install hyphen-" << c.code;
            continue;
        }
        std::string core;
        for (std::size_t at = 0; at < c.word.size();) {
            const std::size_t start = at;
            const char32_t ch = utf8::next_or_replacement(c.word, at, utf8::Replacement::each_byte);
            if (hyphenation::is_letter(ch)) core.append(c.word.substr(start, at - start));
        }
        const auto points = hyphenation::word_points(*set, core);
        EXPECT_FALSE(points->empty());
        for (const auto p : *points) EXPECT_TRUE(utf8::is_boundary(core, p));
    }
}

}  // namespace
}  // namespace vorlin_text::layout
