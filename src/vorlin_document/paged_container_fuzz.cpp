// Fuzz entry for the paged container's readers: verification, the chunk walk, the image chunks
// and the store chunks. The input is read as it is, and again with its checksum made right, so
// that mutations reach the walk and the stores behind the checksum test.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "vorlin_document/paged_container.hpp"
#include "vorlin_foundation/checksum.hpp"

namespace {

using namespace vorlin_document::paged;

void check(ByteSpan bytes) {
    (void)verify_checksum(bytes);
    (void)verify_paged(bytes);
    (void)newer_generation(bytes);
    const auto walked = walk_chunks(bytes);
    if (!walked) return;
    for (const bool verify : {false, true}) {
        const auto images = read_images(*walked, verify);
        if (!images) continue;
        const auto stores = read_stores(*walked, *images);
        if (!stores) continue;
        for (const auto& [key, blob] : stores->history.blobs) (void)blob.bytes.bytes();
        if (const auto aliases = stores->extensions.get(component_aliases_key)) (void)parse_component_aliases(*aliases);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const ByteSpan bytes(data, size);
    check(bytes);
    if (size >= 24) {
        std::vector<std::uint8_t> sealed(bytes.begin(), bytes.end());
        vorlin_foundation::bytes::store(sealed.data() + size - 8,
                                        vorlin_foundation::checksum::fnv1a(ByteSpan(sealed).first(size - 8)));
        check(sealed);
    }
    return 0;
}
