// Page views, page encoding and the page cache: how whoever writes pages turns each page into its
// page data and summary the cheapest correct way (the stored bytes of a page kept encoded, the
// cached encoding of an unchanged page, else a fresh encoding).
//
// A PageView borrows from the model for one write; any thread may encode views, several at once.
// A PageCache belongs to one page: a shared handle to a mutex and at most one entry; `encode_view`
// and `PageCache::bytes` on one cache from several threads are serialised by that mutex.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "vorlin_document/exports.hpp"
#include "vorlin_document/names.hpp"
#include "vorlin_document/page_summary.hpp"
#include "vorlin_scene/image.hpp"

namespace vorlin_document::pages_chunk {

using vorlin_foundation::Result;
using vorlin_foundation::bytes::Bytes;
using vorlin_foundation::bytes::ByteSpan;
using vorlin_foundation::camera::Camera;
using vorlin_foundation::camera::CameraPolicy;
using page_summary::PageSummary;
using page_summary::StoredPage;

using SharedBytes = std::shared_ptr<const Bytes>;

// One encoded page: the named-chunk container and its summary, shared so that a cache, a stored
// page, a table plan and a caller hold them at once without copies.
struct EncodedPage {
    SharedBytes data;
    std::shared_ptr<const PageSummary> summary;
};

// The state a cache entry was made from, and what it produced. The scene stands in by its revision
// and next-id counter.
struct CachedPage {
    CameraPolicy policy;
    names::Components components;
    EncodedPage page;
    vorlin_scene::SceneRevision revision{};
    vorlin_scene::node::NodeId next_id = 0;
    Camera camera;
    names::LayerNames names;
    exports::ExportMap exports;
};

struct PageView;

class PageCache {
public:
    // An empty cache.
    PageCache();

    // The length of the cached page data; 0 without an entry.
    std::size_t bytes() const;

private:
    friend Result<EncodedPage> encode_view(const PageView& view);

    struct Slot {
        std::mutex mutex;
        std::optional<CachedPage> entry;
    };
    std::shared_ptr<Slot> slot_;
};

// What one page consists of, borrowed. With `stored` set, the scene, names, components and export
// settings are not used (they may be null).
struct PageView {
    CameraPolicy policy;
    std::string_view name;
    const names::Scene* scene = nullptr;
    const names::LayerNames* names = nullptr;  // may hold other pages' layers: left out on encoding
    const names::Components* components = nullptr;
    const exports::ExportMap* exports = nullptr;  // the same proviso as the names
    std::uint64_t id = 0;
    Camera camera;
    const PageCache* cache = nullptr;
    std::shared_ptr<const StoredPage> stored;

    // The images the page shows: of a stored page one key per (key, size) of its summary, in its
    // order; else one per filled node in node order, repeats included.
    std::vector<vorlin_scene::image::ImageKey> image_keys() const;

    // A decoded page borrowed whole, with no cache and no stored encoding.
    static PageView of(const names::Document& page, std::uint64_t id, std::string_view name);
};

// The view's own parts encoded, its cache and stored page ignored: names and export settings of
// the scene's nodes only (empty names and empty lists dropped: an empty name is no layer name),
// components retained to the scene. The container writer's error unchanged. With
// VORLIN_PAGE_LAZY_CHECK set, the result is decoded again and must summarise the same, else the
// process stops.
Result<EncodedPage> encode_page_fresh(const PageView& view);

// A stored page's bytes and a copy of its summary; a cache hit's encoding; else a fresh encoding,
// kept in the cache when the view has one (on error the cache keeps its old entry). With
// VORLIN_PAGE_CACHE_CHECK set, a hit is checked against a fresh encoding and a stale entry stops
// the process (both encodings written to files first).
Result<EncodedPage> encode_view(const PageView& view);

}  // namespace vorlin_document::pages_chunk
