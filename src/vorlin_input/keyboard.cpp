// The key-name table and the text-typing test of chords.
#include "vorlin_input/keyboard.hpp"

#include <array>

#include "vorlin_foundation/utf8.hpp"

namespace vorlin_input::keyboard {

namespace {

constexpr std::array<KeyName, 145> table = {{
    {"NONE", 0x00}, {"BACKSPACE", 0x01}, {"TAB", 0x02}, {"ENTER", 0x03}, {"ESCAPE", 0x04}, {"SPACE", 0x05},
    {"INSERT", 0x06}, {"DELETE", 0x07}, {"HOME", 0x08}, {"END", 0x09}, {"PAGE UP", 0x0A}, {"PAGE DOWN", 0x0B},
    {"LEFT", 0x0C}, {"UP", 0x0D}, {"RIGHT", 0x0E}, {"DOWN", 0x0F}, {"CAPS LOCK", 0x10}, {"NUM LOCK", 0x11},
    {"SCROLL LOCK", 0x12}, {"0", 0x15}, {"1", 0x16}, {"2", 0x17}, {"3", 0x18}, {"4", 0x19}, {"5", 0x1A},
    {"6", 0x1B}, {"7", 0x1C}, {"8", 0x1D}, {"9", 0x1E}, {"A", 0x1F}, {"B", 0x20}, {"C", 0x21}, {"D", 0x22},
    {"E", 0x23}, {"F", 0x24}, {"G", 0x25}, {"H", 0x26}, {"I", 0x27}, {"J", 0x28}, {"K", 0x29}, {"L", 0x2A},
    {"M", 0x2B}, {"N", 0x2C}, {"O", 0x2D}, {"P", 0x2E}, {"Q", 0x2F}, {"R", 0x30}, {"S", 0x31}, {"T", 0x32},
    {"U", 0x33}, {"V", 0x34}, {"W", 0x35}, {"X", 0x36}, {"Y", 0x37}, {"Z", 0x38}, {"NUM 0", 0x39},
    {"NUM 1", 0x3A}, {"NUM 2", 0x3B}, {"NUM 3", 0x3C}, {"NUM 4", 0x3D}, {"NUM 5", 0x3E}, {"NUM 6", 0x3F},
    {"NUM 7", 0x40}, {"NUM 8", 0x41}, {"NUM 9", 0x42}, {"NUM *", 0x43}, {"NUM +", 0x44}, {"NUM -", 0x45},
    {"NUM .", 0x46}, {"NUM /", 0x47}, {"NUM ENTER", 0x48}, {"F1", 0x4C}, {"F2", 0x4D}, {"F3", 0x4E},
    {"F4", 0x4F}, {"F5", 0x50}, {"F6", 0x51}, {"F7", 0x52}, {"F8", 0x53}, {"F9", 0x54}, {"F10", 0x55},
    {"F11", 0x56}, {"F12", 0x57}, {"!", 0x58}, {"\"", 0x59}, {"#", 0x5A}, {"$", 0x5B}, {"%", 0x5C},
    {"&", 0x5D}, {"'", 0x5E}, {"(", 0x5F}, {")", 0x60}, {"*", 0x61}, {"+", 0x62}, {",", 0x63}, {"-", 0x64},
    {".", 0x65}, {"/", 0x66}, {":", 0x67}, {";", 0x68}, {"<", 0x69}, {"=", 0x6A}, {">", 0x6B}, {"?", 0x6C},
    {"@", 0x6D}, {"[", 0x6E}, {"\\", 0x6F}, {"]", 0x70}, {"^", 0x71}, {"_", 0x72}, {"`", 0x73}, {"{", 0x74},
    {"|", 0x75}, {"}", 0x76}, {"~", 0x77}, {"Ä", 0x78}, {"Å", 0x79}, {"Æ", 0x7A}, {"Ø", 0x7B}, {"Ç", 0x7C},
    {"À", 0x7D}, {"º", 0x7E}, {"ẞ", 0x7F}, {"₩", 0x80}, {"Ö", 0x81}, {"Ü", 0x82}, {"Ñ", 0x83}, {"É", 0x84},
    {"È", 0x85}, {"Ì", 0x86}, {"Ò", 0x87}, {"Ù", 0x88}, {"´", 0x89}, {"¨", 0x8A}, {"°", 0x8B}, {"§", 0x8C},
    {"£", 0x8D}, {"¡", 0x8E}, {"¿", 0x8F}, {"²", 0x90}, {"ALT", 0x100}, {"META", 0x200}, {"SHIFT", 0x400},
    {"CONTROL", 0x800}, {"RIGHTALT", 0x1000},
}};

// Codes of the groups that never type text.
constexpr std::uint32_t code_none = 0x00;
constexpr std::uint32_t code_space = 0x05;
// BACKSPACE .. SCROLL LOCK: the editing, navigation and lock keys, SPACE aside.
constexpr std::uint32_t last_lock = 0x12;
constexpr std::uint32_t code_num_enter = 0x48;
constexpr std::uint32_t first_function = 0x4C;
constexpr std::uint32_t last_function = 0x57;

}  // namespace

std::span<const KeyName> key_names() { return table; }

std::uint32_t NumericChord::code(std::string_view upper_name) {
    for (const auto& entry : table) {
        if (entry.name == upper_name) return entry.code;
    }
    return 0;
}

std::string NumericChord::upper_key_name(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    for (std::size_t at = 0; at < name.size();) {
        const auto d = vorlin_foundation::utf8::decode(name, at);
        if (!d.well_formed) {
            // Kept byte for byte: an unreadable name finds no key either way.
            out.append(name.substr(at, d.length));
        } else if (d.scalar >= U'a' && d.scalar <= U'z') {
            out.push_back(static_cast<char>(d.scalar - 0x20));
        } else if (d.scalar >= 0xE0 && d.scalar <= 0xFE && d.scalar != 0xF7) {
            vorlin_foundation::utf8::append(out, d.scalar - 0x20);
        } else if (d.scalar == 0xDF) {
            vorlin_foundation::utf8::append(out, U'\u1E9E');
        } else {
            out.append(name.substr(at, d.length));
        }
        at += d.length;
    }
    return out;
}

std::string_view platform_name(Platform platform) {
    switch (platform) {
        case Platform::Mac: return "mac";
        case Platform::Win: return "win";
        case Platform::ChromeOs: return "chromeos";
        case Platform::Other: return "other";
    }
    return "other";
}

bool blocks_text_input(NumericChord chord, Platform platform) {
    const std::uint32_t mods = chord.modifiers();
    if (mods & NumericChord::META) return false;
    const std::uint32_t key = chord.key();
    const bool types = key != code_none && (key == code_space || key > last_lock) && key != code_num_enter &&
                       !(key >= first_function && key <= last_function);
    if (!types) return false;
    const std::uint32_t others = mods & ~NumericChord::SHIFT;
    if (others == 0) return true;
    if (platform == Platform::Mac) return others == NumericChord::ALT;
    if (others == NumericChord::RIGHTALT) return true;
    return platform == Platform::Win && others == (NumericChord::CONTROL | NumericChord::ALT);
}

}  // namespace vorlin_input::keyboard
