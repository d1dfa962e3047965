#include "vorlin_fonts/search.hpp"

#include <gtest/gtest.h>

namespace vorlin_fonts::search {
namespace {

using catalog::Catalog;
using catalog::Category;
using catalog::Family;

Family family(std::string name, std::uint32_t popularity, Category category = Category::SansSerif) {
    Family f;
    f.name = std::move(name);
    f.popularity = popularity;
    f.category = category;
    return f;
}

TEST(SearchRank, Classes) {
    struct Case {
        const char* query;
        const char* name;
        std::optional<int> expected;
    };
    const Case cases[] = {
        {"", "Open Sans", 0},
        {"--", "Open Sans", 0},
        {"", "", 0},
        {"--", "", 0},
        {"Open Sans", "Open Sans", 0},
        {"opensans", "Open Sans", 0},
        {"OPEN-SANS", "Open Sans", 0},
        {"OpenSans", "Open Sans", 0},
        {"open", "Open Sans", 1},
        {"sans", "Open Sans", 2},
        {"sa", "Open Sans", 2},
        {"pens", "Open Sans", 3},
        {"ans", "Open Sans", 3},
        {"osn", "Open Sans", 4},
        {"sno", "Open Sans", std::nullopt},
        {"xyz", "Open Sans", std::nullopt},
        {"plexmono", "IBM Plex Mono", 2},
        {"mono", "IBM Plex Mono", 2},
        {"jp", "Noto Sans JP", 2},
        {"sans", "OpenSans", 3},  // one word: no later word to start from
        {"\u00DCn\u00EFcode", "\u00DCN\u00CFCODE Sans", 1},
        {"\u00FC", "x\u00DC", 3},
        {"ab", "", std::nullopt},
        {"Open Sans Extra", "Open Sans", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.query) + " / " + c.name);
        const auto got = rank(c.query, c.name);
        if (c.expected) {
            ASSERT_TRUE(got.has_value());
            EXPECT_EQ(*got, *c.expected);
        } else {
            EXPECT_FALSE(got.has_value());
        }
    }
}

TEST(SearchSearch, OrdersByClassPopularityAndName) {
    const Catalog catalog({family("Roboto Slab", 5), family("Roboto", 1), family("Robotic", 2),
                           family("Noto Sans", 3), family("Bbb Rob", 9), family("Aaa Rob", 9),
                           family("Rob", 40)},
                          "2026-01-01");
    std::vector<std::string> names;
    for (const Family* f : search(catalog, "rob")) names.push_back(f->name);
    // Class 0: Rob; class 1 by popularity: Roboto, Robotic, Roboto Slab; class 2 at equal popularity
    // by bytes: Aaa Rob, Bbb Rob.
    EXPECT_EQ(names, (std::vector<std::string>{"Rob", "Roboto", "Robotic", "Roboto Slab", "Aaa Rob", "Bbb Rob"}));

    EXPECT_TRUE(search(catalog, "zzz").empty());
    EXPECT_TRUE(search(Catalog(), "").empty());

    names.clear();
    for (const Family* f : search(catalog, " - ")) names.push_back(f->name);
    EXPECT_EQ(names, (std::vector<std::string>{"Roboto", "Robotic", "Noto Sans", "Roboto Slab", "Aaa Rob", "Bbb Rob", "Rob"}));
}

std::vector<std::string> describe(const std::vector<PickerRow>& rows) {
    std::vector<std::string> out;
    for (const PickerRow& row : rows) {
        if (const auto* header = std::get_if<Header>(&row)) {
            out.push_back("# " + std::string(header->title));
            continue;
        }
        const Font& font = std::get<Font>(row);
        const char* source = font.source == PickerSource::Installed ? "installed"
                             : font.source == PickerSource::Offered ? "offered"
                                                                    : "unavailable";
        std::string line = font.name + " (" + source;
        if (font.category) line += ", " + std::string(catalog::category_word(*font.category));
        out.push_back(line + ")");
    }
    return out;
}

TEST(SearchPicker, SectionsAndSources) {
    const Catalog catalog({family("Open Sans", 1), family("Lora", 3, Category::Serif), family("Inter", 2),
                           family("Zilla Slab", 4, Category::Serif)},
                          "2026-01-01");
    const std::vector<std::string> document = {"Lora", "My House Font"};
    const std::vector<std::string> recent = {"lora", "Inter", "Arial"};
    const std::vector<std::string> installed = {"Arial", "inter", "DejaVu Sans"};

    const auto all = describe(picker_rows({"", document, recent, installed, catalog}));
    EXPECT_EQ(all, (std::vector<std::string>{
                       "# In this document",
                       "Lora (offered, serif)",
                       "My House Font (unavailable)",
                       "# Recent",
                       "Inter (installed, sans-serif)",  // the recent list's own writing
                       "Arial (installed)",
                       "# All fonts",
                       "DejaVu Sans (installed)",
                       "Open Sans (offered, sans-serif)",
                       "Zilla Slab (offered, serif)",
                   }));

    // With a query: document and recent keep their order within a class, all fonts go by class then
    // popularity; sections without a match have no header.
    const Catalog more({family("Sans Serif Two", 7), family("Open Sans", 1), family("Sansita", 9),
                        family("PT Sans", 3)},
                       "2026-01-01");
    const std::vector<std::string> none;
    const std::vector<std::string> doc2 = {"PT Sans", "Sansita", "Lora"};
    EXPECT_EQ(describe(picker_rows({"sans", doc2, none, none, more})),
              (std::vector<std::string>{"# In this document", "Sansita (offered, sans-serif)",
                                        "PT Sans (offered, sans-serif)", "# All fonts",
                                        "Sans Serif Two (offered, sans-serif)", "Open Sans (offered, sans-serif)"}));
    EXPECT_TRUE(picker_rows({"qqq", doc2, none, none, more}).empty());
}

TEST(SearchPicker, InstalledCatalogFamilyListedOnceAsInstalled) {
    const Catalog catalog({family("Roboto Mono", 2, Category::Monospace), family("Roboto", 1)}, "2026-01-01");
    const std::vector<std::string> installed = {"ROBOTO MONO"};
    const std::vector<std::string> none;
    EXPECT_EQ(describe(picker_rows({"", none, none, installed, catalog})),
              (std::vector<std::string>{"# All fonts", "Roboto (offered, sans-serif)", "ROBOTO MONO (installed, monospace)"}));
    // Two entries of one key in one list both stay in that section.
    const std::vector<std::string> doc = {"Roboto", "roboto"};
    EXPECT_EQ(describe(picker_rows({"", doc, none, installed, catalog})),
              (std::vector<std::string>{"# In this document", "Roboto (offered, sans-serif)",
                                        "Roboto (offered, sans-serif)", "# All fonts",
                                        "ROBOTO MONO (installed, monospace)"}));
}

}  // namespace
}  // namespace vorlin_fonts::search
