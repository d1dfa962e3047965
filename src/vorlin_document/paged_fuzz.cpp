// Fuzz entry for the paged reader's entry points. The input is read as it is, and again with its
// checksum made right, so that mutations reach the chunks behind the checksum test. A document
// that reads must write again and read back with the same pages.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "vorlin_document/paged.hpp"
#include "vorlin_foundation/checksum.hpp"

namespace {

using namespace vorlin_document::paged;

void check(ByteSpan bytes) {
    (void)decode_paged_or_newer(bytes);
    (void)load_paged_unverified(bytes);
    const auto read = decode_paged(bytes);
    if (!read || read->pages.size() < 1) return;
    std::vector<PageView> views;
    for (const auto& page : read->pages) {
        PageView v;
        v.name = page.name;
        v.id = page.id;
        v.scene = &page.decoded->scene;
        v.names = &page.decoded->names;
        v.components = &page.decoded->components;
        v.exports = &page.decoded->exports;
        v.camera = page.decoded->camera;
        v.policy = page.decoded->policy;
        views.push_back(v);
    }
    // Histories and extension maps that read always write; pages may carry what the writer
    // refuses (a single-document file's names), so only a written file is read back.
    const auto written = encode_paged_stores(
        views, read->current_page, {&read->images, &read->variables, &read->history, &read->library, &read->extensions});
    if (!written) return;
    const auto again = decode_paged(*written);
    if (!again || again->pages.size() != read->pages.size()) std::abort();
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
