// The (node id, table id) pairs that close the paint, path and text chunks: a count, then pairs
// that writers store by ascending node id, each naming an id of the chunk's own table.
#pragma once

#include <cstdint>

#include "vorlin_document/detail/seen_ids.hpp"
#include "vorlin_document/id_map.hpp"
#include "vorlin_foundation/bytes.hpp"
#include "vorlin_foundation/error.hpp"

namespace vorlin_document::detail {

// InvalidDocument for a short read or a table id `table_ids` lacks, DuplicateId for a node named
// twice. Nothing is reserved beyond what the remaining bytes can hold.
template <class Id>
vorlin_foundation::Result<IdMap<Id>> read_node_pairs(vorlin_foundation::bytes::ByteReader& in,
                                                     const SeenIds& table_ids) {
    using vorlin_foundation::ErrorKind;
    using vorlin_foundation::fail;
    const std::uint64_t count = in.u64();
    if (!in) return fail(ErrorKind::InvalidDocument);
    SeenIds node_ids;
    IdMap<Id> pairs;
    const std::size_t fitting = in.fitting(count, 16);
    node_ids.reserve(fitting);
    pairs.reserve(fitting);
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint64_t node = in.u64();
        const Id id = in.u64();
        if (!in || !table_ids.contains(id)) return fail(ErrorKind::InvalidDocument);
        if (!node_ids.insert(node)) return fail(ErrorKind::DuplicateId);
        pairs.append(node, id);
    }
    if (!node_ids.ascending()) pairs.sort();
    return pairs;
}

}  // namespace vorlin_document::detail
