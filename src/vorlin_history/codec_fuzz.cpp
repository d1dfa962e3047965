// Fuzz entry for the history body's readers. The input is read eagerly and lazily; a history that
// reads must write again and read back the same: the writer never makes what the reader refuses.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "vorlin_history/codec.hpp"
#include "vorlin_history/testing/histories.hpp"

namespace {

using namespace vorlin_history;
using namespace vorlin_history::testing;

void check(std::span<const std::uint8_t> bytes) {
    for (const bool lazy : {false, true}) {
        const std::optional<KeyFunction> digest = lazy ? std::optional<KeyFunction>(key_function) : std::nullopt;
        auto read = codec::decode(bytes, key_function, digest);
        if (!read) continue;
        // Touch every blob: damaged packed blobs read empty, never stop.
        for (const auto& [key, blob] : read->blobs) (void)blob.bytes.bytes();
        if (codec::unreadable_reason(*read)) std::abort();
        const auto written = codec::encode(*read);
        auto again = codec::decode(written, key_function, std::nullopt);
        if (!again) std::abort();
        if (again->operations != read->operations || again->saved != read->saved ||
            again->versions != read->versions || again->next_seq != read->next_seq) {
            std::abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    check(std::span<const std::uint8_t>(data, size));
    return 0;
}
