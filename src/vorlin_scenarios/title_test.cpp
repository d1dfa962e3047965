// The derived title of a feature against the Unicode Character Database: for every code point but
// "_" and "-", title_of upper-cases it by its unconditional full mapping (SpecialCasing.txt, else the
// simple mapping of UnicodeData.txt, else itself).
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <unordered_map>

#include <gtest/gtest.h>

#include "vorlin_foundation/utf8.hpp"
#include "vorlin_scenarios/catalog.hpp"

namespace vorlin_scenarios::catalog {
namespace {

constexpr const char* unicode_folder = "/usr/share/unicode";

std::vector<std::string> fields(const std::string& line) {
    std::vector<std::string> out;
    std::string field;
    std::istringstream in(line.substr(0, line.find('#')));
    while (std::getline(in, field, ';')) {
        const auto begin = field.find_first_not_of(' ');
        const auto end = field.find_last_not_of(' ');
        out.push_back(begin == std::string::npos ? std::string() : field.substr(begin, end - begin + 1));
    }
    return out;
}

std::string utf8_of_hex_list(const std::string& list) {
    std::string out;
    std::istringstream in(list);
    std::string hex;
    while (in >> hex) vorlin_foundation::utf8::append(out, static_cast<char32_t>(std::stoul(hex, nullptr, 16)));
    return out;
}

TEST(TitleOf, AgreesWithTheUnicodeCaseMappings) {
    std::ifstream data(std::string(unicode_folder) + "/UnicodeData.txt");
    std::ifstream special(std::string(unicode_folder) + "/SpecialCasing.txt");
    ASSERT_TRUE(data && special) << "the Unicode Character Database (Debian's unicode-data) is not in " << unicode_folder;

    std::unordered_map<char32_t, std::string> upper;
    std::string line;
    while (std::getline(data, line)) {
        const auto f = fields(line);
        if (f.size() > 12 && !f[12].empty()) upper[static_cast<char32_t>(std::stoul(f[0], nullptr, 16))] = utf8_of_hex_list(f[12]);
    }
    std::size_t unconditional = 0;
    while (std::getline(special, line)) {
        const auto f = fields(line);
        // code; lower; title; upper; and a condition list only on conditional lines
        if (f.size() < 4 || (f.size() > 4 && !f[4].empty())) continue;
        upper[static_cast<char32_t>(std::stoul(f[0], nullptr, 16))] = utf8_of_hex_list(f[3]);
        ++unconditional;
    }
    ASSERT_GT(upper.size(), 1000u);
    ASSERT_GT(unconditional, 50u);

    std::size_t differing = 0;
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        if ((c >= 0xD800 && c <= 0xDFFF) || c == U'_' || c == U'-') continue;
        std::string text;
        vorlin_foundation::utf8::append(text, c);
        const auto mapped = upper.find(c);
        const std::string expected = mapped != upper.end() ? mapped->second : text;
        const std::string title = title_of(text, {});
        if (title != expected && ++differing <= 20) {
            ADD_FAILURE() << "U+" << std::hex << static_cast<std::uint32_t>(c) << " gives " << title << ", not " << expected;
        }
    }
    EXPECT_EQ(differing, 0u);
}

}  // namespace
}  // namespace vorlin_scenarios::catalog
