// Fuzz entry for the scene codec's readers. A page that reads must write again, and what it writes
// must read back with the same nodes: the writer never makes what the reader refuses.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "vorlin_document/codec.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vorlin_document::codec;
    const vorlin_foundation::bytes::ByteSpan bytes(data, size);
    auto document = decode_document(bytes);
    auto scene = decode(bytes);
    if (!document) return 0;
    if (!scene) std::abort();
    auto written = encode_document(document->scene, document->camera, document->policy);
    if (!written) std::abort();
    auto again = decode_document(*written);
    if (!again || again->scene.node_count() != document->scene.node_count()) std::abort();
    for (std::size_t i = 0; i < document->scene.node_count(); ++i) {
        if (again->scene.nodes()[i].id() != document->scene.nodes()[i].id()) std::abort();
    }
    return 0;
}
