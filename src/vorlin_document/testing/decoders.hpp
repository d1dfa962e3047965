// Test support: every decoder of this package behind one signature, with valid inputs of each taken
// from a random page that uses every chunk. Used by the robustness tests, the allocation test and
// the fuzz targets.
#pragma once

#include <algorithm>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "vorlin_document/codec.hpp"
#include "vorlin_document/fill_chunk.hpp"
#include "vorlin_document/flow_chunk.hpp"
#include "vorlin_document/grid_chunk.hpp"
#include "vorlin_document/paint_chunk.hpp"
#include "vorlin_document/paint_extension_chunk.hpp"
#include "vorlin_document/path_chunk.hpp"
#include "vorlin_document/rich_text_chunk.hpp"
#include "vorlin_document/testing/random_scene.hpp"
#include "vorlin_document/testing/scene_bytes.hpp"
#include "vorlin_document/text_chunk.hpp"

namespace vorlin_document::testing {

// The error of a decode, or none when it succeeded.
using Outcome = std::optional<vorlin_foundation::Error>;

template <class T>
Outcome outcome_of(const vorlin_foundation::Result<T>& result) {
    return result ? Outcome{} : Outcome{result.error()};
}

struct Decoder {
    std::string name;
    std::function<Outcome(ByteSpan)> decode;
};

// The rich text chunk is decoded on its own and merged into the page's texts.
inline std::vector<Decoder> decoders(const Bytes& page_text_chunk) {
    return {
        {"decode", [](ByteSpan b) { return outcome_of(codec::decode(b)); }},
        {"decode_document", [](ByteSpan b) { return outcome_of(codec::decode_document(b)); }},
        {"flow", [](ByteSpan b) { return outcome_of(flow_chunk::decode_flow_chunk(b)); }},
        {"path", [](ByteSpan b) { return outcome_of(path_chunk::decode_path_chunk(b)); }},
        {"fill", [](ByteSpan b) { return outcome_of(fill_chunk::decode_fill_chunk(b)); }},
        {"paint",
         [](ByteSpan b) {
             paint_extension_chunk::PaintExtensions none;
             return outcome_of(paint_chunk::decode_paint_chunk(b, none));
         }},
        {"paint extension",
         [](ByteSpan b) { return outcome_of(paint_extension_chunk::decode_paint_extension_chunk(b)); }},
        {"rich text", [](ByteSpan b) { return outcome_of(rich_text_chunk::decode_rich_text_chunk(b)); }},
        {"grid", [](ByteSpan b) { return outcome_of(grid_chunk::decode_grid_chunk(b)); }},
        {"text", [](ByteSpan b) { return outcome_of(text_chunk::decode_text_chunks(b, std::nullopt)); }},
        {"text with rich text",
         [text = page_text_chunk](ByteSpan rich) { return outcome_of(text_chunk::decode_text_chunks(text, rich)); }},
    };
}

// A small page that holds every chunk: the first seed from `seed` on whose page has them all.
inline Bytes sample_page(std::uint64_t seed = 1, std::size_t nodes = 8) {
    for (;; ++seed) {
        RandomPage page(seed);
        PageParts parts;
        parts.nodes = nodes;
        const auto scene = page.scene(parts);
        auto bytes = codec::encode_document(scene, page.camera(), {});
        if (!bytes) vorlin_foundation::fatal("sample page not written");
        const Bytes body = body_of(*bytes);
        if (vorlin_foundation::bytes::load_u64(body.data() + 56) == 0 || body[7] != '7') continue;
        const char* const names[] = {"FLOW", "PATH", "FILL", "PAINT", "PAINTX01", "TXRICH", "GRID"};
        if (std::all_of(std::begin(names), std::end(names),
                        [&](const char* n) { return !chunk_named(body, n).empty(); })) {
            return std::move(*bytes);
        }
    }
}

// A valid input of each decoder of `decoders`, in the same order.
inline std::vector<Bytes> valid_inputs(const Bytes& envelope) {
    const Bytes body = body_of(envelope);
    return {envelope,
            body,
            chunk_named(body, "FLOW"),
            chunk_named(body, "PATH"),
            chunk_named(body, "FILL"),
            chunk_named(body, "PAINT"),
            chunk_named(body, "PAINTX01"),
            chunk_named(body, "TXRICH"),
            chunk_named(body, "GRID"),
            text_chunk_of(body),
            chunk_named(body, "TXRICH")};
}

}  // namespace vorlin_document::testing
