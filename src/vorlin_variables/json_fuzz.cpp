// Fuzz entry for the token JSON reader: whatever reads must write back and read again to the same tree,
// and whatever fails must say so in one line ending with a byte position inside the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "vorlin_variables/json.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto read = vorlin_variables::json::parse(text);
    if (!read) {
        const std::string& message = read.error();
        const auto at = message.rfind(" at byte ");
        if (at == std::string::npos || message.find('\n') != std::string::npos) std::abort();
        if (std::stoull(message.substr(at + 9)) > size) std::abort();
        return 0;
    }
    std::string written;
    vorlin_variables::tokens::Json::write(*read, written, 0);
    auto again = vorlin_variables::json::parse(written);
    if (!again || !(*again == *read)) std::abort();
    return 0;
}
