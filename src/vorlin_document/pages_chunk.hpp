// The page table ("PAGE" body): every page of a document in page order with its id, name, page
// data and, from two pages on, its summary; written in a plan step (checks, then every page
// encoded) and a write step, read without decoding any page, or decoded eagerly; and the page
// content key that names what a page holds apart from its name and camera.
//
// Plain functions on their own inputs: any thread. Encoding goes through `encode_view`, which
// locks each page's cache while it uses it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "vorlin_document/image_store.hpp"
#include "vorlin_document/page_view.hpp"
#include "vorlin_document/sha256.hpp"

namespace vorlin_document::pages_chunk {

inline constexpr std::uint64_t max_pages = 1'024;
inline constexpr std::uint32_t max_page_name_bytes = 1'024;

// One record as read: the page data borrows from the body, which must outlive it.
struct RawPage {
    std::string name;
    std::optional<PageSummary> summary;  // present exactly in version 2
    ByteSpan data;
    std::uint64_t id = 0;
};

// One page of the eager decoder.
struct Page {
    names::Document document;
    std::string name;
    std::uint64_t id = 0;
};

struct PagesPlan {
    struct Entry {
        EncodedPage page;
        Bytes summary;  // the encoded summary; empty in version 1
    };
    std::vector<Entry> entries;
    std::span<const PageView> views;  // for ids and names; borrowed until the write
    std::uint64_t count = 0;
    std::uint64_t current = 0;
    std::size_t size = 0;  // the exact byte size of the body
    std::uint32_t version = 1;
};

template <class P>
struct PagesRead {
    std::vector<P> pages;
    std::uint64_t current = 0;
};

// Checks first, in order: an id of 0 or one seen before (DuplicateId) before a name that is no
// layer name (InvalidDocument), view by view; 1 to 1,024 pages (Capacity); the current page among
// them (MissingId). Then every view encoded through `encode_view`; its first error unchanged.
Result<PagesPlan> plan_pages_chunk(std::span<const PageView> views, std::uint64_t current);

// Appends the body to `out`, reserving its exact size once. Cannot fail.
void write_pages_chunk(PagesPlan plan, Bytes& out);

// Parses and checks the body without decoding a page: InvalidDocument for a short body, a field
// or block past the end, a name above 1,024 bytes or not UTF-8, bytes left over; a wrong magic or
// version 0 (UnsupportedVersion); version 3 on (NewerVersion "PAGE", reads 2); a page count
// outside 1 to 1,024 (Capacity); a summary's own error; then the records checked as the plan
// checks its views.
Result<PagesRead<RawPage>> read_pages_chunk(ByteSpan body);

// Every page decoded (the container reader's error unchanged) and its image fills checked
// against `images`: a key the store lacks or another size is InvalidDocument.
Result<PagesRead<Page>> decode_pages_chunk(ByteSpan body, const image_store::ImageStore& images);

// The SHA-256 of a one-page table of the page under the name "Page" and a neutral camera (centre
// 0, 0, a 1 by 1 viewport, zoom 1 held within the policy's zoom range), always freshly encoded: it
// changes with the page's contents, id and camera policy, not with its name, its camera or
// whether it is stored. A stored page's decoding error or the encoder's error unchanged.
Result<sha256::Digest> page_content_key(const PageView& view);

}  // namespace vorlin_document::pages_chunk
