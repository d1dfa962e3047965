// Keys as numbers: the key-name table, numeric chords with their modifier bits, and whether a
// chord would type text.
//
// The table names 145 keys in upper case. Codes fixed by stored chords: NONE 0, BACKSPACE 1,
// TAB 2, ENTER 3, A..Z 0x1F..0x38, F1..F12 0x4C..0x57. The rest are grouped around them:
//   0x04..0x0F  ESCAPE, SPACE, INSERT, DELETE, HOME, END, PAGE UP, PAGE DOWN, LEFT, UP, RIGHT, DOWN
//   0x10..0x12  CAPS LOCK, NUM LOCK, SCROLL LOCK
//   0x15..0x1E  the digits "0".."9", just below the letters
//   0x39..0x48  the numeric pad: NUM 0..NUM 9, NUM *, NUM +, NUM -, NUM ., NUM /, NUM ENTER
//   0x58..0x77  the 32 printable ASCII marks, in ASCII order ("!" to "~")
//   0x78..0x90  letters and marks of national layouts ("Ä", "Å", "Æ", "Ø", "Ç", "À", "º", "ẞ",
//               "₩", "Ö", "Ü", "Ñ", "É", "È", "Ì", "Ò", "Ù", "´", "¨", "°", "§", "£", "¡", "¿", "²")
//   ALT, META, SHIFT, CONTROL, RIGHTALT: their own modifier bits, so that a modifier key pressed
//   alone is its bit.
// Codes 0x13, 0x14 and 0x49..0x4B are unused, keeping the groups apart.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace vorlin_input::keyboard {

// A key code in the low byte with modifier bits above it.
struct NumericChord {
    static constexpr std::uint32_t ALT = 0x100;
    static constexpr std::uint32_t META = 0x200;
    static constexpr std::uint32_t SHIFT = 0x400;
    static constexpr std::uint32_t CONTROL = 0x800;
    static constexpr std::uint32_t RIGHTALT = 0x1000;
    static constexpr std::uint32_t modifier_bits = ALT | META | SHIFT | CONTROL | RIGHTALT;
    static constexpr std::uint32_t key_bits = 0xFF;

    std::uint32_t value = 0;

    constexpr std::uint32_t key() const { return value & key_bits; }
    constexpr std::uint32_t modifiers() const { return value & modifier_bits; }
    friend constexpr bool operator==(NumericChord, NumericChord) = default;

    // The code of an upper-case key name; the modifier names give their bits; 0 when unknown.
    static std::uint32_t code(std::string_view upper_name);
    // The code of a key name as written ("Page Up", "m", "ä"): upper-cased first.
    static std::uint32_t code_of_key(std::string_view name) { return code(upper_key_name(name)); }

    // Upper case for key names: ASCII letters, the Latin-1 letters (U+00E0..U+00FE without U+00F7)
    // and "ß" to "ẞ", the capital the table uses; everything else is kept.
    static std::string upper_key_name(std::string_view name);
};

struct KeyName {
    std::string_view name;
    std::uint32_t code;
};

// The 145 names in code order, the modifier names last.
std::span<const KeyName> key_names();

enum class Platform : std::uint8_t { Mac = 0, Win = 1, ChromeOs = 2, Other = 3 };

// "mac", "win", "chromeos", "other": the platform's fact for shortcut conditions.
std::string_view platform_name(Platform platform);

// Whether the chord's key would type text, so that a shortcut on it must stay out of the way while
// text is edited. Never with META; never for NONE (a chord of modifiers alone), the modifier,
// function, navigation, editing (BACKSPACE, TAB, ENTER, ESCAPE, INSERT, DELETE), lock and
// numeric-pad enter keys; always when SHIFT is the only modifier or there is none. Otherwise,
// SHIFT aside (it only picks the other character of a key): on mac with ALT alone, elsewhere with
// RIGHTALT alone, and on win also with CONTROL and ALT together (which Windows reads as AltGr).
bool blocks_text_input(NumericChord chord, Platform platform);

}  // namespace vorlin_input::keyboard
