// The quoted form of names in messages.
#include "vorlin_variables/detail/text.hpp"

#include <cstdint>

#include <fmt/core.h>

#include "vorlin_foundation/utf8.hpp"

namespace vorlin_variables::detail {

namespace {

// Characters shown as \u{x}: controls, and the format and separator characters that would
// otherwise be invisible or move text around in a message.
bool is_unprintable(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0xAD || (c >= 0x200B && c <= 0x200F) ||
           c == 0x2028 || c == 0x2029 || (c >= 0x202A && c <= 0x202E) || (c >= 0x2060 && c <= 0x206F) ||
           c == 0xFEFF || (c >= 0xFFF9 && c <= 0xFFFB) || (c & 0xFFFE) == 0xFFFE ||
           (c >= 0xFDD0 && c <= 0xFDEF);
}

}  // namespace

std::string quoted(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t start = at;
        auto c = vorlin_foundation::utf8::next_scalar(text, at);
        if (!c) {
            out += "\xEF\xBF\xBD";
            continue;
        }
        switch (*c) {
            case U'\\': out += "\\\\"; break;
            case U'"': out += "\\\""; break;
            case U'\t': out += "\\t"; break;
            case U'\n': out += "\\n"; break;
            case U'\r': out += "\\r"; break;
            case U'\0': out += "\\0"; break;
            default:
                if (is_unprintable(*c)) {
                    out += fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(*c));
                } else {
                    out.append(text.substr(start, at - start));
                }
        }
    }
    out += '"';
    return out;
}

}  // namespace vorlin_variables::detail
