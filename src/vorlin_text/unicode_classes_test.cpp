// The character classes of word editing and hyphenation against the Unicode data files: every code
// point's White_Space, Alphabetic, bidirectional NSM and number categories as Debian's unicode-data
// package lists them.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "vorlin_foundation/utf8.hpp"
#include "vorlin_text/editing.hpp"
#include "vorlin_text/layout/hyphenation.hpp"
#include "vorlin_text/layout/unicode.hpp"

namespace vorlin_text {
namespace {

constexpr char32_t code_points = 0x110000;
const std::string folder = "/usr/share/unicode/";

std::string trim(std::string s) {
    const auto first = s.find_first_not_of(" \t");
    const auto last = s.find_last_not_of(" \t");
    return first == std::string::npos ? std::string() : s.substr(first, last - first + 1);
}

// Code points listed with `value` in a property file ("0041..005A ; Alphabetic # ..."). Lines of
// @missing defaults are comments and name no code point.
std::vector<bool> listed(const std::string& file, const std::string& value) {
    std::vector<bool> out(code_points, false);
    std::ifstream in(folder + file);
    EXPECT_TRUE(in) << file;
    for (std::string line; std::getline(in, line);) {
        line = line.substr(0, line.find('#'));
        const auto semicolon = line.find(';');
        if (semicolon == std::string::npos || trim(line.substr(semicolon + 1)) != value) continue;
        const std::string range = trim(line.substr(0, semicolon));
        const auto dots = range.find("..");
        const auto first = static_cast<char32_t>(std::stoul(range.substr(0, dots), nullptr, 16));
        const auto last = dots == std::string::npos ? first : static_cast<char32_t>(std::stoul(range.substr(dots + 2), nullptr, 16));
        for (char32_t c = first; c <= last; ++c) out[c] = true;
    }
    return out;
}

// Code points of the general categories Nd, Nl and No in UnicodeData.txt, ranges included.
std::vector<bool> numbers() {
    std::vector<bool> out(code_points, false);
    std::ifstream in(folder + "UnicodeData.txt");
    EXPECT_TRUE(in);
    char32_t range_start = 0;
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> fields;
        std::stringstream stream(line);
        for (std::string field; std::getline(stream, field, ';');) fields.push_back(field);
        if (fields.size() < 3) continue;
        const auto c = static_cast<char32_t>(std::stoul(fields[0], nullptr, 16));
        const bool number = fields[2] == "Nd" || fields[2] == "Nl" || fields[2] == "No";
        if (fields[1].ends_with(", First>")) {
            range_start = c;
            continue;
        }
        const char32_t first = fields[1].ends_with(", Last>") ? range_start : c;
        for (char32_t d = first; d <= c; ++d) out[d] = number;
    }
    return out;
}

TEST(UnicodeClasses, AgreeWithTheUnicodeDataFiles) {
    if (!std::ifstream(folder + "PropList.txt")) GTEST_SKIP() << "unicode-data is not installed";
    const std::vector<bool> white_space = listed("PropList.txt", "White_Space");
    const std::vector<bool> alphabetic = listed("DerivedCoreProperties.txt", "Alphabetic");
    const std::vector<bool> nsm = listed("extracted/DerivedBidiClass.txt", "NSM");
    const std::vector<bool> number = numbers();
    std::size_t faults = 0;
    for (char32_t c = 0; c < code_points && faults < 20; ++c) {
        const bool ascii_word = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        const bool word = ascii_word || alphabetic[c] || number[c] || c == U'\'' || c == U'_' || c == 0x2019;
        const editing::CharClass expected = white_space[c] ? editing::CharClass::WhiteSpace
                                            : word         ? editing::CharClass::Word
                                                           : editing::CharClass::Other;
        const auto check = [&](bool ok, const char* what) {
            if (ok) return;
            ++faults;
            ADD_FAILURE() << what << " differs at U+" << std::hex << static_cast<std::uint32_t>(c);
        };
        check(editing::char_class(c) == expected, "the editing class");
        check(layout::hyphenation::is_letter(c) == (alphabetic[c] || nsm[c]), "the hyphenation letter class");
        check(layout::is_white_space(c) == white_space[c], "White_Space of the layout");
        check(vorlin_foundation::utf8::is_white_space(c) == white_space[c], "White_Space of the foundation");
    }
}

}  // namespace
}  // namespace vorlin_text
