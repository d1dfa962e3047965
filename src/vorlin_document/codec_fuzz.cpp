// Fuzz entry for the scene codec's readers. The input is read as it is, and again with its
// checksums made right, so that mutations reach the layout and chunk readers behind the checksum
// test. A page that reads must write again, and what it writes must read back with the same nodes:
// the writer never makes what the reader refuses.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "vorlin_document/codec.hpp"
#include "vorlin_foundation/checksum.hpp"

namespace {

using namespace vorlin_document::codec;
using vorlin_foundation::bytes::ByteSpan;

void reseal(std::uint8_t* at, std::size_t size) {
    vorlin_foundation::bytes::store(at + size - 8, vorlin_foundation::checksum::fnv1a(ByteSpan(at, size - 8)));
}

void check(ByteSpan bytes) {
    auto document = decode_document(bytes);
    auto scene = decode(bytes);
    if (!document) return;
    if (!scene) std::abort();
    auto written = encode_document(document->scene, document->camera, document->policy);
    if (!written) std::abort();
    auto again = decode_document(*written);
    if (!again || again->scene.node_count() != document->scene.node_count()) std::abort();
    for (std::size_t i = 0; i < document->scene.node_count(); ++i) {
        if (again->scene.nodes()[i].id() != document->scene.nodes()[i].id()) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    check(ByteSpan(data, size));
    if (size < 72) return 0;
    std::vector<std::uint8_t> sealed(data, data + size);
    const bool envelope = std::string_view(reinterpret_cast<const char*>(data), 8) == "IVORLIN2";
    if (envelope && size >= 128) reseal(sealed.data() + 48, size - 56);
    reseal(sealed.data(), size);
    check(sealed);
    return 0;
}
