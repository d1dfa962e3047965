// The key-name table and which chords type text.
#include "vorlin_input/keyboard.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

using namespace vorlin_input::keyboard;

TEST(NumericChord, KeepsTheFixedCodesAndModifierBits) {
    struct Case { const char* name; std::uint32_t want; };
    const Case cases[] = {
        {"NONE", 0}, {"BACKSPACE", 1}, {"TAB", 2}, {"ENTER", 3}, {"A", 0x1F}, {"B", 0x20}, {"Z", 0x38},
        {"F1", 0x4C}, {"F6", 0x51}, {"F12", 0x57},
        {"ALT", 0x100}, {"META", 0x200}, {"SHIFT", 0x400}, {"CONTROL", 0x800}, {"RIGHTALT", 0x1000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(NumericChord::code(c.name), c.want);
    }
    EXPECT_EQ(NumericChord::ALT, 0x100u);
    EXPECT_EQ(NumericChord::META, 0x200u);
    EXPECT_EQ(NumericChord::SHIFT, 0x400u);
    EXPECT_EQ(NumericChord::CONTROL, 0x800u);
    EXPECT_EQ(NumericChord::RIGHTALT, 0x1000u);

    const NumericChord chord{NumericChord::code("Z") | NumericChord::META | NumericChord::SHIFT};
    EXPECT_EQ(chord.key(), 0x38u);
    EXPECT_EQ(chord.modifiers(), NumericChord::META | NumericChord::SHIFT);
}

TEST(NumericChord, TableHas145DistinctNamesAndCodes) {
    const auto names = key_names();
    ASSERT_EQ(names.size(), 145u);
    std::set<std::string_view> seen_names;
    std::set<std::uint32_t> seen_codes;
    for (const auto& k : names) {
        SCOPED_TRACE(std::string(k.name));
        EXPECT_TRUE(seen_names.insert(k.name).second);
        EXPECT_TRUE(seen_codes.insert(k.code).second);
        EXPECT_EQ(NumericChord::upper_key_name(k.name), k.name) << "names are upper case";
        EXPECT_EQ(NumericChord::code(k.name), k.code);
        // Key codes stay below the modifier bits; only the modifier names are bits.
        const bool modifier = (k.code & NumericChord::modifier_bits) != 0;
        EXPECT_TRUE(modifier ? (k.code & (k.code - 1)) == 0 : k.code <= NumericChord::key_bits);
    }
}

TEST(NumericChord, EveryKeyOfTheShortcutCatalogueHasACode) {
    const char* keys[] = {
        "Backspace", "Delete", "Enter", "Escape", "Tab", "Space", "Home", "End", "Page Up", "Page Down",
        "Up", "Down", "Left", "Right", "F6", "Num 0", "Num 1", "Num 2", "Num 3", "Num 4", "Num 5", "Num 6",
        "Num 7", "Num 8", "Num 9", "Num +", "Num -",
        "0", "1", "9", "=", ";", "^", "+", "-", "/", ",", ":", "]", "[", "}", "~", "$", "?", "\\", "'", "`", ".",
        "Ä", "Å", "Æ", "Ø", "Ç", "À", "º", "ẞ", "₩", "m", "Z",
    };
    std::set<std::uint32_t> codes;
    for (const char* k : keys) {
        SCOPED_TRACE(k);
        const std::uint32_t code = NumericChord::code_of_key(k);
        EXPECT_NE(code, 0u);
        EXPECT_LE(code, NumericChord::key_bits);
        codes.insert(code);
    }
    EXPECT_EQ(codes.size(), std::size(keys)) << "different keys share a code";
    EXPECT_EQ(NumericChord::code_of_key("m"), NumericChord::code("M"));
}

TEST(NumericChord, UpperCasesKeyNamesAndGivesUnknownNamesZero) {
    struct Case { const char* name; const char* upper; std::uint32_t code; };
    const Case cases[] = {
        {"page up", "PAGE UP", 0x0A},
        {"num +", "NUM +", 0x44},
        {"ä", "Ä", 0x78},
        {"ø", "Ø", 0x7B},
        {"ß", "ẞ", 0x7F},
        {"ç", "Ç", 0x7C},
        {"₩", "₩", 0x80},
        {"÷", "÷", 0},
        {"€", "€", 0},
        {"", "", 0},
        {"PAGEUP", "PAGEUP", 0},
        {"\xff", "\xff", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(NumericChord::upper_key_name(c.name), c.upper);
        EXPECT_EQ(NumericChord::code_of_key(c.name), c.code);
    }
    EXPECT_EQ(NumericChord::code("a"), 0u) << "the exact lookup wants upper case";
}

TEST(BlocksTextInput, FollowsKeysModifiersAndPlatform) {
    constexpr auto ALT = NumericChord::ALT;
    constexpr auto META = NumericChord::META;
    constexpr auto SHIFT = NumericChord::SHIFT;
    constexpr auto CONTROL = NumericChord::CONTROL;
    constexpr auto RIGHTALT = NumericChord::RIGHTALT;
    const auto key = [](const char* name) { return NumericChord::code(name); };
    struct Case { const char* name; std::uint32_t chord; bool mac; bool win; bool chromeos; bool other; };
    const Case cases[] = {
        {"a letter", key("A"), true, true, true, true},
        {"shift with a letter", key("A") | SHIFT, true, true, true, true},
        {"a digit", key("7"), true, true, true, true},
        {"space", key("SPACE"), true, true, true, true},
        {"a mark", key("="), true, true, true, true},
        {"a national letter", key("Ä"), true, true, true, true},
        {"a numeric-pad digit", key("NUM 5"), true, true, true, true},
        {"META never", key("A") | META, false, false, false, false},
        {"META with ALT never", key("A") | META | ALT, false, false, false, false},
        {"F-keys never", key("F6"), false, false, false, false},
        {"F12 with shift never", key("F12") | SHIFT, false, false, false, false},
        {"navigation never", key("PAGE UP"), false, false, false, false},
        {"arrows never", key("LEFT") | SHIFT, false, false, false, false},
        {"editing never", key("BACKSPACE"), false, false, false, false},
        {"enter never", key("ENTER"), false, false, false, false},
        {"escape never", key("ESCAPE"), false, false, false, false},
        {"delete never", key("DELETE"), false, false, false, false},
        {"lock never", key("CAPS LOCK"), false, false, false, false},
        {"numeric-pad enter never", key("NUM ENTER"), false, false, false, false},
        {"a modifier alone never", key("ALT"), false, false, false, false},
        {"no key never", 0, false, false, false, false},
        {"ALT on mac", key("A") | ALT, true, false, false, false},
        {"shift and ALT on mac", key("A") | ALT | SHIFT, true, false, false, false},
        {"RIGHTALT elsewhere", key("E") | RIGHTALT, false, true, true, true},
        {"CONTROL and ALT on win", key("E") | CONTROL | ALT, false, true, false, false},
        {"CONTROL alone never", key("E") | CONTROL, false, false, false, false},
        {"CONTROL and RIGHTALT never", key("E") | CONTROL | RIGHTALT, false, false, false, false},
        {"ALT and RIGHTALT never", key("E") | ALT | RIGHTALT, false, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(blocks_text_input(NumericChord{c.chord}, Platform::Mac), c.mac);
        EXPECT_EQ(blocks_text_input(NumericChord{c.chord}, Platform::Win), c.win);
        EXPECT_EQ(blocks_text_input(NumericChord{c.chord}, Platform::ChromeOs), c.chromeos);
        EXPECT_EQ(blocks_text_input(NumericChord{c.chord}, Platform::Other), c.other);
    }
}

TEST(Platform, NamesAreTheConditionFacts) {
    EXPECT_EQ(platform_name(Platform::Mac), "mac");
    EXPECT_EQ(platform_name(Platform::Win), "win");
    EXPECT_EQ(platform_name(Platform::ChromeOs), "chromeos");
    EXPECT_EQ(platform_name(Platform::Other), "other");
}

}  // namespace
