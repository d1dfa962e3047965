// What a page kept encoded tells without being decoded: the ids it uses, the font families and
// images it needs, whether its texts continue on another page and whether it defines components;
// and the "PSUM" record that carries it in the page table.
//
// Plain values and pure functions: any thread, several at once.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "vorlin_document/names.hpp"
#include "vorlin_scene/image.hpp"

namespace vorlin_document::page_summary {

using vorlin_foundation::Result;
using vorlin_foundation::bytes::Bytes;
using vorlin_foundation::bytes::ByteSpan;

struct SummaryImage {
    vorlin_scene::image::ImageKey key;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    friend auto operator<=>(const SummaryImage&, const SummaryImage&) = default;
};

struct PageSummary {
    std::vector<std::uint64_t> ids;  // every node id, ascending
    std::uint64_t next_id = 0;
    std::uint64_t max_used = 0;  // over node ids, named ids and component references; 0 for none
    std::vector<std::string> families;  // sorted by bytes, distinct
    std::vector<SummaryImage> images;   // sorted, distinct
    bool links_pages = false;
    bool library = false;

    friend bool operator==(const PageSummary&, const PageSummary&) = default;

    static PageSummary of(const names::Scene& scene, const names::LayerNames& names,
                          const names::Components& components);

    // The "PSUM" record, version 1.
    Bytes encode() const;
    // InvalidDocument, UnsupportedVersion, NewerVersion "PSUM", Capacity for counts above what the
    // record could hold, DuplicateId for a repeated id. Lists keep their stored order.
    static Result<PageSummary> decode(ByteSpan bytes);
};

// One component alias kept outside the page data: on the nested instance at `layer`, property
// `first` of its component follows property `second` of the outer main component.
struct ComponentAlias {
    std::uint64_t layer = 0;
    std::uint64_t first = 0;
    std::uint64_t second = 0;
    friend bool operator==(const ComponentAlias&, const ComponentAlias&) = default;
};

// A page kept encoded: its page data as the container writer made it, the summary read or computed
// with it, and the aliases of its layers. Immutable once made; shared across threads.
struct StoredPage {
    PageSummary summary;
    std::vector<ComponentAlias> aliases;  // in the order received
    std::shared_ptr<const Bytes> bytes;

    struct Decoded {
        names::Document document;
        bool summary_matches = false;  // the stored summary equals the decoded page's
    };

    // The page decoded, aliases laid in (those with an id beyond 32 bits skipped); the container
    // reader's error unchanged.
    static Result<Decoded> decode(const StoredPage& page);
};

}  // namespace vorlin_document::page_summary
