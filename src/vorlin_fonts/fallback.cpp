// Fallback candidates by family key and category.
#include "vorlin_fonts/fallback.hpp"

namespace vorlin_fonts::fallback {

namespace {

constexpr std::string_view arial_like[] = {"Arial", "Helvetica"};
constexpr std::string_view times_like[] = {"Times New Roman", "Times"};
constexpr std::string_view courier_like[] = {"Courier New", "Courier"};
constexpr std::string_view serif[] = {"Times New Roman", "Georgia", "Times"};
constexpr std::string_view handwriting[] = {"Bradley Hand", "Noteworthy", "Marker Felt"};
constexpr std::string_view monospace[] = {"Menlo", "Monaco", "Courier New"};

}  // namespace

std::span<const std::string_view> candidates(std::string_view family, std::optional<catalog::Category> category) {
    const std::string key = catalog::key(family);
    if (key == "arimo" || key == "liberationsans") return arial_like;
    if (key == "tinos" || key == "liberationserif") return times_like;
    if (key == "cousine" || key == "liberationmono") return courier_like;
    if (!category) return {};
    switch (*category) {
    case catalog::Category::Serif: return serif;
    case catalog::Category::Handwriting: return handwriting;
    case catalog::Category::Monospace: return monospace;
    case catalog::Category::SansSerif:
    case catalog::Category::Display: return {};
    }
    return {};
}

}  // namespace vorlin_fonts::fallback
