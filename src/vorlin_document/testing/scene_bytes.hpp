// Test support: taking a stored scene apart, its body out of the envelope and the chunks out of a
// generation-7 body, and putting it back together with other chunks. Used by tests only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vorlin_document/testing/fixtures.hpp"
#include "vorlin_foundation/bytes.hpp"

namespace vorlin_document::testing {

inline Bytes body_of(const Bytes& envelope) { return Bytes(envelope.begin() + 48, envelope.end() - 8); }

// A tagged chunk: the 8-byte tag and the chunk body.
struct Tagged {
    std::string tag;
    Bytes body;
};

// Offsets in a generation-7 body.
inline std::size_t text_length_at(const Bytes& body) {
    const std::uint64_t n = vorlin_foundation::bytes::load_u64(body.data() + 56);
    return 72 + 108 * n + 16 + 48 * n;
}
inline std::size_t chunks_start(const Bytes& body) {
    const std::size_t at = text_length_at(body);
    return at + 8 + vorlin_foundation::bytes::load_u64(body.data() + at);
}

inline Bytes text_chunk_of(const Bytes& body) {
    const std::size_t at = text_length_at(body);
    return Bytes(body.begin() + at + 8, body.begin() + chunks_start(body));
}

inline std::vector<Tagged> tagged_chunks(const Bytes& body) {
    std::vector<Tagged> chunks;
    for (std::size_t at = chunks_start(body); at < body.size() - 8;) {
        const std::uint64_t length = vorlin_foundation::bytes::load_u64(body.data() + at + 8);
        chunks.push_back({std::string(body.begin() + at, body.begin() + at + 8),
                          Bytes(body.begin() + at + 16, body.begin() + at + 16 + length)});
        at += 16 + length;
    }
    return chunks;
}

// The body of the named chunk ("FLOW", "PAINTX01", ...), empty when there is none.
inline Bytes chunk_named(const Bytes& body, std::string name) {
    name.resize(8, '\0');
    for (auto& c : tagged_chunks(body)) {
        if (c.tag == name) return c.body;
    }
    return {};
}

// The body with these tagged chunks in place of its own, resealed.
inline Bytes with_chunks(const Bytes& body, const std::vector<Tagged>& chunks) {
    Bytes out(body.begin(), body.begin() + chunks_start(body));
    for (const auto& c : chunks) {
        out.insert(out.end(), c.tag.begin(), c.tag.end());
        out.resize(out.size() + 8);
        vorlin_foundation::bytes::store(out.data() + out.size() - 8, std::uint64_t{c.body.size()});
        out.insert(out.end(), c.body.begin(), c.body.end());
    }
    out.resize(out.size() + 8);
    seal(out);
    return out;
}

}  // namespace vorlin_document::testing
