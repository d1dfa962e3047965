// libFuzzer target for the stored behaviour library and the JSON reader under it: any bytes must
// decode or fail with an error, and what decodes must write back to a text that decodes and writes
// back to the same text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "vorlin_behavior/json.hpp"
#include "vorlin_behavior/library.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using vorlin_behavior::json::Json;
    using vorlin_behavior::library::Library;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    if (const auto value = Json::parse(bytes)) {
        const auto again = Json::parse(value->compact());
        if (!again || again->compact() != value->compact()) __builtin_trap();
    }
    (void)Library::newer_version(bytes);
    const auto library = Library::decode(bytes);
    if (!library) return 0;
    const std::string first = library->encode();
    const auto reread = Library::decode(first);
    if (!reread || reread->encode() != first) __builtin_trap();
    return 0;
}
