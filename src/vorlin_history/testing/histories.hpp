// Test support: a stand-in key function (the document layer hands down SHA-256; this package
// cannot include it), blobs and histories built for tests, and the byte tables of the older forms.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vorlin_foundation/bytes.hpp"
#include "vorlin_foundation/checksum.hpp"
#include "vorlin_history/codec.hpp"
#include "vorlin_history/deflate.hpp"
#include "vorlin_history/history.hpp"

namespace vorlin_history::testing {

using Bytes = std::vector<std::uint8_t>;

// Four independent FNV-1a chains make 32 bytes: collision-free enough for tests.
inline Key test_key(std::span<const std::uint8_t> bytes) {
    Key key{};
    for (std::uint64_t i = 0; i < 4; ++i) {
        const std::uint64_t h = vorlin_foundation::checksum::fnv1a(
            bytes, vorlin_foundation::checksum::fnv_offset_basis ^ (0x9E3779B97F4A7C15ull * (i + 1)));
        vorlin_foundation::bytes::store(key.data() + 8 * i, h);
    }
    return key;
}

inline const KeyFunction key_function = [](std::span<const std::uint8_t> b) { return test_key(b); };

inline Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }

inline Key key_of(std::string_view text) { return test_key(bytes_of(text)); }

// Stores `text` as a blob referencing `refs` and returns its key.
inline Key store_text(History& h, std::string_view text, std::vector<Key> refs = {}) {
    const Key key = key_of(text);
    h.store(key, states::Blob{std::move(refs), states::BlobBytes(bytes_of(text))});
    return key;
}

// Writes fields in the layout of the history body, for hand-built fixtures.
struct Body {
    vorlin_foundation::bytes::ByteWriter w;

    Body& magic(std::string_view m) { w.text(m); return *this; }
    Body& u8(std::uint8_t v) { w.u8(v); return *this; }
    Body& u32(std::uint32_t v) { w.u32(v); return *this; }
    Body& u64(std::uint64_t v) { w.u64(v); return *this; }
    Body& key(const Key& k) { w.bytes(k); return *this; }
    Body& text(std::string_view t) { w.u32(static_cast<std::uint32_t>(t.size())); w.text(t); return *this; }
    Body& raw(std::span<const std::uint8_t> b) { w.bytes(b); return *this; }
    Bytes take() { return std::move(w).take(); }
};

// A "HISTORY1" history section with one operation (a save of `state`), one saved state and one
// version of that state; a fixture of the older forms.
inline void small_section(Body& b, const Key& state) {
    b.magic("HISTORY1").u64(3);
    b.u32(1);
    b.u64(1).u8(3).u8(0).text("Ann").u64(1000).text("Saved").u64(7).u8(0).u8(1).key(state);
    b.u32(1);
    b.key(state).u64(1).u64(1000).u8(0).text("Ann").text("Saved");
    b.u32(1);
    b.text("Cover").text("first look").key(state).u64(2).u64(2000).u8(1).text("bot");
}

// A "HISTORY1" body holding `small_section` and the one state "plain state bytes".
inline Bytes history1_body() {
    const Bytes plain = bytes_of("plain state bytes");
    Body b;
    small_section(b, test_key(plain));
    b.u32(1).key(test_key(plain)).u32(0).u64(plain.size()).raw(plain);
    return b.take();
}

// The same history as "HISTORY2": one compressed piece of the "HISTORY1" body.
inline Bytes history2_body() {
    const Bytes inner = history1_body();
    Body b;
    b.magic("HISTORY2").u64(inner.size()).raw(deflate::compress(inner));
    return b.take();
}

}  // namespace vorlin_history::testing
