// Node ids unique across the pages of a document: each page is decoded on its own, so two pages
// of one file may use the same id. When they do, every page that reuses an id of an earlier page
// is renumbered whole, above every id and next-id counter in use. Plain functions: any thread.
#pragma once

#include <vector>

#include "vorlin_document/paged.hpp"

namespace vorlin_document::unique_ids {

using vorlin_foundation::Result;

// For a document whose pages are all decoded. Capacity when fresh ids run out; the scene
// rebuild's and the node checks' errors pass through. Earlier pages may already be changed then.
Result<void> unique_page_ids(std::vector<paged::LoadedPage>& pages);

// For a lazily loaded document: the summaries of stored pages tell their ids, so nothing is decoded
// or changed unless two pages clash; a stored page that must be renumbered is decoded first (its
// decoding error passes through) and stays decoded.
Result<void> unique_loaded_ids(std::vector<paged::LoadedPage>& pages);

}  // namespace vorlin_document::unique_ids
