// The paged document file as a whole: the writer that turns a document's pages and stores into
// sealed file bytes (also the clipboard payload and exported versions), and the reader that turns
// them back into a PagedDocument, eagerly or lazily with untouched pages left encoded, pages
// decoded in parallel, older and newer generations routed as the file's magic says.
//
// Plain functions over their inputs: any thread. A read starts scoped decode workers and joins
// them before it returns; a write starts the history codec's compression workers the same way.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "vorlin_document/names.hpp"
#include "vorlin_document/page_summary.hpp"
#include "vorlin_document/page_view.hpp"
#include "vorlin_document/paged_container.hpp"

namespace vorlin_document::paged {

using pages_chunk::PageView;
using page_summary::StoredPage;

// The document-wide stores handed to the full writer, borrowed for the write.
struct PagedStores {
    const image_store::ImageStore* images = nullptr;
    const vorlin_variables::store::Variables* variables = nullptr;
    const vorlin_history::History* history = nullptr;
    const vorlin_behavior::library::Library* library = nullptr;
    const extensions::Extensions* extensions = nullptr;
};

// The full writer. Fails before writing any byte: the extension map's refusal, MissingId for a
// referenced image the store lacks, InvalidDocument or DuplicateId for a kept-chunk key the file
// cannot carry, the page table's errors, Capacity for a history or an extension map the reader
// would refuse or more than 64 chunks. The caller's stores are never changed.
Result<Bytes> encode_paged_stores(std::span<const PageView> pages, std::uint64_t current, const PagedStores& stores);
// No behaviour library and no extensions of the caller's.
Result<Bytes> encode_paged_with_history(std::span<const PageView> pages, std::uint64_t current,
                                        const image_store::ImageStore& images,
                                        const vorlin_variables::store::Variables& variables,
                                        const vorlin_history::History& history);
// The clipboard payload: pages and the images they use.
Result<Bytes> encode_paged(std::span<const PageView> pages, std::uint64_t current,
                           const image_store::ImageStore& images);

// One page as read: decoded, or kept encoded with its summary (only a lazy read keeps pages).
struct LoadedPage {
    std::string name;
    std::uint64_t id = 0;
    std::optional<names::Document> decoded;
    std::shared_ptr<const StoredPage> stored;

    bool is_stored() const { return stored != nullptr; }
};

struct PagedDocument {
    std::vector<LoadedPage> pages;
    std::uint64_t current_page = 0;
    image_store::ImageStore images;
    vorlin_variables::store::Variables variables;
    vorlin_history::History history;
    vorlin_behavior::library::Library library;
    extensions::Extensions extensions;
    // What the read met without failing, for the user: a "component-aliases" value that did not
    // parse and was read as no aliases.
    std::vector<std::string> notices;

    // One decoded page named "Page 1" with id 1, and empty stores.
    static PagedDocument single(names::Document document);
};

// The pages `to_decode` decode on: none (the calling thread) for at most one page or one
// processor, else the smaller of the two.
std::size_t page_decode_workers(std::size_t to_decode, std::size_t parallelism);

// The paged container under any paged magic (newer ones not looked at).
Result<PagedDocument> load_chunks(ByteSpan bytes, bool lazy, bool verify);
// Paged magics to `load_chunks`, anything else to the single-document decoder.
Result<PagedDocument> load_document(ByteSpan bytes, bool lazy, bool verify);
// Eager and verified; a newer container is NewerVersion ("file", found, 12).
Result<PagedDocument> decode_paged(ByteSpan bytes);
// Eager and verified; a newer container is read, the NewerVersion value coming with it.
Result<std::pair<PagedDocument, std::optional<Error>>> decode_paged_or_newer(ByteSpan bytes);
// Lazy, checksum not verified (a wrong checksum turns any failure into Checksum); a newer
// container is read, the NewerVersion value coming with it.
Result<std::pair<PagedDocument, std::optional<Error>>> load_paged_unverified(ByteSpan bytes);

}  // namespace vorlin_document::paged
