// ASCII lower-casing for the paint name parsers.
#include "vorlin_paint/detail/names.hpp"

namespace vorlin_paint::detail {

std::string lower_ascii(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

}  // namespace vorlin_paint::detail
