// Test support for pages: stored pages encoded from a scene, as a file keeps them, and a stored
// page whose bytes cannot be decoded. Used by tests and benchmarks only.
#pragma once

#include <memory>
#include <string>

#include "vorlin_document/page_view.hpp"
#include "vorlin_document/paged.hpp"
#include "vorlin_foundation/test_folder.hpp"
#include "vorlin_shell/shelf.hpp"

namespace vorlin_shell::model::pages::testing {

using vorlin_document::page_summary::StoredPage;

// The page encoded as the writer would keep it.
inline std::shared_ptr<const StoredPage> stored_page(const vorlin_scene::scene::Scene& scene, std::uint64_t id,
                                                     const shelf::LayerNames& names = {},
                                                     const vorlin_scene::components::Components& components = {}) {
    static const shelf::ExportMap no_exports;
    auto camera = vorlin_foundation::camera::Camera::create(0, 0, 1, 1000, 600);
    if (!camera) vorlin_foundation::fatal("test camera refused");
    vorlin_document::pages_chunk::PageView view;
    view.name = "Page";
    view.scene = &scene;
    view.names = &names;
    view.components = &components;
    view.exports = &no_exports;
    view.id = id;
    view.camera = *camera;
    auto encoded = vorlin_document::pages_chunk::encode_page_fresh(view);
    if (!encoded) vorlin_foundation::fatal("test page could not be encoded");
    auto stored = std::make_shared<StoredPage>();
    stored->summary = *encoded->summary;
    stored->bytes = encoded->data;
    return stored;
}

// A file of one page "Cover" with id 1, holding the document's page as the writer saves it.
inline void write_one_page_document(const std::string& path, const vorlin_document::names::Document& d) {
    const auto view = vorlin_document::pages_chunk::PageView::of(d, 1, "Cover");
    auto bytes = vorlin_document::paged::encode_paged(std::span(&view, 1), 1, {});
    if (!bytes) vorlin_foundation::fatal("test document refused");
    vorlin_foundation::test_folder::write_file(path, *bytes);
}

// A stored page with a summary of `layers` ids from `first` on and bytes no decoder reads.
inline std::shared_ptr<const StoredPage> unreadable_page(std::uint64_t first, std::uint64_t layers) {
    auto stored = std::make_shared<StoredPage>();
    for (std::uint64_t i = 0; i < layers; ++i) stored->summary.ids.push_back(first + i);
    stored->summary.next_id = first + layers;
    stored->summary.max_used = first + layers - 1;
    stored->bytes = std::make_shared<const vorlin_foundation::bytes::Bytes>(
        vorlin_foundation::bytes::Bytes{'n', 'o', 't', ' ', 'a', ' ', 'p', 'a', 'g', 'e'});
    return stored;
}

}  // namespace vorlin_shell::model::pages::testing
