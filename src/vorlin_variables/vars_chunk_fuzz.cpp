// Fuzz entry for the variables chunk reader: raw bytes, or bytes laid over valid chunks.
//
// The first byte picks how the rest is used: as a chunk of its own, or as an XOR mask over the chunk of
// a sample store (version 1 or 2, the latter also cut to the mask's length), so that mutations start
// deep inside well-formed records without a seed corpus. Whatever reads must write back and read again
// to an equal store.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "vorlin_variables/codec.hpp"
#include "vorlin_variables/detail/sample_stores.hpp"

namespace {

using vorlin_variables::codec::decode;
using vorlin_variables::codec::encode;
using vorlin_variables::codec::encoded_size;

const std::vector<std::uint8_t>& sample_chunk(bool newer) {
    static const std::vector<std::uint8_t> older_chunk = encode(vorlin_variables::detail::sample_store(false));
    static const std::vector<std::uint8_t> newer_chunk = encode(vorlin_variables::detail::sample_store(true));
    return newer ? newer_chunk : older_chunk;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint8_t mode = data[0] % 3;
    std::vector<std::uint8_t> chunk;
    if (mode == 0) {
        chunk.assign(data + 1, data + size);
    } else {
        chunk = sample_chunk(mode == 2);
        for (std::size_t i = 1; i < size && i - 1 < chunk.size(); ++i) chunk[i - 1] ^= data[i];
        if (mode == 2 && size - 1 < chunk.size()) chunk.resize(size - 1);
    }
    auto store = decode(chunk);
    if (!store) return 0;
    auto written = encode(*store);
    if (written.size() != encoded_size(*store)) std::abort();
    auto again = decode(written);
    if (!again || !(*again == *store)) std::abort();
    return 0;
}
