#include "vorlin_scene/text_table.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <optional>

namespace vorlin_scene::text {
namespace {

using vorlin_foundation::ErrorKind;

template <class T>
std::optional<ErrorKind> error_of(const Result<T>& r) {
    if (r) return std::nullopt;
    return r.error().kind();
}

TextValue text(std::string content, double size = 12.0) {
    TextValue v;
    v.content = std::move(content);
    v.style.family = "Inter";
    v.style.size = size;
    return v;
}

std::shared_ptr<const TextValue> shared(std::string content, double size = 12.0) {
    return std::make_shared<const TextValue>(text(std::move(content), size));
}

TEST(TextTable, BuildsFromPairsWithTheNextIdPastTheLargest) {
    const TextTable fresh;
    EXPECT_EQ(fresh.next_id(), 0u);
    EXPECT_EQ(fresh.record_count(), 0u);
    ASSERT_NE(fresh.library(), nullptr);
    EXPECT_TRUE(fresh.library()->styles.empty());

    auto library = std::make_shared<const TextStyleLibrary>(TextStyleLibrary{{}, 7});
    auto table = TextTable::from_pairs({{12, shared("b")}, {0, shared("a")}}, library);
    ASSERT_TRUE(table);
    EXPECT_EQ(table->next_id(), 13u);
    EXPECT_EQ(table->record_count(), 2u);
    EXPECT_EQ(table->library(), library);
    std::vector<TextId> ids;
    for (const auto& [id, value] : *table) ids.push_back(id);
    EXPECT_EQ(ids, (std::vector<TextId>{0, 12}));
    EXPECT_EQ(table->get(0)->content, "a");
    EXPECT_EQ(table->get(1), nullptr);
    EXPECT_TRUE(table->contains(12));

    auto empty = TextTable::from_pairs({});
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->next_id(), 0u);
    ASSERT_NE(empty->library(), nullptr);

    constexpr TextId top = std::numeric_limits<TextId>::max();
    EXPECT_EQ(TextTable::from_pairs({{top, shared("x")}})->next_id(), top);
    EXPECT_EQ(error_of(TextTable::from_pairs({{3, shared("a")}, {3, shared("b")}})), ErrorKind::DuplicateId);
    EXPECT_EQ(error_of(TextTable::from_pairs({{3, nullptr}})), ErrorKind::InvalidDocument);
}

TEST(TextTable, InternReusesTheIdOfAnEqualText) {
    auto first = shared("hello");
    // Ids 8 and 5 hold equal texts: interning answers the smaller.
    auto table = *TextTable::from_pairs({{8, first}, {5, shared("hello")}, {2, shared("hello", 14)}});
    EXPECT_EQ(table.intern(text("hello")), TextId{5});
    EXPECT_EQ(table.intern(first), TextId{5});
    EXPECT_EQ(table.intern(text("hello", 14)), TextId{2});
    EXPECT_EQ(table.next_id(), 9u);

    // A text that differs only in its style is another text.
    EXPECT_EQ(table.intern(text("hello", 16)), TextId{9});
    EXPECT_EQ(table.intern(text("world")), TextId{10});
    EXPECT_EQ(table.intern(text("world")), TextId{10});
    EXPECT_EQ(table.next_id(), 11u);
    EXPECT_EQ(table.record_count(), 5u);
    EXPECT_EQ(table.get(9)->style.size, 16.0);
}

TEST(TextTable, InternAtTheEndOfTheIdRange) {
    constexpr TextId top = std::numeric_limits<TextId>::max();
    auto table = *TextTable::from_pairs({{top - 1, shared("a")}});
    EXPECT_EQ(table.intern(text("b")), top);
    EXPECT_EQ(table.next_id(), top);
    EXPECT_EQ(table.intern(text("b")), top);
    // A new text has nowhere to go; storing it would overwrite the text under the last id.
    EXPECT_EQ(error_of(table.intern(text("c"))), ErrorKind::Capacity);
    EXPECT_EQ(table.get(top)->content, "b");
    EXPECT_EQ(table.record_count(), 2u);
}

TEST(TextTable, LibraryIsSharedAndReplaceable) {
    TextTable a;
    TextTable b = a;
    EXPECT_EQ(a.library(), b.library());  // copies share the handle
    EXPECT_EQ(a, b);

    TextStyleLibrary styles;
    styles.next = 42;
    b.set_library(std::make_shared<const TextStyleLibrary>(styles));
    EXPECT_NE(a, b);
    EXPECT_EQ(b.library()->next, 42u);
    b.set_library(nullptr);
    ASSERT_NE(b.library(), nullptr);
    EXPECT_EQ(a, b);  // another empty library equals the first

    ASSERT_TRUE(a.intern(text("x")));
    EXPECT_NE(a, b);
    ASSERT_TRUE(b.intern(text("x")));
    EXPECT_EQ(a, b);
}

}  // namespace
}  // namespace vorlin_scene::text
