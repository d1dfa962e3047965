// Unicode's bidirectional conformance files read into cases, for the tests of every user of the
// bidirectional levels. Header only; tests include it, the library does not.
#pragma once

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "vorlin_foundation/utf8.hpp"
#include "vorlin_text/layout/unicode.hpp"

namespace vorlin_text::layout::bidi_test_files {

// Installed by the unicode-data package (debian-packages.txt).
inline constexpr const char* unicode_data_dir = "/usr/share/unicode/";

// One paragraph of a conformance file.
struct Case {
    std::size_t line = 0;
    // The characters as UTF-8, and the byte where each starts.
    std::string text;
    std::vector<std::size_t> starts;
    BaseDirection direction = BaseDirection::Auto;
    // The resolved paragraph level (given by BidiCharacterTest only).
    std::optional<std::uint8_t> paragraph_level;
    // Per character its level, "x" for one that rule X9 removes.
    std::vector<std::string> levels;
    // The characters that are not removed, left to right.
    std::vector<std::size_t> order;
};

namespace detail_files {

inline std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> out;
    std::string piece;
    std::istringstream in(text);
    while (std::getline(in, piece, separator)) out.push_back(piece);
    return out;
}

inline std::vector<std::string> words(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string word;
    while (in >> word) out.push_back(word);
    return out;
}

inline void encode(const std::vector<char32_t>& chars, Case& out) {
    for (const char32_t c : chars) {
        out.starts.push_back(out.text.size());
        vorlin_foundation::utf8::append(out.text, c);
    }
}

}  // namespace detail_files

// Calls `visit(const Case&)` for every case of BidiCharacterTest.txt. False when the file cannot be
// opened or a line does not have its five fields.
template <class Visit>
bool for_each_character_case(Visit visit) {
    using namespace detail_files;
    std::ifstream in(std::string(unicode_data_dir) + "BidiCharacterTest.txt");
    if (!in) return false;
    std::string line;
    std::size_t line_number = 0;
    while (std::getline(in, line)) {
        ++line_number;
        if (line.empty() || line[0] == '#') continue;
        const std::vector<std::string> fields = split(line, ';');
        if (fields.size() != 5) return false;
        Case c;
        c.line = line_number;
        std::vector<char32_t> chars;
        for (const std::string& hex : words(fields[0])) chars.push_back(static_cast<char32_t>(std::stoul(hex, nullptr, 16)));
        encode(chars, c);
        const int direction = std::stoi(fields[1]);
        c.direction = direction == 0   ? BaseDirection::LeftToRight
                      : direction == 1 ? BaseDirection::RightToLeft
                                       : BaseDirection::Auto;
        c.paragraph_level = static_cast<std::uint8_t>(std::stoi(fields[2]));
        c.levels = words(fields[3]);
        for (const std::string& index : words(fields[4])) c.order.push_back(std::stoul(index));
        visit(static_cast<const Case&>(c));
    }
    return true;
}

// Calls `visit(const Case&)` for every case of BidiTest.txt, once per paragraph direction its line
// asks for, with one character standing for each bidirectional class. False when the file cannot be
// opened or a line does not parse.
template <class Visit>
bool for_each_class_case(Visit visit) {
    using namespace detail_files;
    // ON is no bracket, as the file assumes.
    const std::map<std::string, char32_t> sample = {
        {"L", 0x61},     {"R", 0x5D0},    {"AL", 0x627},   {"EN", 0x30},    {"ES", 0x2B},    {"ET", 0x24},
        {"AN", 0x660},   {"CS", 0x2C},    {"NSM", 0x300},  {"BN", 0xAD},    {"B", 0x2029},   {"S", 0x09},
        {"WS", 0x20},    {"ON", 0x21},    {"LRE", 0x202A}, {"LRO", 0x202D}, {"RLE", 0x202B}, {"RLO", 0x202E},
        {"PDF", 0x202C}, {"LRI", 0x2066}, {"RLI", 0x2067}, {"FSI", 0x2068}, {"PDI", 0x2069},
    };
    std::ifstream in(std::string(unicode_data_dir) + "BidiTest.txt");
    if (!in) return false;
    std::string line;
    std::size_t line_number = 0;
    std::vector<std::string> levels;
    std::vector<std::size_t> order;
    while (std::getline(in, line)) {
        ++line_number;
        if (line.empty() || line[0] == '#') continue;
        if (line.rfind("@Levels:", 0) == 0) {
            levels = words(line.substr(8));
            continue;
        }
        if (line.rfind("@Reorder:", 0) == 0) {
            order.clear();
            for (const std::string& index : words(line.substr(9))) order.push_back(std::stoul(index));
            continue;
        }
        if (line[0] == '@') continue;
        const std::vector<std::string> fields = split(line, ';');
        if (fields.size() != 2) return false;
        std::vector<char32_t> chars;
        for (const std::string& name : words(fields[0])) {
            const auto found = sample.find(name);
            if (found == sample.end()) return false;
            chars.push_back(found->second);
        }
        const int bits = std::stoi(fields[1]);
        const std::pair<int, BaseDirection> directions[] = {
            {1, BaseDirection::Auto}, {2, BaseDirection::LeftToRight}, {4, BaseDirection::RightToLeft}};
        for (const auto& [bit, direction] : directions) {
            if ((bits & bit) == 0) continue;
            Case c;
            c.line = line_number;
            encode(chars, c);
            c.direction = direction;
            c.levels = levels;
            c.order = order;
            visit(static_cast<const Case&>(c));
        }
    }
    return true;
}

}  // namespace vorlin_text::layout::bidi_test_files
